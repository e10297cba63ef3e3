// Background-texture map: a drawn security pattern gives an empty map, a mark printed over it is found,
// balanced dark and light give the all-marked map; the ranges and bad sources.
#include "imaging/colour/CMapBgTexture.h"

#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::px24;
using fixtures::px8;

namespace {

// A fine guilloche-like pattern: diagonal stripes of a light blue on white, two pixels of each.
void patternPixel(int x, int y, BYTE* p) {
    const bool stripe = ((x + y) / 2) % 2 == 0;
    p[0] = stripe ? 240 : 250; // blue
    p[1] = stripe ? 200 : 250; // green
    p[2] = stripe ? 170 : 250; // red
}
CImage pattern(int w, int h) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            patternPixel(x, y, img.GetPtrXY(x, y));
    return img;
}

// A dark red stroke (a bar of a printed character) over the pattern.
constexpr RECT kStroke{90, 60, 109, 66};
void drawStroke(CImage& img) {
    for (int y = kStroke.top; y <= kStroke.bottom; ++y)
        for (int x = kStroke.left; x <= kStroke.right; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = 20;
            p[1] = 20;
            p[2] = 120;
        }
}

int countMarked(const CImage& map, const std::function<bool(int, int)>& where) {
    int n = 0;
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            n += where(x, y) && px8(map, x, y) == 255;
    return n;
}

// The gradient range is global: every test that changes it puts the default back.
struct DefaultRanges {
    ~DefaultRanges() {
        fnQuindle_BackgroundTextureSetGradientRange(0, 765);
        fnQuindle_BackgroundTextureSetColorRange(0, 255);
    }
};

} // namespace

TEST(CMapBgTextureTest, PurePatternMarksNothingAndAMarkOverItIsFound) {
    CImage plain = pattern(200, 130);
    plain.SetDPI(600, 610);
    CImage map;
    ASSERT_EQ(fnQuindle_BackgroundTexture(plain, map), 1);
    ASSERT_EQ(map.GetBitCount(), 8);
    ASSERT_EQ(map.GetWidth(), 200);
    ASSERT_EQ(map.GetHeight(), 130);
    int xDpi, yDpi;
    map.GetDPI(xDpi, yDpi);
    EXPECT_EQ(xDpi, 600);
    EXPECT_EQ(yDpi, 610);
    EXPECT_EQ(countMarked(map, [](int, int) { return true; }), 0);

    CImage marked = pattern(200, 130);
    drawStroke(marked);
    ASSERT_EQ(fnQuindle_BackgroundTexture(marked, map), 1);
    // The stroke's edges carry strengths the pattern never has: their 5 x 5 blocks cover the stroke's
    // outline, and nothing is marked beyond the reach of the derivative and the block (two pixels each).
    const auto nearStroke = [](int x, int y) {
        return x >= kStroke.left - 4 && x <= kStroke.right + 4 && y >= kStroke.top - 4 &&
               y <= kStroke.bottom + 4;
    };
    EXPECT_EQ(countMarked(map, [&](int x, int y) { return !nearStroke(x, y); }), 0);
    for (auto [x, y] : {std::pair{kStroke.left, 63}, std::pair{kStroke.right, 63},
                        std::pair{100, kStroke.top}, std::pair{100, kStroke.bottom}}) {
        SCOPED_TRACE(x * 1000 + y);
        EXPECT_EQ(px8(map, x, y), 255);
    }
    // The pattern's own edges next to the stroke are not marks: far along the rows there is only 0.
    EXPECT_EQ(px8(map, 20, 63), 0);
    EXPECT_EQ(px8(map, 180, 63), 0);
}

TEST(CMapBgTextureTest, TheMapMayBeTheSourceItself) {
    CImage separate = pattern(120, 90), map;
    CImage same = pattern(120, 90);
    const RECT stroke{40, 30, 59, 36};
    for (CImage* img : {&separate, &same})
        for (int y = stroke.top; y <= stroke.bottom; ++y)
            for (int x = stroke.left; x <= stroke.right; ++x)
                for (int c = 0; c < 3; ++c)
                    px24(*img, x, y, c) = 30;
    ASSERT_EQ(fnQuindle_BackgroundTexture(separate, map), 1);
    ASSERT_EQ(fnQuindle_BackgroundTexture(same, same), 1);
    EXPECT_TRUE(fixtures::samePixels(same, map));
    EXPECT_GT(countMarked(map, [](int, int) { return true; }), 0);
}

TEST(CMapBgTextureTest, BalancedDarkAndLightMarksEverything) {
    // Black and white squares of 8 pixels, half and half: neither group is a background.
    CImage grey = fixtures::gray(96, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 255 : 0; });
    CImage map;
    ASSERT_EQ(fnQuindle_BackgroundTexture(grey, map), 1);
    EXPECT_EQ(countMarked(map, [](int, int) { return true; }), 96 * 64);
}

