// Colour extractors and area colour tests: each extractor on its ink and on paper, the widened area and
// what it leaves, the dark-ink extractor, the yellow, red and dark-red shares, the frame test, colour
// presence, the small class image and the removal of unwanted ink classes from a mask.
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"
#include "imaging/colour/ColorClasses.h"
#include "imaging/colour/ColourExtractors.h"
#include "imaging/colour/ColourFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace colour_fixtures;

namespace {

constexpr Rgb kPaper{240, 235, 230};

int greyAt(const CImage& img, int x, int y) {
    const Rgb c = rgbAt(img, x, y);
    EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
    return c.r;
}

} // namespace

TEST(ColourExtractorsTest, ExtractorsKeepTheirInkDarkAndPaperLight) {
    struct Case {
        const char* name;
        std::function<void(CImage&)> run;
        Rgb ink;
        int inkOut, paperOut; // -1: the ink pixel is left as it was
    };
    const RECT all{0, 0, 20, 10};
    const Case cases[] = {
        {"red tulk", Extruct_Red_Pixels_Tulk, {220, 30, 30}, 0, 225},
        {"red tulk area", [&](CImage& i) { Extruct_Red_Pixels_Aoi_Tulk(i, all); }, {220, 30, 30}, 0, 225},
        {"red scanner", Extruct_Red_Pixels_Scanner, {255, 0, 0}, 0, 250},
        {"red scanner area",
         [&](CImage& i) { Extruct_Red_Pixels_Aoi_Scanner(i, all); },
         {200, 40, 40},
         -1,
         250},
        {"green", Extruct_Green_Pixels, {30, 180, 40}, 0, 250},
        {"blue", Extruct_Blue_Pixels, {30, 40, 200}, 0, 250},
        {"blue area tulk", [&](CImage& i) { Extruct_Blue_Pixels_Aoi_Tulk(i, all); }, {30, 40, 200}, 30, 240},
        {"blue area scanner",
         [&](CImage& i) { Extruct_Blue_Pixels_Aoi_Scanner(i, all); },
         {30, 40, 200},
         30,
         240},
        {"green area tulk",
         [&](CImage& i) { Extruct_Green_Pixels_Aoi_Tulk(i, all); },
         {30, 180, 40},
         30,
         240},
        {"green area scanner",
         [&](CImage& i) { Extruct_Green_Pixels_Aoi_Scanner(i, all); },
         {30, 180, 40},
         30,
         240},
        {"black area", [&](CImage& i) { Extruct_Black_Pixels_Aoi(i, all); }, {30, 40, 50}, 50, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = plain(20, 10, kPaper);
        fillRgb(img, 5, 3, 9, 6, c.ink);
        c.run(img);
        if (c.inkOut < 0) {
            const Rgb now = rgbAt(img, 7, 4);
            EXPECT_TRUE(now.r == c.ink.r && now.g == c.ink.g && now.b == c.ink.b);
        } else {
            EXPECT_EQ(greyAt(img, 7, 4), c.inkOut);
        }
        EXPECT_EQ(greyAt(img, 15, 2), c.paperOut);
    }
}

TEST(ColourExtractorsTest, RedScannerKeepsBlackAndTheGreyMarks) {
    CImage img = plain(4, 1, {60, 60, 60});
    setRgb(img, 1, 0, {0, 0, 0});
    setRgb(img, 2, 0, {61, 60, 60});
    setRgb(img, 3, 0, {100, 100, 100});
    Extruct_Red_Pixels_Scanner(img);
    EXPECT_EQ(greyAt(img, 0, 0), 60);
    EXPECT_EQ(greyAt(img, 1, 0), 0);
    EXPECT_EQ(greyAt(img, 2, 0), 250);
    EXPECT_EQ(greyAt(img, 3, 0), 250);

    // The area form keeps cyan-grey pixels (R <= 90, G and B >= 90) as they are.
    CImage area = plain(10, 10, {80, 120, 130});
    Extruct_Red_Pixels_Aoi_Scanner(area, {0, 0, 10, 10});
    EXPECT_EQ(rgbAt(area, 4, 4).r, 80);
    EXPECT_EQ(rgbAt(area, 4, 4).g, 120);
}

// The area is widened by 2 and clipped, and its widened bottom row and right column are left out: the
// whole image as the area leaves the last row and column, and a small area changes its 2-pixel margin.
TEST(ColourExtractorsTest, AreaExtractorsWorkOnTheWidenedAreaWithoutItsLastRowAndColumn) {
    const std::pair<const char*, void (*)(CImage&, tagRECT)> ops[] = {
        {"red tulk", Extruct_Red_Pixels_Aoi_Tulk},     {"red scanner", Extruct_Red_Pixels_Aoi_Scanner},
        {"green tulk", Extruct_Green_Pixels_Aoi_Tulk}, {"green scanner", Extruct_Green_Pixels_Aoi_Scanner},
        {"blue tulk", Extruct_Blue_Pixels_Aoi_Tulk},   {"blue scanner", Extruct_Blue_Pixels_Aoi_Scanner},
        {"black", Extruct_Black_Pixels_Aoi},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        const Rgb tint{100, 150, 200}; // changed by every area extractor
        auto isTint = [](Rgb c) { return c.r == 100 && c.g == 150 && c.b == 200; };
        CImage img = plain(20, 12, tint);
        op(img, {0, 0, 20, 12});
        for (int x = 0; x < 20; ++x)
            EXPECT_TRUE(isTint(rgbAt(img, x, 11))) << x;
        for (int y = 0; y < 12; ++y)
            EXPECT_TRUE(isTint(rgbAt(img, 19, y))) << y;
        EXPECT_FALSE(isTint(rgbAt(img, 18, 10)));

        CImage small = plain(20, 12, tint);
        op(small, {8, 5, 10, 6});
        // Widened to columns 6..12 and rows 3..8, worked on columns 6..11 and rows 3..7.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 6 && x <= 11 && y >= 3 && y <= 7;
                ASSERT_EQ(isTint(rgbAt(small, x, y)), !inside) << x << "," << y;
            }

        // Other depths, and areas that miss the image or have no rows, change nothing.
        const CImage grey = fixtures::noise(20, 12, 8, 4);
        CImage g(grey);
        op(g, {0, 0, 20, 12});
        EXPECT_TRUE(fixtures::samePixels(g, grey));
        const CImage colour = plain(20, 12, tint);
        for (const RECT r : {RECT{40, 0, 60, 12}, RECT{0, -30, 20, -10}, RECT{0, 8, 20, 2}}) {
            CImage c(colour);
            op(c, r);
            EXPECT_TRUE(fixtures::samePixels(c, colour));
        }
    }
}

