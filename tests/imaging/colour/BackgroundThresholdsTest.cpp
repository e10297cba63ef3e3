// Background and reference thresholds: flat backgrounds and thin dark text through the whole estimate,
// each reduction step with its edge rules, the enlargement's reach, and the reference comparisons with
// their inversion and widened areas.
#include "imaging/colour/BackgroundThresholds.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

bool allEqual(const CImage& img, int v) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (px8(img, x, y) != v)
                return false;
    return true;
}

} // namespace

TEST(BackgroundThresholdsTest, FlatBackgroundEstimatesItselfOrTheFloor) {
    struct Case {
        int w, h, value, floor, want;
    };
    const Case cases[] = {{47, 31, 150, 100, 150}, {47, 31, 150, 200, 200}, {36, 36, 90, 0, 90},
                          {1, 1, 120, 100, 120},   {5, 200, 60, 100, 100},  {200, 4, 255, 300, 255},
                          {101, 63, 0, -20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.w << " x " << c.h << " value " << c.value << " floor " << c.floor);
        CImage src = constant(c.w, c.h, c.value), background;
        Estimate_Background_Img(src, background, c.floor);
        ASSERT_EQ(background.GetWidth(), c.w);
        ASSERT_EQ(background.GetHeight(), c.h);
        ASSERT_EQ(background.GetBitCount(), 8);
        // Every column, the rightmost ones beyond the enlargement's grid included.
        EXPECT_TRUE(allEqual(background, c.want));
        Threshold_By_Background(src, background, 30);
        EXPECT_TRUE(allEqual(src, c.want - 30 >= 1 && c.value < c.want - 30 ? 0 : 250));
    }
}

TEST(BackgroundThresholdsTest, ThinDarkTextOnAnUnevenBackgroundIsInk) {
    // Two-pixel strokes of 40 every 9 columns, on paper that darkens from 230 to 170 downwards; the
    // strokes run to the right edge.
    auto isStroke = [](int x, int y) { return x % 9 < 2 && y > 3 && y < 40; };
    CImage src = gray(101, 45, [&](int x, int y) { return isStroke(x, y) ? 40 : 230 - y * 60 / 44; });
    CImage background;
    Estimate_Background_Img(src, background, 100);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 101; ++x) {
            // A bright envelope: below the paper only by the smoothing at the brightest edge, and above it by
            // at most the spread of the maxima (about 12 rows of the gradient) where the paper darkens.
            const int paper = 230 - y * 60 / 44, v = px8(background, x, y);
            ASSERT_GE(v, paper - 4) << x << "," << y;
            ASSERT_LE(v, paper + 16) << x << "," << y;
        }
    Threshold_By_Background(src, background, 40);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 101; ++x)
            ASSERT_EQ(px8(src, x, y), isStroke(x, y) ? 0 : 250) << x << "," << y;
}

TEST(BackgroundThresholdsTest, BackgroundThresholdRule) {
    struct Case {
        int background, offset, pixel, want;
    };
    const Case cases[] = {{30, 30, 0, 250},   {31, 30, 0, 0},   {100, 20, 79, 0},
                          {100, 20, 80, 250}, {10, -5, 14, 0},  {10, -5, 15, 250},
                          {0, 0, 0, 250},     {255, 0, 254, 0}, {255, 300, 0, 250}};
    const int n = static_cast<int>(std::size(cases));
    CImage img(n, 1, 8), bg(n, 1, 8);
    for (int i = 0; i < n; ++i) {
        px8(img, i, 0) = static_cast<BYTE>(cases[i].pixel);
        px8(bg, i, 0) = static_cast<BYTE>(cases[i].background);
    }
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        CImage one = gray(1, 1, [&](int, int) { return cases[i].pixel; });
        CImage oneBg = gray(1, 1, [&](int, int) { return cases[i].background; });
        Threshold_By_Background(one, oneBg, cases[i].offset);
        EXPECT_EQ(px8(one, 0, 0), cases[i].want);
    }
    CImage other = constant(n + 1, 1, 0);
    const CImage before(img);
    Threshold_By_Background(img, other, 0);
    EXPECT_TRUE(samePixels(img, before));
}

TEST(BackgroundThresholdsTest, HalvingByMaximumTakesLastOddRowsAndColumnsAlone) {
    for (int w : {1, 2, 7, 8})
        for (int h : {1, 5, 6}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            CImage src = noise(w, h, 8, static_cast<unsigned>(w * 10 + h)), spare = constant(1, 1, 9), dst;
            ReduceMax2(src, spare, dst);
            const int dw = (w + 1) / 2, dh = (h + 1) / 2;
            ASSERT_EQ(dst.GetWidth(), dw);
            ASSERT_EQ(dst.GetHeight(), dh);
            ASSERT_EQ(spare.GetWidth(), dw);
            ASSERT_EQ(spare.GetHeight(), dh);
            for (int j = 0; j < dh; ++j)
                for (int i = 0; i < dw; ++i) {
                    int want = 0;
                    for (int y = 2 * j; y <= std::min(2 * j + 1, h - 1); ++y)
                        for (int x = 2 * i; x <= std::min(2 * i + 1, w - 1); ++x)
                            want = std::max<int>(want, px8(src, x, y));
                    EXPECT_EQ(px8(dst, i, j), want) << i << "," << j;
                }
        }
}