TEST(CMapBgTextureTest, GradientRangeWidensWhatCountsAsUncommon) {
    DefaultRanges restore;
    // The light-blue stripes count as common classes, so no gradient range marks them...
    CImage plain = pattern(120, 80), map;
    fnQuindle_BackgroundTextureSetGradientRange(0, 5);
    ASSERT_EQ(fnQuindle_BackgroundTexture(plain, map), 1);
    EXPECT_EQ(countMarked(map, [](int, int) { return true; }), 0);
    // ...but a small pink patch, a rare class that carries the pattern on (its blue byte striped as
    // before, so its strengths are the pattern's own common ones), is marked only once those strengths
    // lie outside the range.
    CImage soft = pattern(120, 80);
    for (int y = 36; y < 44; ++y)
        for (int x = 56; x < 64; ++x) {
            px24(soft, x, y, 1) = 150;
            px24(soft, x, y, 2) = 250;
        }
    fnQuindle_BackgroundTextureSetGradientRange(0, 765);
    ASSERT_EQ(fnQuindle_BackgroundTexture(soft, map), 1);
    EXPECT_EQ(countMarked(map, [](int, int) { return true; }), 0);
    fnQuindle_BackgroundTextureSetGradientRange(0, 5);
    ASSERT_EQ(fnQuindle_BackgroundTexture(soft, map), 1);
    EXPECT_EQ(countMarked(map, [](int x, int y) { return x < 54 || x > 65 || y < 34 || y > 45; }), 0);
    EXPECT_EQ(px8(map, 60, 40), 255);
}

TEST(CMapBgTextureTest, RangeSettersKeepTheirLimits) {
    DefaultRanges restore;
    struct Case {
        int lo, hi, gradMin, gradMax, colorMin, colorMax;
    };
    for (const Case c :
         {Case{-5, 1000, 0, 765, 0, 255}, Case{10, 300, 10, 300, 10, 255}, Case{3, 7, 3, 7, 3, 7}}) {
        SCOPED_TRACE(c.lo * 10000 + c.hi);
        fnQuindle_BackgroundTextureSetGradientRange(c.lo, c.hi);
        fnQuindle_BackgroundTextureSetColorRange(c.lo, c.hi);
        EXPECT_EQ(g_MapBgTexture.m_nGradMin, c.gradMin);
        EXPECT_EQ(g_MapBgTexture.m_nGradMax, c.gradMax);
        EXPECT_EQ(g_MapBgTexture.m_nColorMin, c.colorMin);
        EXPECT_EQ(g_MapBgTexture.m_nColorMax, c.colorMax);
    }
}

TEST(CMapBgTextureTest, BadAndTinySources) {
    struct Case {
        const char* name;
        std::function<CImage()> make;
        int result;
    };
    const Case cases[] = {
        {"1-bit", [] { return fixtures::noise(30, 20, 1, 1); }, 0},
        {"4-bit", [] { return fixtures::noise(30, 20, 4, 2); }, 0},
        {"16-bit", [] { return fixtures::noise(30, 20, 16, 3); }, 0},
        {"empty", [] { return CImage(); }, 0},
        {"4 x 4", [] { return fixtures::noise(4, 4, 24, 4); }, 1},
        {"1 x 40", [] { return fixtures::noise(1, 40, 8, 5); }, 1},
        {"5 x 5", [] { return fixtures::noise(5, 5, 8, 6); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = c.make();
        CImage map(3, 2, 24);
        map.Set(77);
        const CImage before(map);
        ASSERT_EQ(fnQuindle_BackgroundTexture(src, map), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(fixtures::samePixels(map, before));
        } else {
            EXPECT_EQ(map.GetWidth(), src.GetWidth());
            EXPECT_EQ(map.GetHeight(), src.GetHeight());
            EXPECT_EQ(map.GetBitCount(), 8);
            EXPECT_EQ(g_MapBgTexture.m_nWidth, src.GetWidth());
            EXPECT_EQ(g_MapBgTexture.m_nHeight, src.GetHeight());
        }
    }
    // Under 5 x 5 no pixel is measured and nothing marked.
    CImage small = fixtures::noise(4, 4, 24, 4), map;
    fnQuindle_BackgroundTexture(small, map);
    EXPECT_EQ(countMarked(map, [](int, int) { return true; }), 0);
}

TEST(CMapBgTextureTest, ColourPaletteSourceBecomesTwentyFourBit) {
    CImage img = fixtures::gray(40, 30, [](int x, int) { return x % 4; });
    const RGBQUAD colours[4] = {
        {250, 250, 250, 0}, {240, 200, 170, 0}, {250, 250, 250, 0}, {240, 200, 170, 0}};
    for (int i = 0; i < 4; ++i)
        img.SetPaletteColor(i, RGB(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue));
    ASSERT_FALSE(img.IsItGrayScaleImg());
    CImage map;
    ASSERT_EQ(fnQuindle_BackgroundTexture(img, map), 1);
    EXPECT_EQ(img.GetBitCount(), 24);
    EXPECT_EQ(px24(img, 1, 0, 2), 170);
}
