// The image maps of the contour store against slow references: integral image, box means with their
// border rules, conversions, the ink-depth profile, the level maps and the edge map.
#include "CContours.h"

#include "imaging/ImageFixtures.h"
#include "imaging/edges/CGrad.h"
#include "support/BoxMeanReference.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include "PrefixRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace fixtures;

namespace {

float pxF(const CImage& img, int x, int y) {
    float v;
    std::memcpy(&v, img.GetPtrXY(x, y), 4);
    return v;
}
void setPxF(CImage& img, int x, int y, float v) {
    std::memcpy(img.GetPtrXY(x, y), &v, 4);
}
uint32_t pxU(const CImage& img, int x, int y) {
    uint32_t v;
    std::memcpy(&v, img.GetPtrXY(x, y), 4);
    return v;
}

CImage floatImage(int w, int h, const std::function<float(int, int)>& f) {
    CImage img(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPxF(img, x, y, f(x, y));
    return img;
}

} // namespace

TEST(CContoursImageMapsTest, IntegralImageMatchesRunningSums) {
    CContours store;
    const struct { int w, h; } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {37, 23}, {64, 64}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
        CImage src = noise(s.w, s.h, 8, static_cast<unsigned>(s.w * 131 + s.h));
        CImage integral;
        store.IntegralImage(src, integral);
        ASSERT_EQ(integral.GetBitCount(), 32);
        ASSERT_EQ(integral.GetWidth(), s.w);
        ASSERT_EQ(integral.GetHeight(), s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                uint32_t sum = 0;
                for (int yy = 0; yy <= y; ++yy)
                    for (int xx = 0; xx <= x; ++xx)
                        sum += px8(src, xx, yy);
                ASSERT_EQ(pxU(integral, x, y), sum) << x << "," << y;
            }
    }
}

// Images too large for the cache take the streamed rows: page-sized ones against the sums built row on
// row, on every SIMD target. An odd width starts rows at every alignment (one row at a time); a width that
// is a multiple of 4 with an odd height goes in pairs of rows and ends on a single one.
TEST(CContoursImageMapsTest, PageSizedIntegralImageMatchesRowOnRowSums) {
    CContours store;
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{2051, 1103}, Size{2048, 1101}}) { // 9 MB of sums each
        const int w = size.w, h = size.h;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const CImage src = equality::randomImage(w, h, 8, static_cast<uint32_t>(w));
        std::vector<uint32_t> expect(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            uint32_t run = 0;
            for (int x = 0; x < w; ++x) {
                run += px8(src, x, y);
                const size_t i = static_cast<size_t>(y) * w + x;
                expect[i] = (y ? expect[i - static_cast<size_t>(w)] : 0u) + run;
            }
        }
        simd_targets::forEachSimdTarget([&] {
            CImage integral;
            CImage copy(src);
            store.IntegralImage(copy, integral);
            ASSERT_EQ(integral.GetWidth(), w);
            ASSERT_EQ(integral.GetHeight(), h);
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = expect.data() + static_cast<size_t>(y) * w;
                if (std::memcmp(integral.GetPtrXY(0, y), row, static_cast<size_t>(w) * 4) == 0)
                    continue;
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(pxU(integral, x, y), row[x]) << x << "," << y;
            }
            // In place too: the source rows are copied before the sums overwrite them.
            store.IntegralImage(copy, copy);
            ASSERT_EQ(pxU(copy, w - 1, h - 1), expect.back());
        });
    }
}

