// Sharpening along gradients: drawn ramps with their gradient, direction and edge images; the ramp gets
// steeper, walks without information record nothing, black ends divide nothing, and unfitting inputs are
// refused.
#include "QuindleColour.h"

#include "QuindleFilters.h"
#include "WinPath.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace fixtures;

namespace {

// Inputs of one call: a horizontal (along x) or vertical (along y) ramp from lo to hi over `steps` pixels
// starting at `from`, the edge marked on the ramp's middle line with the given direction code, the
// gradient 100 on the ramp and 0 elsewhere.
struct Ramp {
    CImage img, grad, dir, edge;
    int middle;
    Ramp(int w, int h, bool alongX, int from, int steps, int lo, int hi, int code) {
        middle = from + steps / 2;
        auto rampValue = [=](int t) {
            if (t < from)
                return lo;
            if (t >= from + steps)
                return hi;
            return lo + (hi - lo) * (t - from + 1) / (steps + 1);
        };
        img = gray(w, h, [=](int x, int y) { return rampValue(alongX ? x : y); });
        grad = CImage(w, h, 16);
        dir = constant(w, h, code);
        edge = constant(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int t = alongX ? x : y;
                if (t >= from && t < from + steps)
                    setPx16(grad, x, y, 100);
                if (t == middle)
                    px8(edge, x, y) = 255;
            }
    }
    bool run(int maxLen = 8, int minGrad = 10, float factor = 1.0f) {
        return fnQuindle_SharppenImageByGrads(img, grad, dir, edge, maxLen, minGrad, factor);
    }
};

CImage smoothedOnly(const CImage& img) {
    CImage copy(img);
    fnQuindle_DoGaussianSmooth(copy);
    return copy;
}

class SharpenByGradsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = std::string("quindle_sharpen_") + std::to_string(getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "results");
        SetPathBase(m_dir.wstring().c_str());
    }
    void TearDown() override {
        SetPathBase(L"");
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

} // namespace

TEST_F(SharpenByGradsTest, WithoutEdgePixelsTheImageIsOnlySmoothed) {
    Ramp r(60, 40, true, 20, 10, 60, 180, 4);
    r.edge = constant(60, 40, 100); // at most 100: no edge pixel
    const CImage expected = smoothedOnly(r.img);
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(samePixels(r.img, expected));
    for (const char* file : {"multImg_0.bmp", "multImg_1.bmp", "multImg_2.bmp"}) {
        SCOPED_TRACE(file);
        CImage written;
        ASSERT_TRUE(written.ImportFile((m_dir / "results" / file).wstring().c_str()));
        EXPECT_EQ(written.GetWidth(), 60);
        EXPECT_EQ(px8(written, 30, 20), 0);
    }
}

TEST_F(SharpenByGradsTest, RampAcrossAnEdgeGetsSteeper) {
    // Brighter to the right: direction code 4 (right), the walks go right (rising) and left (falling).
    Ramp r(60, 40, true, 20, 10, 60, 180, 4);
    const CImage soft = smoothedOnly(r.img);
    ASSERT_TRUE(r.run());
    for (int y = 5; y < 35; ++y) {
        EXPECT_LT(px8(r.img, r.middle - 2, y), px8(soft, r.middle - 2, y) - 10) << y;
        EXPECT_GT(px8(r.img, r.middle + 2, y), px8(soft, r.middle + 2, y) + 10) << y;
    }
    // The multipliers on the bright side lie above 1.0 (128 in the halved view), on the dark side below.
    CImage view;
    ASSERT_TRUE(view.ImportFile((m_dir / "results" / "multImg_0.bmp").wstring().c_str()));
    EXPECT_GT(px8(view, r.middle + 1, 20), 128);
    EXPECT_LT(px8(view, r.middle - 1, 20), 128);
    EXPECT_EQ(px8(view, r.middle, 20), 0) << "the start of a walk takes no multiplier";
}

