// Dynamic thresholds: the reductions, filters and expansion against slow references, uniform images
// and sizes that are not multiples of nine through every threshold, and the integral form's mean.
#include "imaging/colour/DynamicThresholds.h"

#include "imaging/ImageFixtures.h"
#include "imaging/edges/CGrad.h"

#include "QuindleThresholds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace fixtures;

namespace {

struct Size {
    int w, h;
};
// Sizes around the multiples of 3 and 9, down to a single pixel.
const Size kOddSizes[] = {{1, 1},   {2, 1}, {1, 5},   {2, 2},   {4, 5},   {5, 4},   {7, 8},
                          {10, 11}, {9, 9}, {17, 19}, {28, 26}, {37, 29}, {100, 61}};

// Scans the 3 x 3 block directly, clipped at the right and bottom edges, so a partial block
// answers from the pixels it has. In an image 10 wide, block column 3 holds only column 9. The
// seed is 0 for a maximum and 255 for a minimum, so the first pixel read replaces or equals it.
int blockValue(const CImage& src, int i, int j, bool takeMax) {
    int v = takeMax ? 0 : 255;
    for (int y = 3 * j; y < std::min(3 * j + 3, src.GetHeight()); ++y)
        for (int x = 3 * i; x < std::min(3 * i + 3, src.GetWidth()); ++x)
            v = takeMax ? std::max<int>(v, px8(src, x, y)) : std::min<int>(v, px8(src, x, y));
    return v;
}

// The reduction as described: complete blocks, then the partial column from the one before it, then the
// partial row from the one above (partial blocks of images under 3 pixels across take their own pixels).
int reducedValue(const CImage& src, int i, int j, bool takeMax) {
    // Counts of complete blocks. They double as the index of the partial column or row, which is
    // reached only when the size is not a multiple of 3.
    const int bw = src.GetWidth() / 3, bh = src.GetHeight() / 3;
    // The row is tested before the column, so a corner moves up first and then left. In a 10 x 11
    // image bw and bh are both 3, and block (3,3) becomes (3,2), then (2,2), whose nine pixels are
    // read.
    if (j == bh && bh > 0)
        return reducedValue(src, i, bh - 1, takeMax);
    // The j < bh test matters for images under 3 rows: there bh is 0, no complete row exists to
    // copy from, and the block falls through to its own pixels even if complete columns exist.
    if (i == bw && bw > 0 && j < bh)
        return reducedValue(src, bw - 1, j, takeMax);
    return blockValue(src, i, j, takeMax);
}

// Larger of two pixels on one arm of the cross, or the centre value c as soon as either lies
// outside the image. It does not fall back to the nearer pixel, which is where it differs from the
// paired reference worked out in the test below.
int crossArm(const CImage& src, int x1, int y1, int x2, int y2, int c) {
    const int w = src.GetWidth(), h = src.GetHeight();
    auto in = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h; };
    return in(x1, y1) && in(x2, y2) ? std::max<int>(px8(src, x1, y1), px8(src, x2, y2)) : c;
}

} // namespace

TEST(DynamicThresholdsTest, ReductionsByThreeOfEverySize) {
    for (const Size& s : kOddSizes) {
        SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
        // The two images get different seeds for every listed size. The paired reduction takes its
        // minimum from src and its maximum from other, so swapped inputs or outputs would show as
        // mismatches.
        CImage src = noise(s.w, s.h, 8, static_cast<unsigned>(s.w * 17 + s.h));
        CImage other = noise(s.w, s.h, 8, static_cast<unsigned>(s.w + s.h * 31));
        CImage mx, lo, hi, pairLo, pairHi;
        ReduceMax3(src, mx);
        ReduceMinMax3(src, lo, hi);
        ReduceMinMax3_Pair(src, other, pairLo, pairHi);
        // Rounds up, so a partial block still gets an output pixel: 9 columns give 3 and 10 give
        // 4.
        const int dw = (s.w + 2) / 3, dh = (s.h + 2) / 3;
        for (const CImage* img : {&mx, &lo, &hi, &pairLo, &pairHi}) {
            // The sizes are asserted before any pixel is compared, because the loops below index
            // all five outputs up to dw and dh.
            ASSERT_EQ(img->GetWidth(), dw);
            ASSERT_EQ(img->GetHeight(), dh);
        }
        for (int j = 0; j < dh; ++j)
            for (int i = 0; i < dw; ++i) {
                ASSERT_EQ(px8(mx, i, j), reducedValue(src, i, j, true)) << i << "," << j;
                ASSERT_EQ(px8(hi, i, j), reducedValue(src, i, j, true));
                ASSERT_EQ(px8(lo, i, j), reducedValue(src, i, j, false));
                ASSERT_EQ(px8(pairLo, i, j), reducedValue(src, i, j, false));
                ASSERT_EQ(px8(pairHi, i, j), reducedValue(other, i, j, true));
            }
    }
}

