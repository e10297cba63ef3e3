// Reductions of a 7 x 7 source (which blocks feed which pixels, what stays unwritten), the five-pixel
// shapes of the third reduction and the minimum filter, the band merge's threshold and the chain of the
// orientation image.
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

// Byte b of pixel (x, y) of an 8- or 24-bit image.
int byteAt(const CImage& img, int x, int y, int b) {
    return img.GetPtrXY(x, y)[b];
}

} // namespace

TEST(ReductionsTest, HalvingOfASevenBySevenSource) {
    struct Case {
        const char* name;
        int bits;
        bool mean;
    };
    const Case cases[] = {
        {"minimum, 24-bit", 24, false}, {"mean, 24-bit", 24, true}, {"mean, 8-bit", 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = noise(7, 7, c.bits, 7u + c.bits), dst = constant(2, 2, 77);
        if (c.mean)
            ReduceAv2(src, dst);
        else
            ReduceMin2(src, dst);
        ASSERT_EQ(dst.GetWidth(), 4);
        ASSERT_EQ(dst.GetHeight(), 4);
        ASSERT_EQ(dst.GetBitCount(), c.bits);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                for (int b = 0; b < c.bits / 8; ++b) {
                    int want = 0; // the last row and column are fed by no complete block
                    if (i < 3 && j < 3) {
                        const int p = byteAt(src, 2 * i, 2 * j, b), q = byteAt(src, 2 * i + 1, 2 * j, b);
                        const int r = byteAt(src, 2 * i, 2 * j + 1, b),
                                  s = byteAt(src, 2 * i + 1, 2 * j + 1, b);
                        want = c.mean ? (p + q + r + s) / 4 : std::min({p, q, r, s});
                    }
                    ASSERT_EQ(byteAt(dst, i, j, b), want) << i << "," << j << " byte " << b;
                }
    }
}

TEST(ReductionsTest, HalvingOfDepthsItDoesNotFill) {
    struct Case {
        const char* name;
        int bits;
        bool mean;
    };
    const Case cases[] = {
        {"minimum of 8-bit", 8, false}, {"minimum of 1-bit", 1, false}, {"mean of 16-bit", 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = noise(7, 5, c.bits, 3u), dst = constant(2, 2, 77);
        if (c.mean)
            ReduceAv2(src, dst);
        else
            ReduceMin2(src, dst);
        ASSERT_EQ(dst.GetWidth(), 4);
        ASSERT_EQ(dst.GetHeight(), 3);
        ASSERT_EQ(dst.GetBitCount(), c.bits);
        EXPECT_TRUE(std::all_of(dst.GetBits(), dst.GetBits() + dst.GetSize(), [](BYTE v) { return v == 0; }));
    }
    CImage empty, dst = constant(2, 2, 77);
    const CImage before(dst);
    ReduceAv2(empty, dst);
    ReduceMin2(empty, dst);
    EXPECT_TRUE(samePixels(dst, before));
    // In place.
    CImage img = constant(6, 6, 90);
    ReduceAv2(img, img);
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(px8(img, 2, 2), 90);
}

TEST(ReductionsTest, ThirdOfASevenBySevenSourceTakesFivePixelsPerBlock) {
    CImage src = constant(7, 7, 200);
    px8(src, 0, 1) = 0; // left pixel of block (0, 0)'s middle row: no part
    px8(src, 4, 0) = 0; // top row of block (1, 0): no part
    px8(src, 5, 5) = 3; // bottom right of block (1, 1)
    px8(src, 3, 5) = 7; // bottom left of block (1, 1)
    px8(src, 6, 6) = 0; // row 6 and column 6 feed no written pixel
    CImage dst;
    ReduceMin3(src, dst);
    ASSERT_EQ(dst.GetWidth(), 3);
    ASSERT_EQ(dst.GetHeight(), 3);
    const int want[3][3] = {{200, 200, 0}, {200, 3, 0}, {0, 0, 0}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(px8(dst, i, j), want[j][i]) << i << "," << j;

    CImage colour(7, 7, 24), before = constant(2, 2, 77), target(before);
    ReduceMin3(colour, target);
    EXPECT_TRUE(samePixels(target, before));
    // Sources under three pixels across have no block.
    CImage thin = constant(2, 7, 5);
    ReduceMin3(thin, target);
    EXPECT_EQ(target.GetWidth(), 1);
    EXPECT_EQ(px8(target, 0, 0), 0);
}

TEST(ReductionsTest, BandMergeKeepsABrightBandStandingMoreThanTenAboveTheMean) {
    struct Case {
        int a, b, c, want;
    };
    const Case cases[] = {{100, 100, 115, 100}, {100, 100, 116, 116}, {50, 60, 70, 50},     {0, 0, 255, 255},
                          {40, 40, 40, 40},     {255, 0, 0, 255},     {120, 131, 109, 131}, {0, 0, 31, 31},
                          {120, 130, 110, 110}, {0, 0, 16, 16}};
    CImage bands[3] = {CImage(10, 1, 8), CImage(10, 1, 8), CImage(10, 1, 8)};
    for (int i = 0; i < 10; ++i) {
        px8(bands[0], i, 0) = static_cast<BYTE>(cases[i].a);
        px8(bands[1], i, 0) = static_cast<BYTE>(cases[i].b);
        px8(bands[2], i, 0) = static_cast<BYTE>(cases[i].c);
    }
    CImage dst;
    ReduceMinBand(bands, dst);
    ASSERT_EQ(dst.GetWidth(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(px8(dst, i, 0), cases[i].want) << cases[i].a << " " << cases[i].b << " " << cases[i].c;

    CImage mismatched[3] = {CImage(10, 1, 8), CImage(9, 1, 8), CImage(10, 1, 8)}, target = constant(2, 2, 77);
    const CImage before(target);
    ReduceMinBand(mismatched, target);
    ReduceMinBand(nullptr, target);
    EXPECT_TRUE(samePixels(target, before));
}

TEST(ReductionsTest, MinimumFilterOverItselfItsRightNeighbourAndTheThreePixelsBelow) {
    CImage src = constant(6, 6, 200);
    px8(src, 2, 2) = 10;
    px8(src, 0, 4) = 20; // on the border: kept, and seen by (1, 3) as its lower-left pixel
    CImage dst;
    Min3Filter(src, dst);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            int want = px8(src, x, y);
            const bool inner = x >= 1 && y >= 1 && x <= 4 && y <= 4;
            if (inner) {
                want = std::min({px8(src, x, y), px8(src, x + 1, y), px8(src, x - 1, y + 1),
                                 px8(src, x, y + 1), px8(src, x + 1, y + 1)});
            }
            EXPECT_EQ(px8(dst, x, y), want) << x << "," << y;
        }
    // The dark pixel spreads up and to the left only: (2, 2) darkens (1, 1), (2, 1), (3, 1), (1, 2).
    EXPECT_EQ(px8(dst, 1, 1), 10);
    EXPECT_EQ(px8(dst, 3, 1), 10);
    EXPECT_EQ(px8(dst, 3, 2), 200);
    EXPECT_EQ(px8(dst, 2, 3), 200);
    EXPECT_EQ(px8(dst, 1, 3), 20);
}

TEST(ReductionsTest, OrientationImageOfAColourCard) {
    // Light grey card with a dark square and a saturated blue patch.
    CImage src(30, 21, 24);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 30; ++x) {
            BYTE* p = src.GetPtrXY(x, y);
            const bool dark = x >= 6 && x < 12 && y >= 6 && y < 12;
            const bool blue = x >= 18 && x < 27 && y >= 3 && y < 15;
            p[0] = dark ? 20 : blue ? 240 : 180;
            p[1] = dark ? 20 : blue ? 60 : 180;
            p[2] = dark ? 20 : blue ? 60 : 180;
        }
    CImage dst = constant(3, 3, 1);
    SplitAndReduceMin3(src, dst);
    ASSERT_EQ(dst.GetBitCount(), 8);
    ASSERT_EQ(dst.GetWidth(), 10);
    ASSERT_EQ(dst.GetHeight(), 7);
    EXPECT_EQ(px8(dst, 3, 3), 20);  // the dark square
    EXPECT_EQ(px8(dst, 7, 2), 240); // the blue patch keeps its standing-out band
    EXPECT_EQ(px8(dst, 8, 5), 180); // plain card
    // The chain of its exported steps.
    CImage r, g, b, reduced[3], merged, chained;
    Split_Image_RGB(src, r, g, b);
    ReduceMin3(r, reduced[0]);
    ReduceMin3(g, reduced[1]);
    ReduceMin3(b, reduced[2]);
    ReduceMinBand(reduced, merged);
    Min3Filter(merged, chained);
    EXPECT_TRUE(samePixels(dst, chained));

    CImage grey = constant(9, 9, 100), target = constant(2, 2, 77);
    const CImage before(target);
    SplitAndReduceMin3(grey, target);
    EXPECT_TRUE(samePixels(target, before));
}
