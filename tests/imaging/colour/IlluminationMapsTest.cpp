// Illumination and Laplacian maps: column bright levels of drawn gradients, window minima and maxima
// against a plain reference, the contrast map on edges and ramps, the local average and the ridge maps.
#include "QuindleColour.h"

#include "WinPath.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "support/BoxMeanReference.h"

#include "GvkMisc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace fixtures;

namespace {

// A scratch folder that "\results\..." paths resolve into for the life of the object.
class ScratchResults {
public:
    explicit ScratchResults(const char* name) : m_dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "results");
        SetPathBase(m_dir.wstring().c_str());
    }
    ~ScratchResults() {
        SetPathBase(L"");
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path file(const char* name) const { return m_dir / "results" / name; }

private:
    std::filesystem::path m_dir;
};

CImage colour(int w, int h, int (*f)(int x, int y, int c)) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(f(x, y, c));
    return img;
}

// The plain window extreme of all channels of a 24-bit image.
int windowChannelExtreme(const CImage& img, int cx, int cy, int r, bool largest) {
    int best = largest ? 0 : 255;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            for (int c = 0; c < 3; ++c)
                best = largest ? std::max<int>(best, px24(img, x, y, c))
                               : std::min<int>(best, px24(img, x, y, c));
    return best;
}

std::string illuminationTrace(CImage& img) {
    TraceCapture trace;
    fnQuindle_MapSurfaceIllumination(img);
    return trace.text();
}

} // namespace

TEST(IlluminationMapsTest, SurfaceIlluminationTracesEachColumnsBrightLevel) {
    // A horizontal gradient: column x holds the level 40 + 2x in every row, so its bright level is the
    // level's 4-wide bin, 4 * ((40 + 2x) >> 2).
    CImage gradient = gray(12, 64, [](int x, int) { return 40 + 2 * x; });
    const CImage before(gradient);
    std::string want = "\nCol: 0\n\n";
    for (int x = 0; x < 12; ++x) {
        char line[32];
        std::snprintf(line, sizeof line, "%4d - %3d\n", x, 4 * ((40 + 2 * x) >> 2));
        want += line;
    }
    EXPECT_EQ(illuminationTrace(gradient), want);
    EXPECT_TRUE(samePixels(gradient, before));

    // A bright minority counts once it holds more than height / 32 pixels of the column: 3 of 64 rows
    // at 240 give 240, 2 of them leave the column at its paper level 100.
    CImage spots = gray(2, 64, [](int x, int y) { return y < 3 - x ? 240 : 100; });
    EXPECT_EQ(illuminationTrace(spots), "\nCol: 0\n\n   0 - 240\n   1 - 100\n");

    // Colour: one section per byte, blue first.
    CImage rgb = colour(1, 64, [](int, int, int c) { return 60 + 40 * c; });
    EXPECT_EQ(illuminationTrace(rgb),
              "\nCol: 0\n\n   0 -  60\n\nCol: 1\n\n   0 - 100\n\nCol: 2\n\n   0 - 140\n");

    CImage bw(16, 16, 1);
    EXPECT_EQ(illuminationTrace(bw), "");
}

TEST(IlluminationMapsTest, WindowMinimumAndMaximumMatchAPlainReference) {
    const CImage src = noise(37, 29, 24, 11);
    for (int r : {0, 1, 3, 6}) {
        for (bool largest : {false, true}) {
            SCOPED_TRACE(std::to_string(r) + (largest ? " max" : " min"));
            CImage img(src);
            if (largest)
                fnQuindle_RGB_MaxV(img, r);
            else
                fnQuindle_RGB_MinV(img, r);
            ASSERT_EQ(img.GetBitCount(), 8);
            ASSERT_EQ(img.GetWidth(), 37);
            ASSERT_EQ(img.GetHeight(), 29);
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 37; ++x) {
                    const bool inside = y >= r && y < 29 - r && x >= r && x < 37 - r;
                    const int want = inside ? windowChannelExtreme(src, x, y, r, largest) : 0;
                    ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
                }
        }
    }
    // A window wider than the image writes nothing; other depths and negative radii change nothing.
    CImage narrow = noise(5, 40, 24, 2);
    fnQuindle_RGB_MaxV(narrow, 3);
    EXPECT_TRUE(samePixels(narrow, constant(5, 40, 0)));
    for (int bits : {8, 1, 32}) {
        CImage other = noise(20, 20, bits, 5);
        const CImage before(other);
        fnQuindle_RGB_MinV(other, 2);
        fnQuindle_RGB_MaxV(other, 2);
        EXPECT_TRUE(samePixels(other, before)) << bits;
    }
    CImage negative = noise(20, 20, 24, 5);
    const CImage negativeBefore(negative);
    fnQuindle_RGB_MinV(negative, -1);
    EXPECT_TRUE(samePixels(negative, negativeBefore));
}