TEST(DynamicThresholdsTest, CrossAndArmFiltersAgainstReferences) {
    // The sizes run from no neighbours at all to full arms on both axes. With step 4 an arm
    // reaches 8 pixels, so in the 6 x 9 image only rows 0 and 8 have a complete vertical arm and
    // no column has a complete horizontal one.
    for (const Size& s : {Size{1, 1}, Size{3, 2}, Size{6, 9}, Size{13, 11}}) {
        for (int d : {1, 2, 4}) {
            SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h << " step " << d);
            // Two independent noise images, so nothing keeps lo at or below hi. The expected
            // values treat the minimum and maximum sides separately and do not rely on such an
            // order.
            CImage lo = noise(s.w, s.h, 8, 5), hi = noise(s.w, s.h, 8, 6);
            CImage cross, pairLo, pairHi, armLo, armHi;
            MaxCrossFilter(hi, cross, d);
            MinMaxCrossFilter(lo, hi, pairLo, pairHi, d);
            MinMaxArmFilter(lo, hi, armLo, armHi, d);
            auto in = [&](int x, int y) { return x >= 0 && x < s.w && y >= 0 && y < s.h; };
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const int c = px8(hi, x, y), cl = px8(lo, x, y);
                    const int u = crossArm(hi, x, y - d, x, y - 2 * d, c);
                    const int dn = crossArm(hi, x, y + d, x, y + 2 * d, c);
                    const int l = crossArm(hi, x - d, y, x - 2 * d, y, c);
                    const int r = crossArm(hi, x + d, y, x + 2 * d, y, c);
                    // Opposite arms are averaged before they compete with the centre, so one
                    // bright side counts only half. With c = 100, a right arm of 201 and a left
                    // arm outside the image, the horizontal value is (100 + 201) / 2 = 150.
                    ASSERT_EQ(px8(cross, x, y), std::max({c, (l + r) / 2, (u + dn) / 2})) << x << "," << y;

                    // Paired cross: both arm pixels, else the nearer one, else the centre.
                    int pmax[4], pmin[4];
                    // Order is up, down, left, right. The averages below depend on it: entries 0
                    // and 1 form the vertical pair, 2 and 3 the horizontal one.
                    const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
                    for (int k = 0; k < 4; ++k) {
                        const int x1 = x + d * dirs[k][0], y1 = y + d * dirs[k][1];
                        const int x2 = x + 2 * d * dirs[k][0], y2 = y + 2 * d * dirs[k][1];
                        // Three cases are enough, since the farther pixel cannot be inside when
                        // the nearer one is outside. In an image 6 wide with step 4, column 0
                        // reaches column 4 but not 8, so its right arm uses column 4 alone.
                        if (in(x1, y1) && in(x2, y2)) {
                            pmax[k] = std::max<int>(px8(hi, x1, y1), px8(hi, x2, y2));
                            pmin[k] = std::min<int>(px8(lo, x1, y1), px8(lo, x2, y2));
                        } else if (in(x1, y1)) {
                            pmax[k] = px8(hi, x1, y1);
                            pmin[k] = px8(lo, x1, y1);
                        } else {
                            pmax[k] = c;
                            pmin[k] = cl;
                        }
                    }
                    ASSERT_EQ(px8(pairHi, x, y),
                              std::max({c, (pmax[2] + pmax[3]) / 2, (pmax[0] + pmax[1]) / 2}));
                    ASSERT_EQ(px8(pairLo, x, y),
                              std::min({cl, (pmin[2] + pmin[3]) / 2, (pmin[0] + pmin[1]) / 2}));

                    // Arms of d pixels, those outside skipped.
                    int amax[4], amin[4];
                    for (int k = 0; k < 4; ++k) {
                        // Each arm starts from the centre, so its maximum cannot drop below c,
                        // unlike the paired cross above. With c = 100, a left side of 40 and a
                        // right side of 180, the cross averages 40 and 180 to 110, while the arms
                        // average 100 and 180 to 140.
                        amax[k] = c;
                        amin[k] = cl;
                        for (int t = 1; t <= d; ++t) {
                            const int px = x + t * dirs[k][0], py = y + t * dirs[k][1];
                            if (in(px, py)) {
                                amax[k] = std::max<int>(amax[k], px8(hi, px, py));
                                amin[k] = std::min<int>(amin[k], px8(lo, px, py));
                            }
                        }
                    }
                    ASSERT_EQ(px8(armHi, x, y),
                              std::max({c, (amax[2] + amax[3]) / 2, (amax[0] + amax[1]) / 2}));
                    ASSERT_EQ(px8(armLo, x, y),
                              std::min({cl, (amin[2] + amin[3]) / 2, (amin[0] + amin[1]) / 2}));
                }
        }
    }
}

