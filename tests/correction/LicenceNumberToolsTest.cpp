// Image tools and shape tests of the licence-number fixers on drawn fields: the densest row band, the gap
// and empty-column tests, white bands at the image border, the dash cut, the dash bar and the three/eight
// row test.
#include "correction/LicenceNumberTools.h"

#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace glyph_bitmaps;

namespace {

CImage blank(int w, int h) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

void fill(CImage& img, int x0, int x1, int y0, int y1, BYTE v = 0) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = v;
}

bool sameImage(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

} // namespace

TEST(LicenceNumberToolsTest, KeepDensestRowBandClearsStrayRows) {
    // Blank paper: row 0 counts as the densest, and painting white changes nothing.
    CImage paper = blank(30, 40);
    const CImage before = paper;
    KeepDensestRowBand(paper, 0, 15, 30, 35);
    EXPECT_TRUE(sameImage(paper, before));

    // A band at rows 20..22 stays; specks 10 or more rows away go, and ink right of the columns stays.
    CImage img = blank(30, 40);
    fill(img, 2, 20, 20, 22);
    fill(img, 4, 5, 8, 8);
    fill(img, 6, 7, 31, 31);
    fill(img, 8, 9, 13, 13); // 8 rows from the densest row 21: kept
    fill(img, 25, 26, 8, 8); // outside the columns
    KeepDensestRowBand(img, 0, 5, 22, 35);
    EXPECT_EQ(*img.GetPtrXY(4, 8), 255);
    EXPECT_EQ(*img.GetPtrXY(6, 31), 255);
    EXPECT_EQ(*img.GetPtrXY(8, 13), 0);
    EXPECT_EQ(*img.GetPtrXY(10, 21), 0);
    EXPECT_EQ(*img.GetPtrXY(25, 8), 0);
}

TEST(LicenceNumberToolsTest, HistogramGapTests) {
    const int hist[] = {0, 5, 0, 0, 0, 9, 0, 0, 0, 1};
    EXPECT_TRUE(bGapHoldsInk(hist, 10, 6, 2, 8)); // from > to
    // hist[1..5] = 14 against ((5 - 1) x 20) / 8 = 10, and hist[6..9] = 1 against (3 x 20) / 8 = 7.
    EXPECT_TRUE(bGapHoldsInk(hist, 10, 1, 5, 20));
    EXPECT_FALSE(bGapHoldsInk(hist, 10, 6, 9, 20));
    // Zeros strictly between 0 and 9: six of them.
    EXPECT_FALSE(bFewEmptyColumnsBetween(hist, 10, 0, 9, 6));
    EXPECT_TRUE(bFewEmptyColumnsBetween(hist, 10, 0, 9, 7));
    EXPECT_TRUE(bFewEmptyColumnsBetween(hist, 10, 4, 5, 1)); // empty range
    // Ranges reaching past the histogram read nothing there.
    EXPECT_TRUE(bFewEmptyColumnsBetween(hist, 10, 5, 400, 4));
    int from = 10, to = 5;
    TrimHistogramEnds(hist, 10, 4, from, to);
    EXPECT_EQ(from, 10);
    EXPECT_EQ(to, 5);
    from = 0, to = 9;
    TrimHistogramEnds(hist, 10, 4, from, to);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 5);
}

TEST(LicenceNumberToolsTest, WhiteBandsAreClippedToTheImage) {
    CImage img(12, 6, 8);
    img.Set(0);
    WhitenColumnBand(img, 1, 5);  // columns -1 .. 3
    WhitenColumnBand(img, 11, 5); // columns 9 .. 13
    WhitenColumnBand(img, -20, 3);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(*img.GetPtrXY(x, 3), (x <= 3 || x >= 9) ? 255 : 0) << x;
}

TEST(LicenceNumberToolsTest, DashCutColumnEndsWhereTheDashDoes) {
    // A dash (rows 9..10, columns 0..11) joined to a digit block (columns 15..29) by nothing but the box.
    CImage img = blank(40, 30);
    fill(img, 0, 11, 9, 10);
    fill(img, 15, 29, 0, 19);
    const OCR_RES joined = record('4', 0, 0, 29, 19);
    int cut = 99;
    FindDashCutColumn(img, joined, cut, 1);
    EXPECT_EQ(cut, 12); // the first digit column, 15, less 3

    // The digit then the dash: the right third is the dash; scanning from the right the digit's last
    // column is the first to leave the dash's extent.
    CImage mirrored = blank(40, 30);
    fill(mirrored, 0, 14, 0, 19);
    fill(mirrored, 18, 29, 9, 10);
    cut = 99;
    FindDashCutColumn(mirrored, joined, cut, 2);
    EXPECT_EQ(cut, 17);

    // The third a mode uses holds no inked column: the cut stays as given.
    CImage rightOnly = blank(40, 30);
    fill(rightOnly, 20, 29, 0, 19);
    cut = 7;
    FindDashCutColumn(rightOnly, joined, cut, 1);
    EXPECT_EQ(cut, 7);
    FindDashCutColumn(rightOnly, joined, cut, 3);
    EXPECT_EQ(cut, 0);
}

TEST(LicenceNumberToolsTest, DashBarNeedsInkWiderThanHalfTheBox) {
    for (const auto& [x1, expected] : {std::pair{17, int('-')}, std::pair{9, 0}}) {
        SCOPED_TRACE(x1);
        CImage img = blank(30, 30);
        fill(img, 2, x1, 11, 13);
        EXPECT_EQ(ClassifyDashBar(img, record(' ', 2, 2, 21, 25)), expected);
    }
}

TEST(LicenceNumberToolsTest, ThreeIsEightByItsLowerRow) {
    // The walked row is ((2 + 21) / 2 + 21) / 2 = 16.
    CImage img = blank(30, 30);
    const OCR_RES box = record('3', 4, 2, 13, 21);
    fill(img, 4, 13, 2, 4); // ink only at the top
    EXPECT_FALSE(bThreeIsEight(img, box));
    fill(img, 4, 5, 15, 17);
    fill(img, 12, 13, 15, 17);
    EXPECT_TRUE(bThreeIsEight(img, box)); // two runs
    CImage oneSide = blank(30, 30);
    fill(oneSide, 11, 13, 15, 17);
    EXPECT_FALSE(bThreeIsEight(oneSide, box)); // one run, 3 of 10 columns
}
