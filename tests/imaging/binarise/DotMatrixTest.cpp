// Dot-matrix dot detection on drawn dots: blob sizes, strokes, borders, the draw marks and bad input.
#include "imaging/binarise/DotMatrix.h"

#include "QuindleBinarise.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace fixtures;

namespace {

constexpr int kPaper = 200;

// A dot whose level rises by step per city-block pixel from its darkest pixel (dark) at (cx, cy) out to
// radius; beyond it the paper.
void drawCone(CImage& img, int cx, int cy, int radius, int dark = 40, int step = 20) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const int d = std::abs(x - cx) + std::abs(y - cy);
            if (d <= radius)
                px8(img, x, y) = static_cast<BYTE>(dark + step * d);
        }
}

std::vector<POINT> dotsOf(CImage& plane) {
    CDotMatrix dots;
    dots.Process(plane, false);
    return dots.Dots();
}

} // namespace

// The growth threshold lies at 40 % from the dark level 40 to the paper 200, i.e. 104: cones of 20 levels
// per pixel take every pixel within radius 3, and only blobs of 3 to 15 pixels count.
TEST(DotMatrixTest, AcceptsOnlyBlobsOfThreeToFifteenPixels) {
    struct Case {
        const char* name;
        int radius; // 0: a single dark pixel; blob sizes 1, 5, 13, 25
        bool accepted;
    } cases[] = {
        {"single pixel", 0, false},
        {"five-pixel cross", 1, true},
        {"thirteen-pixel diamond", 2, true},
        {"twenty-five-pixel diamond", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = constant(48, 40, kPaper);
        drawCone(img, 20, 18, c.radius);
        const std::vector<POINT> dots = dotsOf(img);
        if (!c.accepted) {
            EXPECT_TRUE(dots.empty());
            continue;
        }
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_EQ(dots[0].x, 20);
        EXPECT_EQ(dots[0].y, 18);
    }
}

TEST(DotMatrixTest, CentreIsTheDarknessWeightedMeanFiledUnderTheSeedCell) {
    // Three pixels: the dark seed at (31, 17) and two lighter ones right of and below it. The weighted
    // centre (215 * 31 + 175 * 32 + 175 * 31) / 565 truncates to 31, and 17 likewise; the seed's cell is
    // (31 / 16, 17 / 16) = (1, 1).
    CImage img = constant(64, 48, kPaper);
    px8(img, 31, 17) = 40;
    px8(img, 32, 17) = 80;
    px8(img, 31, 18) = 80;
    CDotMatrix dots;
    dots.Process(img, false);
    ASSERT_EQ(dots.GridColumns(), 64 / 16 + 1);
    ASSERT_EQ(dots.GridRows(), 48 / 16 + 1);
    const auto& points = dots.Cell(1, 1).Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->m_x, 31);
    EXPECT_EQ(points[0]->m_y, 17);
    EXPECT_EQ(points[0]->m_pCell, &dots.Cell(1, 1));
    EXPECT_EQ(dots.Dots().size(), 1u);
}

TEST(DotMatrixTest, StrokeReachingFarFromItsSeedIsRefused) {
    // A horizontal stroke darkest at its left end and lightening by one level per pixel: its growth runs
    // along all 50 pixels, past the 26-pixel reach.
    CImage img = constant(90, 40, kPaper);
    for (int x = 20; x < 70; ++x) {
        px8(img, x, 20) = static_cast<BYTE>(40 + (x - 20));
    }
    px8(img, 20, 19) = 60;
    px8(img, 20, 21) = 60;
    EXPECT_TRUE(dotsOf(img).empty());

    // The same seed with the stroke cut to 12 pixels gives a dot of 14 pixels.
    CImage shortStroke = constant(90, 40, kPaper);
    for (int x = 20; x < 32; ++x)
        px8(shortStroke, x, 20) = static_cast<BYTE>(40 + (x - 20));
    px8(shortStroke, 20, 19) = 60;
    px8(shortStroke, 20, 21) = 60;
    EXPECT_EQ(dotsOf(shortStroke).size(), 1u);
}

