// The bad-input sweep of the exported image operations: a set of degenerate images (empty, one pixel,
// one row, one column, every stored depth) and of bad rectangles, and the loop that runs every operation
// of a table on each of them and checks that an input the operation documents as not taken comes back
// unchanged. Crashes and stray writes are left to the sanitizer build to report.
#pragma once

#include "imaging/ImageFixtures.h"

#include "CImage.h"
#include "WinPath.h"
#include "WinTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

namespace sweep {

// The depth an operation sees: 0 for an image without pixels.
inline int depthOf(const CImage& img) {
    return img.GetWidth() > 0 && img.GetHeight() > 0 ? img.GetBitCount() : 0;
}

struct BadImage {
    std::string name;
    CImage img;
};

// The empty image, then 1 x 1, 2 x 2, 1 x 300 and 300 x 1 in each depth, filled with noise in every
// stored byte (the palette stays the default grey ramp).
inline const std::vector<BadImage>& badImages() {
    static const std::vector<BadImage> images = [] {
        std::vector<BadImage> all;
        all.push_back({"empty", CImage()});
        const struct { int w, h; } sizes[] = {{1, 1}, {2, 2}, {1, 300}, {300, 1}};
        unsigned seed = 1;
        for (int bits : {1, 4, 8, 16, 24, 32})
            for (const auto& s : sizes)
                all.push_back({std::to_string(s.w) + "x" + std::to_string(s.h) + "@" + std::to_string(bits),
                               fixtures::noise(s.w, s.h, bits, seed++)});
        return all;
    }();
    return images;
}

// When an operation promises to leave its image as it was: for the empty image always, and for every
// depth outside `depths` or an image narrower or lower than the least it works on. `none` makes no
// promise (the operation replaces or redraws its image whatever it is given).
struct Keeps {
    std::vector<int> depths;
    int minWidth = 1, minHeight = 1;
    bool none = false;

    bool appliesTo(const CImage& img) const {
        if (none)
            return false;
        if (img.GetWidth() == 0 || img.GetHeight() == 0)
            return true;
        bool taken = false;
        for (int d : depths)
            taken = taken || d == img.GetBitCount();
        return !taken || img.GetWidth() < minWidth || img.GetHeight() < minHeight;
    }
};

// Operations that never change the image they are given (measurements, or the image is only read).
inline Keeps always() {
    return Keeps{{}, 1, 1, false};
}
inline Keeps unlessDepth(std::initializer_list<int> depths, int minWidth = 1, int minHeight = 1) {
    return Keeps{depths, minWidth, minHeight, false};
}
inline Keeps noPromise() {
    return Keeps{{}, 1, 1, true};
}

// One operation applied to the bad image; the lambda may make further checks of its own outputs.
struct Row {
    const char* name;
    std::function<void(CImage&)> run;
    Keeps keeps;
};

inline void runOnBadImages(const std::vector<Row>& rows) {
    for (const Row& row : rows)
        for (const BadImage& bad : badImages()) {
            SCOPED_TRACE(std::string(row.name) + " on " + bad.name);
            CImage img = bad.img;
            row.run(img);
            if (row.keeps.appliesTo(bad.img)) {
                EXPECT_TRUE(fixtures::samePixels(img, bad.img)) << "the image was changed";
            }
        }
}

// Rectangles (left, top, right, bottom) against a 40 x 30 image. `misses` marks those that hold no pixel
// of the image, inclusive or not, after clipping.
struct BadRect {
    const char* name;
    RECT rc;
    bool misses;
};

inline const std::vector<BadRect>& badRects() {
    static const std::vector<BadRect> rects = {
        {"right of the image", {50, 5, 70, 20}, true},
        {"below the image", {5, 40, 20, 60}, true},
        {"above and left", {-30, -20, -5, -2}, true},
        {"inverted", {30, 25, 5, 4}, true},
        {"inverted across the image", {39, 29, 0, 0}, true},
        {"far outside", {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, true},
        {"far negative", {INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10}, true},
        {"huge", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false},
        {"huge half", {-1000000000, -1000000000, 1000000000, 1000000000}, false},
        {"straddling the top left", {-5, -5, 10, 10}, false},
        {"straddling the bottom right", {35, 25, 45, 35}, false},
        {"last row and column", {39, 29, 39, 29}, false},
        {"one pixel inside", {20, 15, 20, 15}, false},
    };
    return rects;
}

// Runs op(img, rect) over the bad rectangles on the given image; where the rectangle misses the image
// and missKeeps is set, the image must come back unchanged.
inline void runOnBadRects(const char* name, const CImage& base, bool missKeeps,
                          const std::function<void(CImage&, RECT)>& op) {
    for (const BadRect& r : badRects()) {
        SCOPED_TRACE(std::string(name) + " with the rectangle " + r.name);
        CImage img = base;
        op(img, r.rc);
        if (missKeeps && r.misses) {
            EXPECT_TRUE(fixtures::samePixels(img, base)) << "an area outside the image changed it";
        }
    }
}

// A rectangle holding the whole image, inclusive.
inline RECT wholeOf(const CImage& img) {
    return RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
}

// A 40 x 30 image of noise of the given depth, the base of the rectangle sweeps.
inline CImage rectBase(int bits) {
    return fixtures::noise(40, 30, bits, 77u + static_cast<unsigned>(bits));
}

// Diagnostic images some operations write under "\results\" land in a private temporary folder.
class ScratchBase {
public:
    explicit ScratchBase(const char* name)
        : m_dir(std::filesystem::temp_directory_path() /
                (std::string("quindle_sweep_") + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir / "results");
        SetPathBase(m_dir.wstring().c_str());
    }
    ~ScratchBase() {
        SetPathBase(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScratchBase(const ScratchBase&) = delete;
    ScratchBase& operator=(const ScratchBase&) = delete;

private:
    std::filesystem::path m_dir;
};

} // namespace sweep

// The names every sweep file writes its tables with.
using fixtures::noise;
using fixtures::samePixels;
using sweep::always;
using sweep::depthOf;
using sweep::Keeps;
using sweep::noPromise;
using sweep::Row;
using sweep::unlessDepth;
