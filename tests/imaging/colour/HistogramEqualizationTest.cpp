// Histogram equalisation: global, windowed and banded, with bad input.
#include "QuindleColour.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Images with known histograms go through the equalisation functions, which work in place, and
// single pixels are compared with hand-worked results. In the global and banded tests a level maps
// to 255 times the share of pixels at or below it, rounded. Rejected input is compared bit for bit
// with a copy taken before the calls.
CImage grey(int w, int h, BYTE v) {
    CImage img(w, h, 8);
    img.Set(v);
    return img;
}

} // namespace

TEST(HistogramEqualizationTest, TwoLevelImageBecomes128And255) {
    CImage img = grey(10, 10, 10);
    // Half of the 100 pixels become 200, so level 10 has a share of 50/100 and 127.5 rounds up to
    // 128.
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            *img.GetPtrXY(x, y) = 200;
    fnQuindle_HistogramEqualization(img);
    EXPECT_EQ(*img.GetPtrXY(0, 0), 128);
    EXPECT_EQ(*img.GetPtrXY(9, 9), 255);
}

TEST(HistogramEqualizationTest, LargeUniformImageDoesNotWrap) {
    CImage img = grey(300, 300, 77); // 90,000 pixels of one value
    fnQuindle_HistogramEqualization(img);
    // A 16-bit bin would wrap from 90,000 to 24,464, short of the full count that yields 255.
    EXPECT_EQ(*img.GetPtrXY(150, 150), 255);
    EXPECT_EQ(*img.GetPtrXY(0, 299), 255);
}

TEST(HistogramEqualizationTest, ColourBandsAreEqualisedApart) {
    CImage img(4, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            p[0] = 5, p[1] = x < 2 ? 10 : 20, p[2] = 99;
        }
    fnQuindle_HistogramEqualization(img);
    // Pooling the 24 bytes of all bands would give level 5 a share of 8/24, hence 85; counted by
    // itself, a band of one value maps to 255.
    EXPECT_EQ(img.GetPtrXY(0, 0)[0], 255);
    EXPECT_EQ(img.GetPtrXY(0, 0)[1], 128);
    EXPECT_EQ(img.GetPtrXY(3, 0)[1], 255);
    EXPECT_EQ(img.GetPtrXY(0, 0)[2], 255);
}

TEST(HistogramEqualizationTest, BadInputLeavesImagesUnchanged) {
    CImage bw(16, 16, 1);
    const CImage bwCopy(bw);
    fnQuindle_HistogramEqualization(bw);
    fnQuindle_HistogramEqualizationLocal(bw, 2);
    fnQuindle_HistogramEqualizationRow(bw, 2);
    EXPECT_EQ(0, std::memcmp(bw.GetBits(), bwCopy.GetBits(), bw.GetSize()));

    CImage empty;
    fnQuindle_HistogramEqualization(empty);
    fnQuindle_HistogramEqualizationLocal(empty, 1);
    fnQuindle_HistogramEqualizationRow(empty, 1);

    CImage img = grey(8, 8, 40);
    *img.GetPtrXY(3, 3) = 200;
    const CImage copy(img);
    fnQuindle_HistogramEqualizationLocal(img, 0);
    fnQuindle_HistogramEqualizationRow(img, 5); // more than half the height
    EXPECT_EQ(0, std::memcmp(img.GetBits(), copy.GetBits(), img.GetSize()));
}

TEST(HistogramEqualizationTest, LocalKeepsLastRowAndColumn) {
    CImage img(9, 9, 8);
    // Each pixel gets its own level, 0 to 88, so no window holds ties.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(10 * x + y);
    const CImage copy(img);
    fnQuindle_HistogramEqualizationLocal(img, 2);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(*img.GetPtrXY(8, i), *copy.GetPtrXY(8, i));
        EXPECT_EQ(*img.GetPtrXY(i, 8), *copy.GetPtrXY(i, 8));
    }
    // The darkest pixel of its window maps to 0.
    EXPECT_EQ(*img.GetPtrXY(0, 0), 0);
}

TEST(HistogramEqualizationTest, RowBandsMapEveryRowButTheCentreGap) {
    CImage img = grey(6, 8, 50);
    // The split runs by columns, so any band of rows holds both levels equally, wherever it starts
    // or ends.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 8; ++y)
            *img.GetPtrXY(x, y) = 150;
    fnQuindle_HistogramEqualizationRow(img, 2);
    // Every band holds half 50 and half 150: 50 -> 128, 150 -> 255.
    EXPECT_EQ(*img.GetPtrXY(5, 0), 128);
    EXPECT_EQ(*img.GetPtrXY(0, 0), 255);
    EXPECT_EQ(*img.GetPtrXY(5, 1), 50); // row n/2 is mapped by no band
    EXPECT_EQ(*img.GetPtrXY(5, 4), 128);
    EXPECT_EQ(*img.GetPtrXY(0, 7), 255);
}
