// Grey levels and page type of the table finder: the peaks of a block histogram, empty blocks filled
// from their ring, two-level, sparse and dense pages, the 249 clamp, oversized pages, and the page
// preparation export.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"
#include "support/TraceLog.h"

#include "QuindleDocuments.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using table_segments::finder;
using table_segments::paper;

// Vertical stripes of 8 pixels alternating between the two values.
CImage stripes(int width, int height, int a, int b) {
    CImage img(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>((x / 8) % 2 ? b : a);
    return img;
}

TEST(Quindle_TablesLevelsTest, HistogramPeaksOfInkAndPaper) {
    UINT32 hist[64] = {};
    hist[5] = 1000;
    hist[60] = 10000;
    int bp = 0, be = 0, wp = 0, ws = 0;
    Quindle_Tables::FindHistogramPeaks(hist, &bp, &be, &wp, &ws);
    // The black end is the first bin past the peak where the running sum passes 6 %; the white start
    // the first bin below peak - 3 where it passes 70 %.
    EXPECT_EQ(bp, 20);
    EXPECT_EQ(be, 24);
    EXPECT_EQ(wp, 240);
    EXPECT_EQ(ws, 224);

    UINT32 paperOnly[64] = {};
    paperOnly[62] = 65536;
    Quindle_Tables::FindHistogramPeaks(paperOnly, &bp, &be, &wp, &ws);
    EXPECT_EQ(bp, -1);
    EXPECT_EQ(be, -1);
    EXPECT_EQ(wp, 248);

    UINT32 empty[64] = {};
    Quindle_Tables::FindHistogramPeaks(empty, &bp, &be, &wp, &ws);
    EXPECT_EQ(bp, -1);
    EXPECT_EQ(wp, -1);
    EXPECT_EQ(ws, -1);
}

TEST(Quindle_TablesLevelsTest, EmptyBlocksTakeTheNearestRingHoldingValues) {
    int v[Quindle_Tables::kBlocks];
    std::fill(std::begin(v), std::end(v), -1);
    const int row = Quindle_Tables::kBlocksPerRow;
    // 7 x 1 page: values two blocks away from block 3 only.
    v[1] = 40;
    v[5] = 80;
    Quindle_Tables::FillEmptyBlocks(v, 7, 1);
    // Block 0 has 40 beside it; block 2 too; block 3 sees blocks 2 (filled, 40) and 4 (filled from 5).
    EXPECT_EQ(v[0], 40);
    EXPECT_EQ(v[2], 40);
    EXPECT_EQ(v[3], 40); // block 4 is still empty when block 3 is visited
    EXPECT_EQ(v[4], (40 + 80) / 2);
    EXPECT_EQ(v[6], 80);
    // Nothing outside the page is read or written.
    EXPECT_EQ(v[7], -1);
    EXPECT_EQ(v[row], -1);

    std::fill(std::begin(v), std::end(v), -1);
    Quindle_Tables::FillEmptyBlocks(v, 3, 3);
    EXPECT_EQ(v[0], -1); // no value anywhere: stays negative
}

TEST(Quindle_TablesLevelsTest, PageTypeFromPopulatedBins) {
    struct Case {
        const char* name;
        int kind; // 0 two levels, 1 narrow range, 2 sparse wide range, 3 dense noise
        bool scanned, twoLevel;
    };
    const Case cases[] = {
        {"0 and 249", 0, true, true},
        {"range of 40 bins or less", 1, true, false},
        {"three levels across the range", 2, false, false},
        {"dense noise", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img;
        if (c.kind == 0) {
            img = stripes(512, 512, 0, 249);
        } else if (c.kind == 1) {
            img = stripes(512, 512, 150, 249);
        } else if (c.kind == 2) {
            img = stripes(512, 512, 0, 249);
            for (int y = 0; y < 512; y += 2)
                for (int x = 4; x < 512; x += 16)
                    *img.GetPtrXY(x, y) = 100, *img.GetPtrXY(x + 1, y) = 100, *img.GetPtrXY(x + 2, y) = 100;
        } else {
            img = CImage(512, 512, 8);
            std::mt19937 rng(7);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x)
                    *img.GetPtrXY(x, y) = static_cast<BYTE>(rng() % 250);
        }
        auto t = finder(512, 512);
        TraceLog log;
        EXPECT_EQ(t->FindLowHighThresholds(img, true), c.scanned);
        EXPECT_EQ(t->m_bScannedImage, c.scanned ? 1 : 0);
        EXPECT_EQ(t->m_bTwoLevelImage, c.twoLevel ? 1 : 0);
        EXPECT_TRUE(log.has("New Scanned Image = "));
        // Without detection the flags stay.
        t->m_bScannedImage = 0;
        EXPECT_FALSE(t->FindLowHighThresholds(img, false));
    }
}

TEST(Quindle_TablesLevelsTest, LevelsOfInkOnPaper) {
    // Text-like ink (grey 20) over a fifth of every block on paper of 240.
    CImage img = paper(768, 512, 240);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 768; ++x)
            if ((x % 20) < 4)
                *img.GetPtrXY(x, y) = 20;
    *img.GetPtrXY(3, 3) = 255;
    auto t = finder(768, 512);
    t->FindLowHighThresholds(img, true);
    EXPECT_EQ(*img.GetPtrXY(3, 3), 249);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(t->m_BlackPeak[b], 20);
        EXPECT_EQ(t->m_WhitePeak[b], 240);
        EXPECT_GT(t->m_BlackEnd[b], 20);
        EXPECT_LT(t->m_WhiteStart[b], 240);
        EXPECT_EQ(t->m_MidThreshold[b], (t->m_WhiteStart[b] + t->m_BlackEnd[b]) / 2);
    }
    // Blocks off the page hold no value.
    EXPECT_EQ(t->m_BlackPeak[3], -1);
    EXPECT_EQ(t->m_nBlackLevel, t->m_BlackEnd[0]);
    EXPECT_EQ(t->m_nWhiteLevel, t->m_WhiteStart[0]);
    EXPECT_EQ(t->m_nMidLevel, (t->m_WhiteStart[0] + t->m_BlackEnd[0]) / 2);
    EXPECT_EQ(t->m_nNormalGrad, (t->m_WhiteStart[0] - 20) * 65 / 100);
}