TEST(BackgroundThresholdsTest, MaximumReductionByThreeAndItsThinImageFallbacks) {
    // 9 x 9: five pixels around (1 + 3i, 1 + 3j); the top row and the left pixel of the centre row of each
    // block take no part.
    CImage src = constant(9, 9, 10);
    px8(src, 3, 3) = 200; // top left of block (1, 1): no part
    px8(src, 0, 1) = 201; // left of centre (1, 1): no part
    px8(src, 7, 2) = 90;  // below the centre of block (2, 0): counts
    px8(src, 8, 7) = 80;  // right of the centre of block (2, 2): counts
    CImage dst;
    ReduceMax3_Bg(src, dst);
    ASSERT_EQ(dst.GetWidth(), 3);
    const int want[3][3] = {{10, 10, 90}, {10, 10, 10}, {10, 10, 80}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(px8(dst, i, j), want[j][i]) << i << "," << j;

    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {{"three rows, 31 columns: column strips", 31, 3},
                          {"three rows, 30 columns: global maximum", 30, 3},
                          {"31 rows, three columns: row strips", 3, 31},
                          {"one pixel", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage s = noise(c.w, c.h, 8, 5u), d;
        ReduceMax3_Bg(s, d);
        const int dw = (c.w + 2) / 3, dh = (c.h + 2) / 3;
        ASSERT_EQ(d.GetWidth(), dw);
        ASSERT_EQ(d.GetHeight(), dh);
        int global = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                global = std::max<int>(global, px8(s, x, y));
        for (int j = 0; j < dh; ++j)
            for (int i = 0; i < dw; ++i) {
                int v = global;
                if (dh < 3 && dw >= 11) {
                    const int x = std::min(1 + 3 * i, c.w - 2);
                    v = 0;
                    for (int y = 0; y < c.h; ++y)
                        for (int xx = x - 1; xx <= x + 1; ++xx)
                            v = std::max<int>(v, px8(s, xx, y));
                } else if (dw < 3 && dh >= 11) {
                    const int y = std::min(1 + 3 * j, c.h - 2);
                    v = 0;
                    for (int yy = y - 1; yy <= y + 1; ++yy)
                        for (int x = 0; x < c.w; ++x)
                            v = std::max<int>(v, px8(s, x, yy));
                }
                EXPECT_EQ(px8(d, i, j), v) << i << "," << j;
            }
    }
}

TEST(BackgroundThresholdsTest, FlooredMaximumFilter) {
    CImage img = constant(6, 5, 20);
    px8(img, 0, 0) = 180; // a corner: its neighbourhood is clipped
    px8(img, 3, 2) = 150;
    MaxFilter3_Floor(img, 50);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            int want = 50;
            if (x <= 1 && y <= 1)
                want = 180;
            else if (x >= 2 && x <= 4 && y >= 1 && y <= 3)
                want = 150;
            EXPECT_EQ(px8(img, x, y), want) << x << "," << y;
        }
    CImage bright = constant(3, 3, 10);
    MaxFilter3_Floor(bright, 999); // the floor is a grey level
    EXPECT_TRUE(allEqual(bright, 255));
}

TEST(BackgroundThresholdsTest, SixFoldEnlargementReachesEveryColumn) {
    CImage small = gray(2, 2, [](int x, int y) { return x == 0 ? (y == 0 ? 0 : 60) : (y == 0 ? 120 : 180); });
    CImage big = constant(12, 12, 7);
    Expand6_Bilinear(small, big);
    // Between the four pixels: the bilinear mean with truncation.
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j) {
            const int want = (((6 - k) * 0 + k * 60) * (6 - j) + ((6 - k) * 120 + k * 180) * j) / 36;
            EXPECT_EQ(px8(big, j, k), want) << j << "," << k;
        }
    // Beyond the last small column and row the image continues with its own edge.
    for (int k = 0; k < 12; ++k)
        for (int j = 6; j < 12; ++j) {
            const int kk = std::min(k, 6), want = k >= 6 ? 180 : ((6 - kk) * 120 + kk * 180) / 6;
            EXPECT_EQ(px8(big, j, k), want) << j << "," << k;
        }
    // A big image smaller than six times the small one only takes what fits.
    CImage tiny = constant(5, 3, 7);
    Expand6_Bilinear(small, tiny);
    EXPECT_EQ(px8(tiny, 4, 2), px8(big, 4, 2));
}