TEST(DynamicThresholdsTest, NineFoldExpansionLeavesTheUncoveredPixels) {
    const struct {
        int sw, sh, bw, bh;
    } cases[] = {{5, 4, 40, 33}, {3, 3, 27, 27}, {1, 1, 9, 9}, {2, 3, 15, 20}, {7, 5, 60, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << " x " << c.sh << " into " << c.bw << " x " << c.bh);
        CImage small = noise(c.sw, c.sh, 8, 9);
        // The target is filled with 77 beforehand, so a pixel that the expansion should not write
        // can be recognised by still holding that value.
        CImage big = constant(c.bw, c.bh, 77);
        Expand9_Bilinear(small, big);
        for (int by = 0; by < c.bh; ++by)
            for (int bx = 0; bx < c.bw; ++bx) {
                // Columns stop where a right-hand neighbour is still available: the last covered
                // bx gives x = sw - 2, so x + 1 stays inside. For 3 source columns in 27, columns
                // 5 to 22 are written. A single source column covers nothing. Rows have no such
                // upper limit, because the lower neighbour is clamped instead.
                const bool covered = bx >= 5 && by >= 5 && bx <= 9 * (c.sw - 1) + 4;
                if (!covered) {
                    ASSERT_EQ(px8(big, bx, by), 77) << bx << "," << by;
                    continue;
                }
                const int x = (bx - 5) / 9, j = (bx - 5) % 9, y = (by - 5) / 9, k = (by - 5) % 9;
                // Below the last source row the row is paired with itself, which repeats it
                // downwards rather than leaving the pixels uncovered.
                const int yn = std::min(y + 1, c.sh - 1);
                const int a = px8(small, x, y), b = px8(small, x + 1, y);
                const int cc = px8(small, x, yn), e = px8(small, x + 1, yn);
                // Bilinear weights in ninths on each axis, divided once by 81 at the end so that
                // only one truncation happens. With k = 0, j = 3, a = 90 and b = 180 this is (810
                // * 6 + 1620 * 3) / 81 = 120. At j = k = 0 the result is exactly a.
                const int want = (((9 - k) * a + k * cc) * (9 - j) + ((9 - k) * b + k * e) * j) / 81;
                ASSERT_EQ(px8(big, bx, by), want) << bx << "," << by;
            }
    }
}

TEST(DynamicThresholdsTest, UniformImagesBecomeBackground) {
    // Both ends of the range are included, as offsets and steps could push a limit past 0 or 255
    // there. With offset 0 a pixel equals its local mean, so only a strict comparison leaves it as
    // background.
    const int greys[] = {0, 40, 128, 255};
    for (const Size& s : kOddSizes) {
        for (int g : greys) {
            SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h << " grey " << g);
            const struct {
                const char* name;
                void (*run)(CImage&);
            } thresholds[] = {
                {"bright envelope", [](CImage& i) { OptimizeNewDynamic_Thresh(i); }},
                {"band envelope", [](CImage& i) { OptimizeNewDynamic_Thresh_Band(i); }},
                {"min-max cross", [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, false); }},
                {"min-max arms", [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, true); }},
                {"integral, offset 0",
                 [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 4, 4, 0, false, false, false, false); }},
                {"integral, 7 x 7, offset 15",
                 [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 7, 7, 15, true, false, true, false); }},
                {"integral, 21 x 21, offset 15",
                 [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 21, 21, 15, false, true, true, false); }},
                {"integral, absolute 1 x 1",
                 [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 1, 1, 0, false, false, true, false); }},
            };
            for (const auto& t : thresholds) {
                SCOPED_TRACE(t.name);
                // The thresholds write their result into the image they read, so each one needs a
                // fresh page.
                CImage img = constant(s.w, s.h, g);
                t.run(img);
                for (int y = 0; y < s.h; ++y)
                    for (int x = 0; x < s.w; ++x)
                        ASSERT_EQ(px8(img, x, y), 250) << x << "," << y;
            }
        }
    }
}