TEST(IlluminationMapsTest, ContrastMapOfGreyEdgesAndFlatAreas) {
    ScratchResults results("quindle_contrast_map_grey");
    // 96 rows: r = 8. A step of contrast 100 at column 50.
    CImage img = verticalStep(100, 96, 50, 60, 160);
    const CImage input(img);
    fnQuindle_RGB_MaxV_Minus_MinV(img, 0);
    ASSERT_EQ(img.GetBitCount(), 8);
    for (int y : {0, 7, 8, 50, 87, 88, 95})
        for (int x = 0; x < 100; ++x) {
            int want = 220;
            if (y >= 8 && y < 88 && x >= 8 && x < 92 && x >= 42 && x <= 57)
                want = x < 50 ? 0 : 200;
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    CImage written;
    ASSERT_TRUE(written.ImportFile(results.file("MinMaxSrcImg.bmp").wstring().c_str()));
    EXPECT_TRUE(samePixels(written, input));
    ASSERT_TRUE(written.ImportFile(results.file("MinMaxGrad.bmp").wstring().c_str()));
    EXPECT_TRUE(samePixels(written, img));

    // A ramp from 50 (column 20) to 150 (column 40), r = 4: inside it a pixel keeps its window's range;
    // at its foot and its top the pixel falls into the dark or the bright quarter.
    CImage ramp = gray(60, 48, [](int x, int) { return std::clamp(50 + 5 * (x - 20), 50, 150); });
    fnQuindle_RGB_MaxV_Minus_MinV(ramp, 0);
    struct Expect {
        int x, value;
    } expects[] = {
        {30, 40},  // 80 .. 120 around 100
        {22, 30},  // 50 .. 80 around 60
        {21, 0},   // 50 .. 75 around 55 <= 50 + 6
        {39, 200}, // 125 .. 150 around 145 >= 150 - 6
        {20, 220}, // 50 .. 70: a range below 25
        {10, 220},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(px8(ramp, e.x, 20), e.value) << "column " << e.x;

    CImage flat = constant(40, 40, 77);
    fnQuindle_RGB_MaxV_Minus_MinV(flat, 0);
    EXPECT_TRUE(samePixels(flat, constant(40, 40, 220)));
}

TEST(IlluminationMapsTest, ContrastMapOfColourNeedsAllChannelsFlatOrBright) {
    ScratchResults results("quindle_contrast_map_colour");
    // The red byte ramps from 50 to 150 over columns 20 .. 40; green and blue are flat.
    CImage img = colour(
        60, 48, [](int x, int, int c) { return c == 2 ? std::clamp(50 + 5 * (x - 20), 50, 150) : 128; });
    fnQuindle_RGB_MaxV_Minus_MinV(img, 0);
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(px8(img, 30, 20), 40); // red in the middle of its range
    EXPECT_EQ(px8(img, 22, 20), 30);
    EXPECT_EQ(px8(img, 21, 20), 0);   // red dark: not counted, no range taken
    EXPECT_EQ(px8(img, 39, 20), 220); // red bright and the others flat
    EXPECT_EQ(px8(img, 20, 20), 220); // all three flat

    CImage uniform = colour(32, 30, [](int, int, int c) { return 30 * c; });
    fnQuindle_RGB_MaxV_Minus_MinV(uniform, 0);
    EXPECT_TRUE(samePixels(uniform, constant(32, 30, 220)));
    EXPECT_TRUE(std::filesystem::exists(results.file("MinMaxSrcImg.bmp")));
    EXPECT_TRUE(std::filesystem::exists(results.file("MinMaxGrad.bmp")));
}

TEST(IlluminationMapsTest, ContrastMapOfOtherDepthsOnlyWritesTheFiles) {
    ScratchResults results("quindle_contrast_map_other");
    CImage bw = noise(40, 30, 1, 9);
    const CImage before(bw);
    fnQuindle_RGB_MaxV_Minus_MinV(bw, 0);
    EXPECT_TRUE(samePixels(bw, before));
    EXPECT_TRUE(std::filesystem::exists(results.file("MinMaxSrcImg.bmp")));
    EXPECT_TRUE(std::filesystem::exists(results.file("MinMaxGrad.bmp")));
    fnQuindle_Laplasian_On_MaxMin(bw);
    EXPECT_TRUE(samePixels(bw, before));
    CImage empty;
    fnQuindle_RGB_MaxV_Minus_MinV(empty, 0);
    fnQuindle_Laplasian_On_MaxMin(empty);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(IlluminationMapsTest, LocalAverageIsTheRoundedBoxMean) {
    const CImage src = noise(50, 40, 8, 21); // window 2 * (40 / 12) + 1 = 7
    CImage img(src);
    fnQuindle_Img_Av(img, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(px8(img, x, y), gvkmisc::round(reference::boxMean(src, x, y, 7))) << x << "," << y;
    CImage rgb = noise(20, 20, 24, 3);
    const CImage before(rgb);
    fnQuindle_Img_Av(rgb, 0);
    fnQuindle_Laplasian_On_fAv(rgb);
    EXPECT_TRUE(samePixels(rgb, before));
}

TEST(IlluminationMapsTest, AverageRidgeMapMarksTheSteepestRiseOfASmoothEdge) {
    // A smooth rise centred on column 40; its averaged gradient peaks there and vanishes in the flat
    // parts, which have no ridge.
    const int w = 80, h = 60;
    CImage img = gray(
        w, h, [](int x, int) { return gvkmisc::round(50.0 + 150.0 / (1.0 + std::exp(-(x - 40) / 2.0))); });
    const CImage input(img);
    fnQuindle_Laplasian_On_fAv(img);
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const int v = px8(img, x, y);
            ASSERT_TRUE(v == 0 || v == 200) << x << "," << y;
            if (y >= 3 && y <= h - 4 && std::abs(x - 40) >= 20) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
        }
    for (int y = 3; y <= h - 4; ++y) {
        int ridge = 0;
        for (int x = 38; x <= 42; ++x)
            ridge += px8(img, x, y) == 200;
        EXPECT_GE(ridge, 1) << "row " << y;
    }
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(px8(img, x, 0), px8(input, x, 0));
        EXPECT_EQ(px8(img, x, h - 1), px8(input, x, h - 1));
    }
    CImage flat = constant(30, 30, 90);
    fnQuindle_Laplasian_On_fAv(flat);
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 29; ++x)
            ASSERT_EQ(px8(flat, x, y), 0);
}

TEST(IlluminationMapsTest, ContrastRidgeMapMarksStripeCentresAlongRowsAndColumns) {
    ScratchResults results("quindle_contrast_ridges");
    // Bright stripes three pixels wide on a dark page (r = 4): a column stripe gives a hill in every row
    // profile, a row stripe a hill in every column profile; the map's flat border rows and columns give
    // none.
    struct Case {
        const char* name;
        bool columnStripe;
    } cases[] = {{"column stripe at 30..32", true}, {"row stripe at 14..16", false}};
    const int w = 64, h = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = gray(w, h, [&](int x, int y) {
            const int at = c.columnStripe ? x - 30 : y - 14;
            return at >= 0 && at < 3 ? 200 : 50;
        });
        fnQuindle_Laplasian_On_MaxMin(img);
        ASSERT_EQ(img.GetBitCount(), 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool ridge =
                    c.columnStripe ? (x == 31 && y >= 4 && y < h - 4) : (y == 15 && x >= 4 && x < w - 4);
                ASSERT_EQ(px8(img, x, y), ridge ? 200 : 0) << x << "," << y;
            }
    }
    CImage any = noise(30, 30, 8, 4);
    const CImage before(any);
    fnQuindle_Laplasian_On_Soble(any);
    EXPECT_TRUE(samePixels(any, before));
}