TEST(BackgroundThresholdsTest, ReferenceThresholdAndItsInversionOfTheCallersReference) {
    struct Case {
        int src, ref, offset;
        bool invert;
        int want;
    };
    const Case cases[] = {{100, 110, 10, false, 0}, {101, 110, 10, false, 250}, {0, 0, 0, false, 0},
                          {0, 0, 1, false, 250},    {200, 40, 300, false, 250}, {155, 110, 10, true, 0},
                          {154, 110, 10, true, 0},  {150, 110, 0, true, 0},     {100, 0, 0, true, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.src << " " << c.ref << " " << c.offset << (c.invert ? " inv" : ""));
        CImage src = constant(3, 2, c.src), ref = constant(3, 2, c.ref), dst;
        Threshold_By_RefImage(src, ref, dst, c.invert, c.offset);
        ASSERT_EQ(dst.GetWidth(), 3);
        ASSERT_EQ(dst.GetHeight(), 2);
        EXPECT_TRUE(allEqual(dst, c.want));
        // The caller's reference is left inverted where it was not zero; the source is untouched.
        EXPECT_TRUE(allEqual(ref, c.invert && c.ref ? 255 - c.ref : c.ref));
        EXPECT_TRUE(allEqual(src, c.src));
    }
    // The destination may be the reference.
    CImage src = gray(4, 1, [](int x, int) { return 50 * x; }), ref = constant(4, 1, 100);
    Threshold_By_RefImage(src, ref, ref, false, 0);
    EXPECT_EQ(px8(ref, 1, 0), 0);
    EXPECT_EQ(px8(ref, 3, 0), 250);
    CImage colour(4, 1, 24), other = constant(5, 1, 100), dst = constant(2, 2, 77);
    const CImage before(dst);
    Threshold_By_RefImage(colour, other, dst, false, 0);
    Threshold_By_RefImage(src, other, dst, false, 0);
    EXPECT_TRUE(samePixels(dst, before));
}

TEST(BackgroundThresholdsTest, ReferenceThresholdOfBandsOverAWidenedArea) {
    // Byte b of img is 100 + x (+ b), of ref 110 everywhere but a zero column at x = 12.
    CImage img(30, 12, 24), ref(30, 12, 24);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x)
            for (int b = 0; b < 3; ++b) {
                px24(img, x, y, b) = static_cast<BYTE>(100 + x + b);
                px24(ref, x, y, b) = x == 12 ? 0 : 110;
            }
    struct Case {
        const char* name;
        RECT area;
        RECT region; // widened by 4 columns and 2 rows, clipped
        bool invert;
    };
    const Case cases[] = {{"inside", {8, 4, 16, 6}, {4, 2, 20, 8}, false},
                          {"inside, inverted", {8, 4, 16, 6}, {4, 2, 20, 8}, true},
                          {"across the corner", {-3, -1, 2, 1}, {0, 0, 6, 3}, false},
                          {"to the far edge", {25, 9, 40, 20}, {21, 7, 29, 11}, true}};
    bool bands[3] = {true, false, true};
    int offsets[3] = {5, 0, -3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage dst;
        RECT area = c.area;
        Threshold_By_RefImage_Aoi_Col(img, ref, dst, &area, bands, c.invert, offsets);
        const RECT& r = c.region;
        ASSERT_EQ(dst.GetWidth(), r.right - r.left + 1);
        ASSERT_EQ(dst.GetHeight(), r.bottom - r.top + 1);
        ASSERT_EQ(dst.GetBitCount(), 24);
        for (int y = 0; y < dst.GetHeight(); ++y)
            for (int x = 0; x < dst.GetWidth(); ++x)
                for (int b = 0; b < 3; ++b) {
                    const int sx = r.left + x;
                    const int p = 100 + sx + b, rv = sx == 12 ? 0 : 110;
                    int want = 0;
                    if (bands[b]) {
                        const bool light = c.invert ? rv == 0 || p < rv + offsets[b] : p > rv - offsets[b];
                        want = light ? 250 : 0;
                    }
                    ASSERT_EQ(px24(dst, x, y, b), want) << x << "," << y << " byte " << b;
                }
    }
    CImage dst = constant(2, 2, 77), small(29, 12, 24), grey = constant(30, 12, 5);
    const CImage before(dst);
    RECT area = {2, 2, 5, 5}, outside = {40, 2, 50, 5};
    Threshold_By_RefImage_Aoi_Col(img, small, dst, &area, bands, false, offsets);
    Threshold_By_RefImage_Aoi_Col(grey, grey, dst, &area, bands, false, offsets);
    Threshold_By_RefImage_Aoi_Col(img, ref, dst, &outside, bands, false, offsets);
    Threshold_By_RefImage_Aoi_Col(img, ref, dst, &area, bands, false, nullptr);
    Threshold_By_RefImage_Aoi_Col(img, ref, dst, nullptr, bands, false, offsets);
    EXPECT_TRUE(samePixels(dst, before));
}

TEST(BackgroundThresholdsTest, EstimateRefusesOtherDepths) {
    CImage colour(20, 20, 24), background = constant(2, 2, 77);
    const CImage before(background);
    Estimate_Background_Img(colour, background, 100);
    EXPECT_TRUE(samePixels(background, before));
    // In place: the image becomes its own background.
    CImage img = constant(20, 14, 140);
    Estimate_Background_Img(img, img, 100);
    EXPECT_TRUE(allEqual(img, 140));
}