TEST(DotMatrixTest, SeedsWithinEightPixelsOfTheBorderGiveNoDots) {
    const int w = 40, h = 36;
    struct Case {
        const char* name;
        int x, y;
        bool accepted;
    } cases[] = {
        {"7 from the left", 7, 18, false},       {"8 from the left", 8, 18, true},
        {"7 from the top", 20, 7, false},        {"8 from the top", 20, 8, true},
        {"7 from the right", w - 8, 18, false},  {"8 from the right", w - 9, 18, true},
        {"7 from the bottom", 20, h - 8, false}, {"8 from the bottom", 20, h - 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = constant(w, h, kPaper);
        drawCone(img, c.x, c.y, 1);
        EXPECT_EQ(dotsOf(img).size(), c.accepted ? 1u : 0u);
    }
}

TEST(DotMatrixTest, SeedTestsNeedMinimaWithCrossContrast) {
    CImage img = constant(40, 40, kPaper);
    drawCone(img, 20, 20, 1);
    CDotMatrix dots;
    EXPECT_TRUE(dots.IsRowMinimum(img, 20, 20));
    EXPECT_TRUE(dots.IsColumnMinimum(img, 20, 20));
    EXPECT_TRUE(dots.IsDiagonalMinimum(img, 20, 20));
    EXPECT_TRUE(dots.HasCrossContrast(img, 20, 20));
    // A neighbour of the dot is darker than its left side's paper but not a minimum along its row.
    EXPECT_FALSE(dots.IsRowMinimum(img, 21, 20));
    // Flat paper: nothing brighter on any side.
    EXPECT_FALSE(dots.IsRowMinimum(img, 5, 5));
    // A faint dot: 29 levels below the pixels three steps away is not enough, 30 is.
    CImage faint = constant(40, 40, kPaper);
    px8(faint, 20, 20) = kPaper - 29;
    EXPECT_FALSE(dots.HasCrossContrast(faint, 20, 20));
    px8(faint, 20, 20) = kPaper - 30;
    EXPECT_TRUE(dots.HasCrossContrast(faint, 20, 20));
    // Reach outside the plane fails instead of reading past it.
    EXPECT_FALSE(dots.IsRowMinimum(img, 2, 20));
    EXPECT_FALSE(dots.IsColumnMinimum(img, 20, 37));
}

TEST(DotMatrixTest, WithoutDrawTheImageComesBackUnchanged) {
    CImage grey = constant(48, 40, kPaper);
    drawCone(grey, 20, 18, 1);
    const CImage greyBefore(grey);
    fnQuindle_DotMatrix(grey, false);
    EXPECT_TRUE(samePixels(grey, greyBefore));

    CImage colour(48, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                px24(colour, x, y, c) = static_cast<BYTE>(kPaper);
    px24(colour, 20, 18, 2) = 40;
    const CImage colourBefore(colour);
    fnQuindle_DotMatrix(colour, false);
    EXPECT_TRUE(samePixels(colour, colourBefore));
}

TEST(DotMatrixTest, DrawMarksDotPixelsAndCentresInTheReservedEntries) {
    CImage img = gray(48, 40, [](int x, int) { return x < 4 ? 255 : kPaper; });
    drawCone(img, 20, 18, 1);
    fnQuindle_DotMatrix(img, true);
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(px8(img, 20, 18), 255);
    for (const POINT& p : {POINT{19, 18}, POINT{21, 18}, POINT{20, 17}, POINT{20, 19}})
        EXPECT_EQ(px8(img, p.x, p.y), 254) << p.x << "," << p.y;
    EXPECT_EQ(px8(img, 1, 1), 253); // levels at or above 254 are moved out of the way
    EXPECT_EQ(px8(img, 30, 30), kPaper);
    const RGBQUAD red = img.GetPaletteColor(255), green = img.GetPaletteColor(254);
    EXPECT_EQ(red.rgbBlue, 0xFF); // the colour values 0xFF0000 and 0x00FF00 as given, red in the low byte
    EXPECT_EQ(green.rgbGreen, 0xFF);
}

TEST(DotMatrixTest, ColourImageInDrawModeCarriesTheMarksOfEachPlane) {
    CImage colour(48, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                px24(colour, x, y, c) = 255;
    // A dot in the red byte at (14, 14), another in the green byte at (30, 24); blue has none.
    auto cone = [&](int cx, int cy, int byte) {
        px24(colour, cx, cy, byte) = 40;
        px24(colour, cx - 1, cy, byte) = px24(colour, cx + 1, cy, byte) = 80;
        px24(colour, cx, cy - 1, byte) = px24(colour, cx, cy + 1, byte) = 80;
    };
    cone(14, 14, 2);
    cone(30, 24, 1);
    fnQuindle_DotMatrix(colour, true);
    ASSERT_EQ(colour.GetBitCount(), 24);
    EXPECT_EQ(px24(colour, 14, 14, 2), 255);
    EXPECT_EQ(px24(colour, 15, 14, 2), 254);
    EXPECT_EQ(px24(colour, 30, 24, 1), 255);
    EXPECT_EQ(px24(colour, 30, 25, 1), 254);
    // Each plane carries only its own marks; the other pixels are capped at 253.
    EXPECT_EQ(px24(colour, 14, 14, 1), 253);
    EXPECT_EQ(px24(colour, 30, 24, 2), 253);
    EXPECT_EQ(px24(colour, 14, 14, 0), 253);
}

TEST(DotMatrixTest, OtherDepthsAndEmptyImagesAreLeftAlone) {
    for (int bits : {1, 4, 16, 32}) {
        SCOPED_TRACE(bits);
        CImage img = noise(40, 30, bits, 7);
        const CImage before(img);
        fnQuindle_DotMatrix(img, true);
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage empty;
    fnQuindle_DotMatrix(empty, true);
    EXPECT_EQ(empty.GetWidth(), 0);
    // Images too small for any seed.
    CImage tiny = constant(5, 5, 0);
    px8(tiny, 2, 2) = 0;
    fnQuindle_DotMatrix(tiny, true);
    EXPECT_EQ(px8(tiny, 2, 2), 0);
}