TEST(ColourExtractorsTest, BlackExtractorGivesAnEightBitImageOfTheBrightestChannel) {
    CImage img = plain(5, 3, {10, 200, 30});
    setRgb(img, 4, 2, {250, 0, 0});
    img.SetDPI(200, 200);
    Extruct_Black_Pixels(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(img.GetWidth(), 5);
    EXPECT_EQ(img.GetDPI(), 200);
    EXPECT_EQ(fixtures::px8(img, 0, 0), 200);
    EXPECT_EQ(fixtures::px8(img, 4, 2), 250);
    const CImage grey = fixtures::noise(5, 3, 8, 1);
    CImage g(grey);
    Extruct_Black_Pixels(g);
    EXPECT_TRUE(fixtures::samePixels(g, grey));
}

TEST(ColourExtractorsTest, DarkInkExtractorKeepsBlackInkAndWhitensTheRest) {
    Init_ColorClasses_LUT();
    // Black text of graded darkness over 100 columns (four strips), a red stamp, and paper.
    CImage img = plain(100, 30, kPaper);
    for (int x = 5; x < 95; x += 6)
        fillRgb(img, x, 5, x + 2, 20, {10 + x / 3, 10 + x / 3, 15 + x / 3});
    fillRgb(img, 40, 24, 60, 28, {220, 30, 30});
    CImage kept(img);
    Extruct_Black_Pixels_New(kept, 0.0f);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const int v = greyAt(kept, x, y);
            const bool text = y >= 5 && y <= 20 && (x - 5) % 6 < 3 && x >= 5 && x < 95;
            if (!text)
                ASSERT_EQ(v, 255) << x << "," << y;
            else if (v < 255)
                ++ink;
        }
    EXPECT_GT(ink, 0);

    // A larger percent moves the threshold toward the near end: no more ink than before.
    CImage strict(img);
    Extruct_Black_Pixels_New(strict, 50.0f);
    int strictInk = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            strictInk += greyAt(strict, x, y) < 255;
    EXPECT_LE(strictInk, ink);

    // No black pixel at all: every pixel white.
    CImage paper = plain(70, 10, kPaper);
    Extruct_Black_Pixels_New(paper, 10.0f);
    for (int x = 0; x < 70; ++x)
        ASSERT_EQ(greyAt(paper, x, 5), 255);
}