// The streamed row, and the streamed pair of rows, against the cached row at every width up to 67 and every
// start alignment of the destination, first row and later rows, with sums near the 32-bit wrap.
TEST(CContoursImageMapsTest, StreamedIntegralRowEqualsTheCachedRow) {
    simd_targets::forEachSimdTarget([&] {
        for (int n = 1; n <= 67; ++n)
            for (int shift = 0; shift < 4; ++shift)
                for (const bool first : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << n << " wide, shift " << shift << (first ? ", first" : ""));
                    std::vector<uint8_t> src(static_cast<size_t>(n));
                    std::vector<uint32_t> above(static_cast<size_t>(n)), expect(static_cast<size_t>(n));
                    for (int x = 0; x < n; ++x) {
                        src[static_cast<size_t>(x)] = static_cast<uint8_t>((x * 97 + n * 13 + shift) & 255);
                        above[static_cast<size_t>(x)] = 0xFFFFF000u + static_cast<uint32_t>(x * 31);
                    }
                    quindle::simd::integralRow(src.data(), first ? nullptr : above.data(), expect.data(),
                                               static_cast<size_t>(n));
                    std::vector<uint32_t> running(above), outBuf(static_cast<size_t>(n) + 8, 0u);
                    uint32_t* out = outBuf.data() + shift;
                    quindle::simd::integralRowStreamed(src.data(), running.data(), out,
                                                       static_cast<size_t>(n), first);
                    quindle::simd::flushStreams();
                    for (int x = 0; x < n; ++x) {
                        ASSERT_EQ(out[x], expect[static_cast<size_t>(x)]) << x;
                        ASSERT_EQ(running[static_cast<size_t>(x)], expect[static_cast<size_t>(x)]) << x;
                    }
                    for (int x = n; x < n + 8 - shift; ++x)
                        ASSERT_EQ(out[x], 0u) << "written past the row at " << x;

                    // Two rows at once: the second destination one padded row (a multiple of 4) on.
                    std::vector<uint8_t> src2(static_cast<size_t>(n));
                    for (int x = 0; x < n; ++x)
                        src2[static_cast<size_t>(x)] = static_cast<uint8_t>(255 - ((x * 41 + n) & 255));
                    std::vector<uint32_t> expect2(static_cast<size_t>(n));
                    quindle::simd::integralRow(src2.data(), expect.data(), expect2.data(),
                                               static_cast<size_t>(n));
                    const size_t pitch = (static_cast<size_t>(n) + 3) / 4 * 4 + 4;
                    std::vector<uint32_t> twoBuf(2 * pitch + 8, 0u), running2(above);
                    uint32_t* out0 = twoBuf.data() + shift;
                    uint32_t* out1 = out0 + pitch;
                    quindle::simd::integralTwoRowsStreamed(src.data(), src2.data(), running2.data(), out0,
                                                           out1, static_cast<size_t>(n), first);
                    quindle::simd::flushStreams();
                    for (int x = 0; x < n; ++x) {
                        ASSERT_EQ(out0[x], expect[static_cast<size_t>(x)]) << "first of two, " << x;
                        ASSERT_EQ(out1[x], expect2[static_cast<size_t>(x)]) << "second of two, " << x;
                        ASSERT_EQ(running2[static_cast<size_t>(x)], expect2[static_cast<size_t>(x)]) << x;
                    }
                    for (int x = n; x < static_cast<int>(pitch); ++x)
                        ASSERT_EQ(out0[x], 0u) << "written past the first of two rows at " << x;
                }
    });
}

TEST(CContoursImageMapsTest, IntegralImageIgnoresOtherDepthsAndWorksInPlace) {
    CContours store;
    CImage colour = noise(8, 8, 24, 3);
    CImage integral(3, 2, 8);
    store.IntegralImage(colour, integral);
    EXPECT_EQ(integral.GetWidth(), 3);
    EXPECT_EQ(integral.GetBitCount(), 8);

    CImage same = constant(5, 4, 2);
    store.IntegralImage(same, same);
    ASSERT_EQ(same.GetBitCount(), 32);
    EXPECT_EQ(pxU(same, 4, 3), 2u * 20u);
}