TEST_F(SharpenByGradsTest, DirectionCodeSixteenWalksOnlyDown) {
    // A vertical ramp, brighter below. Code 8 (down) walks both ways: the dark side is darkened. Codes
    // 16 and 17 walk only down: the bright multipliers fill the whole image and the top gets brighter.
    struct Case {
        const char* name;
        int code;
        bool topBrighter;
    };
    const Case cases[] = {{"code 8", 8, false}, {"code 16", 16, true}, {"code 17", 17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp r(40, 60, false, 25, 10, 60, 180, c.code);
        const CImage soft = smoothedOnly(r.img);
        ASSERT_TRUE(r.run());
        const int top = px8(r.img, 20, 10), softTop = px8(soft, 20, 10);
        if (c.topBrighter)
            EXPECT_GT(top, softTop);
        else
            EXPECT_LT(top, softTop);
        EXPECT_GT(px8(r.img, 20, r.middle + 2), px8(soft, 20, r.middle + 2));
    }
}

TEST_F(SharpenByGradsTest, WalksThatRecordNothing) {
    struct Case {
        const char* name;
        int lo, hi, minGrad, maxLen;
    };
    const Case cases[] = {
        {"grey difference of 8 on each side", 96, 112, 10, 8},
        {"gradient not above minGrad", 60, 180, 100, 8},
        {"edge pixels too bright", 230, 250, 10, 8},
        {"edge pixel at black", 0, 0, 10, 8},
        {"no samples allowed", 60, 180, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp r(60, 40, true, 20, 10, c.lo, c.hi, 4);
        if (c.lo == 0 && c.hi == 0) {
            // Black at the edge itself, a ramp up to the right: the multipliers would divide by zero.
            r.img = gray(60, 40, [](int x, int) { return x <= 25 ? 0 : std::min(180, (x - 25) * 20); });
        }
        const CImage expected = smoothedOnly(r.img);
        ASSERT_TRUE(r.run(c.maxLen, c.minGrad));
        EXPECT_TRUE(samePixels(r.img, expected));
    }
}

TEST_F(SharpenByGradsTest, RampEndingOnBlackRecordsOnlyItsOtherSide) {
    // The dark side of the ramp is black: the walk down to it records nothing, the walk up still does. The
    // bright side's multipliers then fill the black side too, which only lifts it by the fixed 20.
    Ramp r(60, 40, true, 20, 10, 0, 180, 4);
    const CImage soft = smoothedOnly(r.img);
    ASSERT_TRUE(r.run());
    for (int y = 5; y < 35; ++y) {
        EXPECT_LE(px8(r.img, 5, y), 20) << y;
        EXPECT_GT(px8(r.img, r.middle + 2, y), px8(soft, r.middle + 2, y)) << y;
    }
    CImage view;
    ASSERT_TRUE(view.ImportFile((m_dir / "results" / "multImg_0.bmp").wstring().c_str()));
    EXPECT_EQ(px8(view, r.middle - 2, 20), 0);
}

TEST_F(SharpenByGradsTest, BadDirectionCodesAreTracedAndSkipped) {
    Ramp r(60, 40, true, 20, 10, 60, 180, 18);
    const CImage expected = smoothedOnly(r.img);
    TraceCapture trace;
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(samePixels(r.img, expected));
    EXPECT_TRUE(trace.contains("\n\n\nProblem on Shapping image !!!!  x=  25, y=   3, dir=  9\n\n\n"));
}

TEST_F(SharpenByGradsTest, UnfittingInputsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Ramp&)> spoil;
        bool traced;
    };
    const Case cases[] = {
        {"colour image", [](Ramp& r) { r.img = CImage(60, 40, 24); }, false},
        {"empty image", [](Ramp& r) { r.img = CImage(); }, false},
        {"8-bit gradient", [](Ramp& r) { r.grad = constant(60, 40, 100); }, false},
        {"narrow gradient", [](Ramp& r) { r.grad = CImage(59, 40, 16); }, false},
        {"short edge image", [](Ramp& r) { r.edge = constant(60, 39, 255); }, false},
        {"edge of another span", [](Ramp& r) { r.edge = constant(64, 40, 255); }, true},
        {"small direction image", [](Ramp& r) { r.dir = constant(30, 20, 4); }, false},
        {"16-bit direction image", [](Ramp& r) { r.dir = CImage(60, 40, 16); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp r(60, 40, true, 20, 10, 60, 180, 4);
        c.spoil(r);
        const CImage before(r.img);
        TraceCapture trace;
        EXPECT_FALSE(r.run());
        EXPECT_TRUE(samePixels(r.img, before));
        EXPECT_EQ(trace.contains("Problem on Shapping image"), c.traced);
    }
}

TEST_F(SharpenByGradsTest, RandomInputsOfOddSizesAreWalkedInsideTheImage) {
    // Long walks in every direction from edge pixels next to the border; the sanitizer build checks the
    // reads and writes.
    for (int size : {7, 8, 33}) {
        SCOPED_TRACE(size);
        CImage img = noise(size, size + 3, 8, 11), grad = noise(size + 1, size + 3, 16, 12);
        CImage dir = gray(size, size + 3, [](int x, int y) { return (x * 5 + y * 3) % 18; });
        CImage edge = noise(size, size + 3, 8, 13);
        EXPECT_TRUE(fnQuindle_SharppenImageByGrads(img, grad, dir, edge, 1000, 0, 2.5f));
    }
}