TEST(DynamicThresholdsTest, OtherDepthsAreLeftUnchanged) {
    for (int bits : {1, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // One image goes through all four calls and is compared once at the end, so a change made
        // by any of them is expected to remain visible.
        CImage img = noise(40, 30, bits, 2);
        const CImage original(img);
        OptimizeNewDynamic_Thresh(img);
        OptimizeNewDynamic_Thresh_Band(img);
        OptimizeDynamic_Thresh_MinMax(img, true);
        OptimizeDynamic_Thresh_IntImg(img, 3, 3, 10, true, false, false, false);
        EXPECT_TRUE(samePixels(img, original));
    }
    CImage empty;
    OptimizeNewDynamic_Thresh(empty);
    OptimizeDynamic_Thresh_IntImg(empty, 3, 3, 10, true, false, false, false);
    EXPECT_EQ(empty.GetWidth(), 0);
    // Percentage mode with no window count has no window size.
    CImage img = noise(20, 20, 8, 3);
    const CImage original(img);
    // In this mode the window is the image size divided by the count, so a count of 0 would mean a
    // division by zero. The image must come back as it was, whereas a window of 0 in absolute mode
    // is accepted, as the mean test shows.
    OptimizeDynamic_Thresh_IntImg(img, 0, 4, 10, false, false, false, false);
    EXPECT_TRUE(samePixels(img, original));
}

TEST(DynamicThresholdsTest, EnvelopeThresholdsFindDarkStrokes) {
    // Wide dark bars on a bright ground: their centres lie far below the bright envelope.
    const int w = 120, h = 70;
    // Draws four bars 12 pixels wide and 29 high, at columns 10, 40, 70 and 100 and rows 21 to 49.
    // The pixel (46, 35) checked below is inside the second bar, and column 56 is in the gap after
    // it.
    auto bars = [&](int ground, int ink) {
        return gray(w, h, [=](int x, int y) {
            return (y > 20 && y < 50 && (x % 30) >= 10 && (x % 30) < 22) ? ink : ground;
        });
    };
    // The cases come down on both sides of each decision level. For the plain envelope, a ground
    // of 200 puts the level at 200 - 64 = 136, so ink of 100 is found and ink of 150 is not. The
    // band cases on a ground of 80 do the same around 80 - 40 = 40.
    const struct {
        const char* name;
        int ground, ink;
        bool wantInk;
        void (*run)(CImage&);
    } cases[] = {
        {"envelope, 64 below", 200, 100, true, [](CImage& i) { OptimizeNewDynamic_Thresh(i); }},
        {"envelope, 50 below", 200, 150, false, [](CImage& i) { OptimizeNewDynamic_Thresh(i); }},
        // An envelope below 64 leaves nothing below it.
        {"envelope of a dark page", 60, 0, false, [](CImage& i) { OptimizeNewDynamic_Thresh(i); }},
        // A band envelope of 80 takes 40 as its step.
        {"band, dark ground, 50 below", 80, 30, true, [](CImage& i) { OptimizeNewDynamic_Thresh_Band(i); }},
        {"band, dark ground, 35 below", 80, 45, false, [](CImage& i) { OptimizeNewDynamic_Thresh_Band(i); }},
        {"band, bright ground, 60 below", 200, 140, true,
         [](CImage& i) { OptimizeNewDynamic_Thresh_Band(i); }},
        // Envelopes 60 apart: ink only more than 50 below the bright one.
        {"min-max, 60 below", 200, 140, true, [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, false); }},
        {"min-max, 40 below", 200, 160, false, [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, false); }},
        // Envelopes 150 apart: the mid-point 125 decides.
        {"min-max arms, 150 below", 200, 50, true, [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = bars(c.ground, c.ink);
        c.run(img);
        EXPECT_EQ(px8(img, 46, 35), c.wantInk ? 10 : 250); // a bar centre
        EXPECT_EQ(px8(img, 56, 35), 250);                  // the ground between bars
        EXPECT_EQ(px8(img, 46, 2), 250);                   // above the expansion's reach
    }
}

TEST(DynamicThresholdsTest, IntegralMeanDividesByThePixelsSummed) {
    // Besides ordinary windows, the cases include a negative offset, which raises the limit above
    // the mean, images one pixel wide or high, and window sizes of zero and below, which reduce to
    // a single pixel.
    const struct {
        int w, h, winX, winY, offset;
        bool absolute;
    } cases[] = {{50, 40, 7, 7, 15, true}, {50, 40, 21, 21, 15, true}, {50, 40, 4, 3, 10, false},
                 {31, 17, 1, 1, 0, false}, {31, 17, 6, 2, -5, true},   {1, 9, 3, 3, 0, true},
                 {9, 1, 3, 3, 0, false},   {20, 20, 0, 0, 0, true},    {20, 20, -6, 5, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " window " << c.winX << " x " << c.winY
                                          << " offset " << c.offset << (c.absolute ? " absolute" : ""));
        const CImage src = noise(c.w, c.h, 8, static_cast<unsigned>(c.w * 3 + c.winX));
        CImage img(src);
        OptimizeDynamic_Thresh_IntImg(img, c.winX, c.winY, c.offset, false, false, c.absolute, false);
        // Absolute mode takes the window in pixels, the other mode as a count of windows across
        // the page: 50 columns with a count of 4 give 12.
        const int winW = c.absolute ? c.winX : c.w / c.winX, winH = c.absolute ? c.winY : c.h / c.winY;
        // The window reaches half its size to each side of the pixel, so an even size covers one
        // more: 12 gives 6 each way, 13 columns in all. Zero and negative sizes are held at a
        // reach of 0.
        const int hx = std::max(winW / 2, 0), hy = std::max(winH / 2, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The lower bound is 1, not 0, so column 0 and row 0 are left out of every sum. In
                // an image one pixel wide the range is therefore empty for all pixels.
                const int x1 = std::max(x - hx, 1), x2 = std::min(x + hx, c.w - 1);
                const int y1 = std::max(y - hy, 1), y2 = std::min(y + hy, c.h - 1);
                // Counts only the pixels really summed. For a 7 x 7 window at the top left corner
                // that is 3 x 3 = 9; dividing by 49 there would pull the mean far down and lose
                // ink along the border.
                long long sum = 0, count = 0;
                for (int yy = y1; yy <= y2; ++yy)
                    for (int xx = x1; xx <= x2; ++xx) {
                        sum += px8(src, xx, yy);
                        ++count;
                    }
                const int p = px8(src, x, y);
                bool ink = false;
                // An empty window leaves the pixel as background. Otherwise absolute mode
                // subtracts the offset from the truncated mean, and the other mode takes it as a
                // percentage without dividing by the count: for sum 800, count 4 and offset 10 the
                // limit is 720, so 179 (716) is ink and 180 (720) is not.
                if (count > 0)
                    ink = c.absolute ? p < sum / count - c.offset : p * count < sum * (100 - c.offset) / 100;
                ASSERT_EQ(px8(img, x, y), ink ? 10 : 250) << x << "," << y;
            }
    }
}

TEST(DynamicThresholdsTest, IntegralMeanOfALargeWindowKeepsItsPrecision) {
    // One window over a 300 x 300 page of 255: sum x 100 is far beyond 32 bits. Only the dark dot is ink.
    CImage img = constant(300, 300, 255);
    // At the dot the window sums 299 x 299 pixels to 22,797,100, and a hundred times that is
    // 2,279,710,000, above the signed 32-bit limit of 2,147,483,647. The dot also lowers the mean
    // slightly below 255, which keeps the white pixels as background.
    px8(img, 150, 150) = 100;
    OptimizeDynamic_Thresh_IntImg(img, 1, 1, 0, false, false, false, false);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(px8(img, x, y), (x == 150 && y == 150) ? 10 : 250) << x << "," << y;
}

TEST(DynamicThresholdsTest, IntegralZonesModeIsTheShortIntegralForm) {
    // Copies b from a before either is thresholded, so both forms start from the same noise.
    CImage a = noise(120, 70, 8, 12), b(a), work16, work8;
    // The short form receives only 20 and 6, so the 99 and the other three flags must have no
    // influence once the last flag is set.
    OptimizeDynamic_Thresh_IntImg(a, 20, 99, 6, true, true, true, true);
    fnQuindle_LocateMinimasZones_NewIntImg(b, work16, work8, 20, 6.0f);
    EXPECT_TRUE(samePixels(a, b));
}