TEST(ColourExtractorsTest, AreaSharesOfYellowRedAndDarkRed) {
    CImage img = plain(40, 20, kPaper);
    fillRgb(img, 0, 0, 19, 19, {230, 220, 40});  // yellow left half
    fillRgb(img, 20, 0, 39, 9, {220, 20, 20});   // red top right
    fillRgb(img, 20, 10, 39, 19, {110, 10, 10}); // dark red bottom right
    // The widened, clipped area (0, 0, 39, 19) without its last row and column: 39 x 19 pixels, of which
    // 20 x 19 are yellow.
    EXPECT_FLOAT_EQ(Is_Aoi_Yellow(img, {2, 2, 37, 17}), 20.0f * 19 / (39 * 19));
    EXPECT_EQ(Is_Aoi_Yellow(img, {25, 2, 37, 17}), 0.0f);
    EXPECT_TRUE(Is_Aoi_RED(img, {25, 2, 37, 7}, 0.5f));
    EXPECT_FALSE(Is_Aoi_RED(img, {2, 2, 15, 17}, 0.0f));
    EXPECT_EQ(IsRegionDarkRed(img, {22, 12, 36, 18}, 0.5f), 2);
    EXPECT_EQ(IsRegionDarkRed(img, {22, 1, 36, 8}, 0.0f), 0);
    // Areas that miss the image even when widened by 2, or have no rows.
    for (const RECT r : {RECT{42, 0, 60, 19}, RECT{-20, 0, -3, 19}, RECT{20, 22, 39, 30},
                         RECT{20, -9, 39, -3}, RECT{25, 15, 39, 10}}) {
        SCOPED_TRACE(r.left * 1000 + r.top);
        EXPECT_EQ(IsRegionDarkRed(img, r, 0.0f), 0);
        EXPECT_EQ(Is_Aoi_Yellow(img, r), 0.0f);
    }
    CImage grey = fixtures::constant(40, 20, 30);
    EXPECT_EQ(Is_Aoi_Yellow(grey, {0, 0, 39, 19}), 0.0f);
    EXPECT_FALSE(Is_Aoi_RED(grey, {0, 0, 39, 19}, 0.0f));
    EXPECT_EQ(IsRegionDarkRed(grey, {0, 0, 39, 19}, 0.0f), 0);
}

