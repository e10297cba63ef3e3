// The eight text lines of the shipped page as OCR fields for the engine benchmarks: each line cut with a
// white margin, as an 8-bit image and as a bitmap file in a scratch folder (which also holds a link to
// "tesseract.exe" and a "configs" folder, the process engine's OCR folder), with its reference text; and
// the character error rate of a read of all lines against them.
#pragma once

#include "support/BenchImages.h"
#include "support/EditDistance.h"

#include "CImage.h"
#include "CString.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace page_fields {

namespace fs = std::filesystem;

constexpr int kMargin = 12;

struct Field {
    CImage image; // 8-bit grey, the line with a white margin
    CString file; // the same, written as a bitmap
    std::wstring truth;
};

// The page's text lines: runs of rows holding ink (gaps of up to two rows inside a line), each cut
// between its first and last inked column.
inline std::vector<RECT> lineBands(const CImage& grey) {
    std::vector<RECT> bands;
    const int w = grey.GetWidth(), h = grey.GetHeight();
    int start = -1, last = -1, left = w, right = -1;
    for (int y = 0; y <= h; ++y) {
        int l = w, r = -1;
        if (y < h) {
            const BYTE* row = grey.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x)
                if (row[x] < 128) {
                    l = std::min(l, x);
                    r = x;
                }
        }
        if (r >= 0) {
            if (start < 0)
                start = y;
            last = y;
            left = std::min(left, l);
            right = std::max(right, r);
        } else if (start >= 0 && (y - last > 2 || y == h)) {
            if (last - start >= 8)
                bands.push_back(RECT{left, start, right, last});
            start = -1;
            left = w;
            right = -1;
        }
    }
    return bands;
}

struct Fields {
    fs::path dir;
    std::vector<Field> lines;
    Fields() {
        CImage page;
        std::ifstream text(bench_images::sharedFile("pages/phototest.txt"));
        if (!bench_images::importShared(page, "pages/phototest.tif") || !text || !page.ColorToGray())
            return;
        std::vector<std::wstring> truth;
        for (std::string l; std::getline(text, l);)
            if (!l.empty())
                truth.push_back(Utf8ToWide(l));
        const std::vector<RECT> bands = lineBands(page);
        if (bands.size() != truth.size())
            return;
        dir = fs::temp_directory_path() / ("quindle_tess_bench_" + std::to_string(getpid()));
        fs::create_directories(dir / "configs");
        fs::create_symlink(std::string(QUINDLE_ENGINES_DIR) + "/tesseract.exe", dir / "tesseract.exe");
        for (size_t i = 0; i < bands.size(); ++i) {
            const RECT& b = bands[i];
            Field f;
            page.Crop(RECT{b.left - kMargin, b.top - kMargin, b.right + kMargin, b.bottom + kMargin}, 255,
                      &f.image);
            f.file = CString((dir / ("Line" + std::to_string(i + 1) + ".bmp")).c_str());
            f.image.ExportFile(f.file);
            f.truth = truth[i];
            lines.push_back(std::move(f));
        }
    }
    ~Fields() {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
    CString folder() const { return CString(dir.c_str()); }
};

inline const Fields& fields() {
    static const Fields f;
    return f;
}

// A read text as one line: its line ends taken out.
inline std::wstring withoutLineEnds(std::wstring text) {
    std::erase_if(text, [](wchar_t c) { return c == L'\n' || c == L'\r'; });
    return text;
}

// Edit distance of all lines read over their reference length.
template <typename ReadLine> double errorRate(ReadLine read) {
    size_t errors = 0, length = 0;
    for (const Field& f : fields().lines) {
        errors += text_distance::editDistance(read(f), f.truth);
        length += f.truth.size();
    }
    return length ? static_cast<double>(errors) / static_cast<double>(length) : 0.0;
}

inline bool haveFields(benchmark::State& state) {
    if (!fields().lines.empty())
        return true;
    state.SkipWithError("pages/phototest.tif and its text not found in the shared material");
    return false;
}

} // namespace page_fields