TEST(Quindle_TablesLevelsTest, PaperBlockTakesBlackValuesFromItsRing) {
    // Five blocks in a row: ink in the outer two, paper in the middle three. The smoothing carries the
    // ink into blocks 1 and 3, never into block 2.
    CImage img = paper(1280, 256, 240);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 1280; ++x)
            if ((x < 256 || x >= 1024) && (x % 8) < 3)
                *img.GetPtrXY(x, y) = 30;
    auto t = finder(1280, 256);
    t->FindLowHighThresholds(img, true);
    ASSERT_GE(t->m_BlackPeak[1], 0);
    ASSERT_GE(t->m_BlackPeak[3], 0);
    EXPECT_EQ(t->m_BlackPeak[2], (t->m_BlackPeak[1] + t->m_BlackPeak[3]) / 2);
    EXPECT_EQ(t->m_BlackEnd[2], (t->m_BlackEnd[1] + t->m_BlackEnd[3]) / 2);
    EXPECT_EQ(t->m_WhitePeak[2], 240);
}

TEST(Quindle_TablesLevelsTest, OversizedAndWrongDepthPagesAreNotMeasured) {
    auto t = finder(100, 100);
    t->m_nBlackLevel = 77;
    t->m_bScannedImage = 1;
    CImage wide(8200, 16, 8);
    wide.Set(255);
    EXPECT_TRUE(t->FindLowHighThresholds(wide, true));
    EXPECT_EQ(t->m_nBlackLevel, 77);
    EXPECT_EQ(*wide.GetPtrXY(0, 0), 255);
    CImage colour(64, 64, 24);
    EXPECT_TRUE(t->FindLowHighThresholds(colour, true));
    CImage none;
    EXPECT_TRUE(t->FindLowHighThresholds(none, true));
    EXPECT_EQ(t->m_nBlackLevel, 77);
}

TEST(Quindle_TablesLevelsTest, ClampAndWeakSpots) {
    auto t = finder(4, 1);
    t->m_nMidLevel = 128;
    t->m_nBlackLevel = 40;
    CImage img(4, 1, 8);
    const BYTE in[4] = {20, 40, 128, 129};
    for (int x = 0; x < 4; ++x)
        *img.GetPtrXY(x, 0) = in[x];
    t->ClampGrayLevels(img);
    EXPECT_EQ(*img.GetPtrXY(0, 0), 10);
    EXPECT_EQ(*img.GetPtrXY(1, 0), 40);
    EXPECT_EQ(*img.GetPtrXY(2, 0), 128);
    EXPECT_EQ(*img.GetPtrXY(3, 0), 249);
}

TEST(Quindle_TablesLevelsTest, PagePreparationExport) {
    struct Case {
        const char* name;
        int width;
        int expectW, expectH;
    };
    const Case cases[] = {{"1700 px two-level page is enlarged", 1700, 2550, 4200},
                          {"2200 px two-level page is kept", 2200, 2200, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = stripes(c.width, 600, 0, 249);
        TraceLog log;
        fnOCR_TablesCol2Gray(img);
        EXPECT_EQ(img.GetWidth(), c.expectW);
        EXPECT_EQ(img.GetHeight(), c.expectH);
        EXPECT_EQ(img.GetBitCount(), 8);
        bool scanned = false, twoLevel = false;
        fnOCR_GetTableImgType(scanned, twoLevel);
        EXPECT_TRUE(scanned);
        EXPECT_TRUE(twoLevel);
        EXPECT_TRUE(log.has("Tables Color 2 Gray Time = "));
    }

    // A sparse three-level colour page: made grey, then clamped; 255 ends as 249.
    CImage colour(512, 512, 24);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            const BYTE v = (x / 8) % 2 ? 255 : 0;
            p[0] = p[1] = p[2] = ((x % 16) == 4 && y % 2 == 0) ? 100 : v;
        }
    fnOCR_TablesCol2Gray(colour);
    ASSERT_EQ(colour.GetBitCount(), 8);
    bool scanned = true, twoLevel = true;
    fnOCR_GetTableImgType(scanned, twoLevel);
    EXPECT_FALSE(scanned);
    EXPECT_FALSE(twoLevel);
    EXPECT_EQ(*colour.GetPtrXY(8, 0), 249);
    EXPECT_EQ(*colour.GetPtrXY(0, 0), 10);

    // A page wider than 8192 pixels is made grey and nothing else.
    GlobalTables().m_nBlackLevel = 55;
    CImage wide(8200, 8, 24);
    fnOCR_TablesCol2Gray(wide);
    EXPECT_EQ(wide.GetBitCount(), 8);
    EXPECT_EQ(GlobalTables().m_nBlackLevel, 55);
}

} // namespace