TEST(CContoursImageMapsTest, BoxMeansFollowTheBorderRules) {
    CContours store;
    const struct {
        int w, h, size;
    } cases[] = {{40, 30, 1}, {40, 30, 3}, {40, 30, 7}, {40, 30, 10}, {25, 19, 61},
                 {1, 12, 7},  {12, 1, 7},  {1, 1, 3},   {2, 2, 5},    {33, 17, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " size " << c.size);
        CImage src = noise(c.w, c.h, 8, static_cast<unsigned>(c.w * 7 + c.h * 3 + c.size));
        CImage integral, mean;
        store.IntegralImage(src, integral);
        store.AvlImage(integral, mean, c.size);
        ASSERT_EQ(mean.GetBitCount(), 32);
        ASSERT_EQ(mean.GetWidth(), c.w);
        ASSERT_EQ(mean.GetHeight(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_NEAR(pxF(mean, x, y), reference::boxMean(src, x, y, c.size), 1e-3f) << x << "," << y;
    }
}

TEST(CContoursImageMapsTest, BoxMeanInteriorIsTheCentredSquare) {
    CContours store;
    CImage src = noise(50, 40, 8, 77);
    CImage integral, mean;
    store.IntegralImage(src, integral);
    const int size = 9, half = 4;
    store.AvlImage(integral, mean, size);
    for (int y = half + 1; y < 40 - half; ++y)
        for (int x = half + 1; x < 50 - half; ++x) {
            int sum = 0;
            for (int dy = -half; dy <= half; ++dy)
                for (int dx = -half; dx <= half; ++dx)
                    sum += px8(src, x + dx, y + dy);
            ASSERT_NEAR(pxF(mean, x, y), sum / 81.0f, 1e-3f) << x << "," << y;
        }
}

TEST(CContoursImageMapsTest, BoxMeanOfSizeOneCopiesThePixelAndTheSecondRowAndColumn) {
    CContours store;
    CImage src = noise(6, 5, 8, 5);
    CImage integral, mean;
    store.IntegralImage(src, integral);
    store.AvlImage(integral, mean, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_FLOAT_EQ(pxF(mean, x, y), px8(src, std::max(x, 1), std::max(y, 1))) << x << "," << y;
}

TEST(CContoursImageMapsTest, BoxMeanNeedsAThirtyTwoBitIntegral) {
    CContours store;
    CImage wrong = constant(4, 4, 9);
    CImage mean(2, 2, 8);
    store.AvlImage(wrong, mean, 3);
    EXPECT_EQ(mean.GetBitCount(), 8);
    EXPECT_EQ(mean.GetWidth(), 2);
}

TEST(CContoursImageMapsTest, ConversionsToAndFromFloat) {
    CContours store;
    CImage grey = noise(7, 3, 8, 1), asFloat;
    store.WORD2floatImg(grey, asFloat);
    ASSERT_EQ(asFloat.GetBitCount(), 32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pxF(asFloat, x, y), px8(grey, x, y));

    CImage words(5, 2, 16);
    setPx16(words, 4, 1, 40000);
    store.WORD2floatImg(words, asFloat);
    EXPECT_EQ(pxF(asFloat, 4, 1), 40000.0f);

    CImage colour = noise(4, 4, 24, 2), unfilled;
    store.WORD2floatImg(colour, unfilled);
    ASSERT_EQ(unfilled.GetBitCount(), 32);
    EXPECT_EQ(pxF(unfilled, 3, 3), 0.0f);

    const float values[] = {256.7f,  255.9f, 0.4f,   -1.5f,
                            1000.0f, 1e20f,  -1e20f, std::numeric_limits<float>::quiet_NaN()};
    const int expected[] = {0, 255, 0, 255, 1000 & 255, 0, 0, 0};
    CImage floats(8, 1, 32), bytes;
    for (int i = 0; i < 8; ++i)
        setPxF(floats, i, 0, values[i]);
    store.float2ByteImg(floats, bytes);
    ASSERT_EQ(bytes.GetBitCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(px8(bytes, i, 0), expected[i]) << values[i];
}

TEST(CContoursImageMapsTest, LevelMapsClassByDistanceFromTheMean) {
    CContours store;
    // Real values -40 .. 40 around a mean of 100, one per column.
    const int w = 81;
    CImage real = floatImage(w, 2, [](int x, int) { return 100.0f + (x - 40); });
    CImage average = floatImage(w, 2, [](int, int) { return 100.0f; });
    CImage gradient(w, 2, 16);
    for (int x = 0; x < w; ++x)
        setPx16(gradient, x, 1, static_cast<uint16_t>(x));
    CImage low(w, 2, 8), high(w, 2, 8), byGrad(w, 2, 8);
    store.CreateLowLevelsMap(real, average, low, 20.0f, 0.0f, -20.0f);
    store.CreateHighLowLevelsMap(real, average, high, 20.0f, 0.0f, -20.0f);
    store.CreateLowLevelsMap_ByGrad(real, average, gradient, byGrad, 5.0f);
    for (int x = 0; x < w; ++x) {
        const float d = static_cast<float>(x - 40);
        const int wantLow = d < -20 ? 64 : d < 0 ? 128 : d < 20 ? 192 : 255;
        const int wantHigh = d > 20 ? 192 : d > 0 ? 128 : d > -20 ? 64 : 0;
        EXPECT_EQ(px8(low, x, 0), wantLow) << x;
        EXPECT_EQ(px8(high, x, 0), wantHigh) << x;
        EXPECT_EQ(px8(byGrad, x, 0), d < 5.0f ? 10 : 240) << x;
        EXPECT_EQ(px8(byGrad, x, 1), d < 5.0f - (x >> 1) ? 10 : 240) << x;
    }

    // A flat image with every threshold below zero lies above all three levels.
    CImage flat = floatImage(9, 9, [](int, int) { return 77.0f; });
    CImage map(9, 9, 8);
    store.CreateLowLevelsMap(flat, flat, map, -1.0f, -2.0f, -3.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(px8(map, x, y), 255);
}

TEST(CContoursImageMapsTest, LevelMapsRefuseImagesSmallerThanTheMap) {
    CContours store;
    CImage real = floatImage(4, 4, [](int, int) { return 0.0f; });
    CImage map = constant(8, 8, 7);
    store.CreateLowLevelsMap(real, real, map, 1, 2, 3);
    store.CreateHighLowLevelsMap(real, real, map, 1, 2, 3);
    EXPECT_EQ(px8(map, 7, 7), 7);
    CImage grey = constant(8, 8, 0);
    store.CreateLowLevelsMap(grey, grey, map, 1, 2, 3); // 8-bit images are not float images
    EXPECT_EQ(px8(map, 0, 0), 7);
}

TEST(CContoursImageMapsTest, EdgePixelIsTheBorderOfTheRaisedRegion) {
    CContours store;
    // b - a along a row: 0 0 5 5 5 0, margin 3: the region is indices 2..4, its border 2 and 4.
    float a[18] = {}, b[18] = {};
    const float rowB[6] = {0, 0, 5, 5, 5, 0};
    for (int i = 0; i < 6; ++i)
        for (int r = 0; r < 3; ++r)
            b[r * 6 + i] = rowB[i];
    EXPECT_FALSE(store.IsEdgePix(a, b, 6, 6 + 1, 3.0f));
    EXPECT_TRUE(store.IsEdgePix(a, b, 6, 6 + 2, 3.0f));
    // Index 3 has the region left and right but region-free rows only if above or below differ.
    EXPECT_FALSE(store.IsEdgePix(a, b, 6, 6 + 3, 3.0f));
    b[3] = 0;
    EXPECT_TRUE(store.IsEdgePix(a, b, 6, 6 + 3, 3.0f));
    EXPECT_TRUE(store.IsEdgePix(a, b, 6, 6 + 4, 3.0f));
}

TEST(CContoursImageMapsTest, EdgeMapMarksRegionBordersWithTheirGradient) {
    CContours store;
    const int w = 24, h = 20;
    // A bright square of three brightness steps on a flat mean: 10 above in the outer ring, 20 above
    // one pixel further in, 30 above at the centre.
    auto value = [](int x, int y) {
        const int d = std::max(std::abs(x - 12), std::abs(y - 10));
        return d > 6 ? 50.0f : d > 4 ? 60.0f : d > 2 ? 70.0f : 80.0f;
    };
    CImage real = floatImage(w, h, value);
    CImage average = floatImage(w, h, [](int, int) { return 50.0f; });
    CImage map = constant(w, h, 3), magnitude(w, h, 16), direction = constant(w, h, 200);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPx16(magnitude, x, y, 7);
    store.CreateEdgesMap(real, average, map, magnitude, direction, 5.0f, 15.0f, 25.0f);

    g_Grad.InitGradTables(CGrad::kKey3x3, 16);
    auto raised = [&](int x, int y, float m) { return value(x, y) >= 50.0f + m; };
    const float margins[3] = {5.0f, 15.0f, 25.0f};
    int seen = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const bool inside = x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3;
            int bits = 0;
            if (inside)
                for (int k = 0; k < 3; ++k)
                    if (raised(x, y, margins[k]) &&
                        (!raised(x + 1, y, margins[k]) || !raised(x - 1, y, margins[k]) ||
                         !raised(x, y + 1, margins[k]) || !raised(x, y - 1, margins[k])))
                        bits |= 1 << k;
            if (!inside) {
                EXPECT_EQ(px8(map, x, y), 3);
                EXPECT_EQ(px16(magnitude, x, y), 7);
                continue;
            }
            if (!bits) {
                EXPECT_EQ(px8(map, x, y), 16);
                EXPECT_EQ(px16(magnitude, x, y), 7);
                EXPECT_EQ(px8(direction, x, y), 200);
                continue;
            }
            EXPECT_EQ(px8(map, x, y), bits);
            seen |= bits;
            const float gx = value(x + 1, y) - value(x - 1, y), gy = value(x, y + 1) - value(x, y - 1);
            const int cx = std::clamp(static_cast<int>(std::lround(gx * 4 + 256)), 0, 511);
            const int cy = std::clamp(static_cast<int>(std::lround(gy * 4 + 256)), 0, 511);
            const int g = g_Grad.m_pMagTable[cy * 512 + cx];
            EXPECT_EQ(px16(magnitude, x, y), g);
            EXPECT_EQ(px8(direction, x, y), g >= 10 ? g_Grad.m_pDirTable[cy * 512 + cx] : 200);
        }
    EXPECT_EQ(seen, 7); // every margin found a border
}

TEST(CContoursImageMapsTest, InkDepthProfileIsPooledPerBin) {
    CContours store;
    // Columns 0..31 (two bins) lie 6 below their mean, columns 32..47 (the third bin) 12 below, the
    // last 5 columns (no bin of their own) 30 below; rows outside 10 .. h - 11 are far darker and must
    // not count.
    const int w = 53, h = 30;
    CImage average = floatImage(w, h, [](int, int) { return 100.0f; });
    CImage real = floatImage(w, h, [](int x, int y) {
        if (y < 10 || y > h - 11)
            return 0.0f;
        return x < 32 ? 94.0f : x < 48 ? 88.0f : 70.0f;
    });
    std::vector<float> profile(w, -1.0f);
    store.Av2Real_Dif_Map(real, average, profile.data(), 0);
    // Radius 0 pools nothing: bins 0 and 1 give 6, bin 2 gives 12, and the tail repeats bin 2. After the
    // 15-column moving average the first columns still read 6 and the last ones 12.
    EXPECT_NEAR(profile[0], 6.0f, 1e-4f);
    EXPECT_NEAR(profile[w - 1], 12.0f, 1e-4f);
    std::vector<float> pooled(w, -1.0f);
    store.Av2Real_Dif_Map(real, average, pooled.data(), 4);
    // Radius 4 pools all three bins: (32 x 6 + 16 x 12) / 48 = 8 everywhere.
    for (int x = 0; x < w; ++x)
        EXPECT_NEAR(pooled[x], 8.0f, 1e-4f) << x;

    CImage narrow = floatImage(15, 30, [](int, int) { return 1.0f; });
    CImage narrowAv = floatImage(15, 30, [](int, int) { return 9.0f; });
    std::vector<float> none(15, -1.0f);
    store.Av2Real_Dif_Map(narrow, narrowAv, none.data(), 4);
    for (float v : none)
        EXPECT_EQ(v, 0.0f);
}