TEST(ColourExtractorsTest, FrameTestFindsAYellowOrRedFrame) {
    struct Case {
        const char* name;
        Rgb frame;
        bool expected;
    };
    const Case cases[] = {{"yellow", {230, 220, 40}, true},
                          {"red", {220, 20, 20}, true},
                          {"blue", {30, 40, 200}, false},
                          {"paper", kPaper, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A field filling most of a small card, on a band of the frame colour around it.
        CImage img = plain(120, 60, c.frame);
        fillRgb(img, 12, 12, 107, 47, kPaper);
        RECT field{15, 15, 104, 44};
        EXPECT_EQ(Is_Frame_YellowOrRed(img, &field), c.expected);
    }
    // Bands that would overlap, areas wider than the image and tiny images: each pixel visited once.
    CImage yellow = plain(30, 14, {230, 220, 40});
    for (RECT r : {RECT{2, 2, 8, 8}, RECT{-10, -10, 50, 50}, RECT{25, 3, 28, 12}}) {
        SCOPED_TRACE(r.left);
        EXPECT_TRUE(Is_Frame_YellowOrRed(yellow, &r));
    }
    CImage tiny = plain(3, 2, {230, 220, 40});
    RECT r{0, 0, 2, 1};
    EXPECT_TRUE(Is_Frame_YellowOrRed(tiny, &r));
    CImage grey = fixtures::constant(30, 14, 0);
    EXPECT_FALSE(Is_Frame_YellowOrRed(grey, &r));
    EXPECT_FALSE(Is_Frame_YellowOrRed(yellow, nullptr));
}

TEST(ColourExtractorsTest, ColourHistogramFindsYellowAndCyanPeaks) {
    struct Case {
        const char* name;
        Rgb colour;
        int w, h;
        int yellow, cyan;
    };
    const Case cases[] = {
        {"yellow", {230, 220, 40}, 120, 120, 1, 0}, {"cyan", {40, 200, 205}, 120, 120, 0, 1},
        {"white", {250, 250, 250}, 120, 120, 0, 0}, {"small yellow", {230, 220, 40}, 30, 20, 1, 0},
        {"red", {220, 20, 20}, 50, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = plain(c.w, c.h, c.colour);
        int yellow = 7, cyan = 7;
        Color_Histogram(img, yellow, cyan);
        EXPECT_EQ(yellow, c.yellow);
        EXPECT_EQ(cyan, c.cyan);
    }
    // Yellow and cyan halves: both peaks.
    CImage both = plain(120, 120, {230, 220, 40});
    fillRgb(both, 0, 60, 119, 119, {40, 200, 205});
    int yellow = 0, cyan = 0;
    Color_Histogram(both, yellow, cyan);
    EXPECT_EQ(yellow, 1);
    EXPECT_EQ(cyan, 1);
    CImage grey = fixtures::constant(20, 20, 100);
    Color_Histogram(grey, yellow, cyan);
    EXPECT_EQ(yellow + cyan, 0);
}

TEST(ColourExtractorsTest, SmallClassImageIsAnEighthOfTheSource) {
    Init_ColorClasses_LUT();
    CImage img = plain(80, 40, {220, 20, 20});
    fillRgb(img, 40, 0, 79, 39, {255, 255, 255});
    CImage small;
    ASSERT_TRUE(CreateSmallColorsImg(img, small));
    ASSERT_EQ(small.GetBitCount(), 8);
    ASSERT_EQ(small.GetWidth(), 10);
    ASSERT_EQ(small.GetHeight(), 5);
    EXPECT_EQ(fixtures::px8(small, 1, 2), g_ColorClassLUT[quindle::colour::classIndex(220, 20, 20)]);
    EXPECT_EQ(fixtures::px8(small, 8, 2), eWHITE);

    CImage tooSmall = plain(7, 40, kPaper), untouched(3, 3, 8);
    EXPECT_FALSE(CreateSmallColorsImg(tooSmall, untouched));
    EXPECT_EQ(untouched.GetWidth(), 3);
    CImage oneBit(64, 64, 1);
    EXPECT_FALSE(CreateSmallColorsImg(oneBit, untouched));
}

TEST(ColourExtractorsTest, MarkingColoursDropsInkOfOtherClasses) {
    Init_ColorClasses_LUT();
    CImage colour = plain(20, 10, kPaper);
    fillRgb(colour, 2, 2, 6, 7, {10, 10, 10});    // black ink
    fillRgb(colour, 10, 2, 14, 7, {220, 20, 20}); // red ink
    const int red = g_ColorClassLUT[quindle::colour::classIndex(220, 20, 20)];
    CImage mask =
        fixtures::gray(24, 12, [](int x, int y) { return x >= 2 && y >= 2 && y <= 7 && x <= 14 ? 0 : 250; });
    struct Case {
        const char* name;
        unsigned long classes;
        int blackOut, redOut;
    };
    const Case cases[] = {
        {"every class", 0xFFFFFFFFul, 0, 0},
        {"none", 0, 250, 250},
        {"black only", 1ul << eBLACK, 0, 250},
        {"red only", 1ul << red, 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage m(mask);
        fnQuindle_MarkColorsOnMinimaZone(colour, m, c.classes);
        EXPECT_EQ(fixtures::px8(m, 4, 4), c.blackOut);
        EXPECT_EQ(fixtures::px8(m, 12, 4), c.redOut);
        EXPECT_EQ(fixtures::px8(m, 0, 0), 250);
    }
    // The mask reaches past the colour image: the part beyond it is left as it is.
    CImage m = fixtures::constant(24, 12, 0);
    fnQuindle_MarkColorsOnMinimaZone(colour, m, 0);
    EXPECT_EQ(fixtures::px8(m, 19, 9), 250);
    EXPECT_EQ(fixtures::px8(m, 20, 5), 0);
    EXPECT_EQ(fixtures::px8(m, 5, 10), 0);
    // A 24-bit mask is refused.
    CImage wrong = plain(20, 10, {0, 0, 0});
    const CImage before(wrong);
    fnQuindle_MarkColorsOnMinimaZone(colour, wrong, 0);
    EXPECT_TRUE(fixtures::samePixels(wrong, before));
}
