// Whole-image detection of the linear reader: its size guard (and the crop detection's), the rectangle rules
// over hand-made candidates, the edge peaks and the chaining caps, and symbols drawn by libzint pasted into a
// card.
#include "CBarCode1D.h"

#include "../contours/TraceCapture.h"
#include "support/BarcodeScenes.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <vector>

namespace {

using namespace zint_symbols;

// Share of rectangle a that b covers.
double covered(const RECT& a, const RECT& b) {
    const long w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (w <= 0 || h <= 0)
        return 0;
    return double(w * h) / double((a.right - a.left + 1) * (a.bottom - a.top + 1));
}

// Draws the paste margins of a symbol: light modules around it, as on a printed card.
CImage code128(int modulePx) {
    Drawing d;
    d.modulePx = float(modulePx);
    d.barHeightPx = 70;
    d.quietModules = 10;
    d.marginPx = 6;
    return drawSymbol({BARCODE_CODE128, "RP-0042-QUINDLE"}, d);
}

CImage pdf417(int columns, int modulePx, const char* data = "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890") {
    MatrixDrawing d;
    d.modulePx = modulePx;
    d.rowHeightPx = 3 * modulePx;
    Symbol s{BARCODE_PDF417, data, columns};
    return drawMatrixSymbol(s, d);
}

} // namespace

TEST(CBarCode1D_DetectTest, BothDetectorsRefuseTooSmallImagesWithTheirTrace) {
    struct Case {
        int w, h;
        bool refused;
    };
    const Case cases[] = {{8, 100, true}, {100, 8, true}, {9, 9, false}};
    for (bool crop : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (crop ? "crop " : "whole ") << c.w << " x " << c.h);
            CImage img(c.w, c.h, 8);
            img.Set(200);
            CBarCode1D reader(img);
            TraceCapture trace;
            EXPECT_FALSE(crop ? reader.BarcodesDetectAndMap(img) : reader.DetectBarcodes(img, img, false));
            EXPECT_EQ(trace.contains("Too small or an empty image\n"), c.refused);
            if (crop) {
                EXPECT_EQ(trace.contains("BarcodesDetectAndMap tests a new crop. Image size is 9 X 9\n"),
                          !c.refused);
            }
            EXPECT_EQ(reader.m_iRects, 0);
        }
}

TEST(CBarCode1D_DetectTest, RectanglesNeedEnoughBarsAndForTwoDimensionsClutter) {
    struct Case {
        const char* name;
        bool compact;
        int bars;
        float clutter;
        int rects;
        bool is2D;
    };
    const Case cases[] = {
        {"21 bars end the walk", false, 21, 500, 0, false},
        {"22 bars, clutter", false, 22, 151, 1, true},
        {"12 bars compact, clutter", true, 12, 151, 1, true},
        {"12 bars compact, clutter 150", true, 12, 150, 0, false},
        {"11 bars compact", true, 11, 500, 0, false},
        {"30 bars clean", false, 30, 0, 0, false},
        {"30 bars, clutter", false, 30, 200, 1, true},
        {"41 bars clean", false, 41, 0, 1, false},
    };
    CImage img(400, 200, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D reader(img);
        reader.m_bCompact = c.compact;
        BAR_GROUP& g = reader.m_BarGroups.data[0];
        g = BAR_GROUP();
        g.xMin = 50, g.xMax = 150, g.yTop = 10, g.yBottom = 30;
        g.barCount = c.bars;
        g.barHeight = 20;
        g.clutter = c.clutter;
        // A second, larger candidate after it must never be reached once the walk has ended.
        BAR_GROUP& h = reader.m_BarGroups.data[1];
        h = g;
        h.barCount = 45;
        h.clutter = 0;
        reader.m_Candidates.data[0] = 0;
        reader.m_Candidates.data[1] = 1;
        reader.m_iCandidates = 2;
        const int n = reader.ListDetectedRects(2, 4, false);
        const bool walked = c.bars > (c.compact ? 11 : 21);
        EXPECT_EQ(n, c.rects + (walked ? 1 : 0));
        if (c.rects) {
            const BarcodeRect& r = reader.m_Rects.data[0];
            EXPECT_EQ(r.is2D, c.is2D);
            EXPECT_EQ(r.rect.left, 70);    // 50 x 2 - 30
            EXPECT_EQ(r.rect.right, 330);  // 150 x 2 + 30
            EXPECT_EQ(r.rect.top, 25);     // 10 x 4 - 15
            EXPECT_EQ(r.rect.bottom, 135); // 30 x 4 + 15
        }
    }
}

TEST(CBarCode1D_DetectTest, RotatedRectanglesSwapTheirAxes) {
    CImage img(400, 200, 8);
    CBarCode1D reader(img);
    BAR_GROUP& g = reader.m_BarGroups.data[0];
    g = BAR_GROUP();
    g.xMin = 2, g.xMax = 40, g.yTop = 10, g.yBottom = 20;
    g.barCount = 50;
    g.barHeight = 10;
    reader.m_Candidates.data[0] = 0;
    reader.m_iCandidates = 1;
    ASSERT_EQ(reader.ListDetectedRects(4, 2, true), 1);
    const RECT& r = reader.m_Rects.data[0].rect;
    EXPECT_EQ(r.left, 10);   // 10 x 4 - 30
    EXPECT_EQ(r.right, 110); // 20 x 4 + 30
    EXPECT_EQ(r.top, 0);     // 2 x 2 - 15, not below 0
    EXPECT_EQ(r.bottom, 95); // 40 x 2 + 15
    EXPECT_TRUE(reader.m_Rects.data[0].vertical);
}

TEST(CBarCode1D_DetectTest, EdgePeaksKeepTheStrongerOfOneSign) {
    std::vector<INT32> d(40, 0);
    d[8] = 60;   // positive peak
    d[12] = 90;  // stronger positive: unmarks 8
    d[16] = 50;  // weaker positive: not marked
    d[22] = -45; // negative peak
    d[28] = 40;  // below the floor
    d[32] = -80; // stronger negative after the other one
    std::vector<BYTE> marks(40, 0);
    const int n = CBarCode1D::RowEdgePeaks(d.data(), marks.data(), 40);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(marks[8], 0);
    EXPECT_EQ(marks[12], 1);
    EXPECT_EQ(marks[16], 0);
    EXPECT_EQ(marks[22], 0);
    EXPECT_EQ(marks[32], 2);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 0), 38);
    std::vector<BYTE> few(10, 0);
    EXPECT_EQ(CBarCode1D::RowEdgePeaks(d.data(), few.data(), 10), 0);
}

TEST(CBarCode1D_DetectTest, ChainingStopsAtItsCapsAndWritesNothingBeyond) {
    // Every column of rows 2 and 3 marked: one two-row segment per column, far more than the array of
    // the reader's area / 32 holds.
    CImage img(64, 64, 8);
    CBarCode1D reader(img);
    const int w = 2000, h = 8;
    reader.m_EdgeIndex.Init1DSort(w, 2);
    std::vector<BYTE> marks(size_t(w) * h, 0);
    for (int x = 0; x < w; ++x)
        marks[size_t(2) * w + x] = marks[size_t(3) * w + x] = 1 + (x & 1);
    TraceCapture trace;
    const int n = reader.ChainEdgeMarks(marks.data(), w, h);
    EXPECT_EQ(n, reader.m_iEdgeLineCapacity);
    EXPECT_LT(n, w - 4);
    EXPECT_TRUE(trace.contains("edge segments dropped"));
    int indexed = 0;
    for (int b = 0; b < reader.m_EdgeIndex.nBuckets; ++b)
        indexed += int(reader.m_EdgeIndex.counts[b]);
    EXPECT_EQ(indexed, n);
}

TEST(CBarCode1D_DetectTest, ChainingFollowsMarksDownAndAside) {
    CImage img(64, 64, 8);
    CBarCode1D reader(img);
    const int w = 20, h = 12;
    reader.m_EdgeIndex.Init1DSort(w, 2);
    std::vector<BYTE> marks(size_t(w) * h, 0);
    const int xs[] = {5, 5, 6, 5, 5}; // rows 2 .. 6, one step right and back
    for (int k = 0; k < 5; ++k)
        marks[size_t(2 + k) * w + xs[k]] = 2;
    marks[size_t(8) * w + 12] = 1; // a lone mark makes no segment
    ASSERT_EQ(reader.ChainEdgeMarks(marks.data(), w, h), 1);
    const EDGE_LINE& e = reader.m_EdgeLines.data[0];
    EXPECT_EQ(e.x0, 5);
    EXPECT_EQ(e.y0, 2);
    EXPECT_EQ(e.x1, 5);
    EXPECT_EQ(e.y1, 6);
    EXPECT_EQ(e.strength, -1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 0), w * h); // every mark taken or cleared
}

TEST(CBarCode1D_DetectTest, SymbolsPastedOnACardBack) {
    // On the real card back the three stacked "Remarks (line N)" lines share their letters' stems
    // column for column: 44 aligned edges, 72 px tall, which the rules list as one linear rectangle
    // over the upper left text block.
    bool real = false;
    const CImage bare = barcode_scenes::cardBackGrey(&real);
    if (!real)
        GTEST_SKIP() << "the shared card back is not present";
    const int remarks = 1;
    struct Case {
        const char* name;
        CImage symbol;
        bool is2D;
    };
    const Case cases[] = {
        {"bare card", CImage(), false},
        {"Code 128, 2 px modules", code128(2), false},
        {"Code 128, 3 px modules", code128(3), false},
        {"PDF417, 5 columns, 3 px modules", pdf417(5, 3), true},
        {"PDF417, 8 columns, 2 px modules", pdf417(8, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage card(bare);
        const bool pasted = c.symbol.GetWidth() > 0;
        RECT truth{};
        if (pasted) {
            // Right of the chip, over the card's background pattern only.
            ASSERT_LE(c.symbol.GetWidth(), 670);
            ASSERT_LT(c.symbol.GetHeight(), 100);
            truth = barcode_scenes::paste(card, c.symbol, 180, 240);
        }
        CBarCode1D reader(card);
        const bool found = reader.DetectBarcodes(card, card, false);
        ASSERT_EQ(reader.m_iRects, remarks + (pasted ? 1 : 0));
        EXPECT_EQ(found, reader.m_iRects > 0);
        int over = -1;
        for (int i = 0; i < reader.m_iRects; ++i) {
            const RECT& r = reader.m_Rects.data[i].rect;
            if (pasted && covered(truth, r) > 0.95)
                over = i;
            else
                EXPECT_LT(r.bottom, 200) << "only the remarks block besides the symbol";
        }
        if (!pasted)
            continue;
        ASSERT_GE(over, 0);
        const BarcodeRect& r = reader.m_Rects.data[over];
        EXPECT_LT(r.rect.right - r.rect.left, (truth.right - truth.left) * 5 / 4);
        EXPECT_EQ(r.is2D, c.is2D);
    }
}

TEST(CBarCode1D_DetectTest, RotatedScansFindBarsRunningAlongXInSourceCoordinates) {
    // A Code 128 turned a quarter (its bars run along x) on the card back, detected with the rotated flag:
    // the work image is the transposed smoothing and the rectangle comes back in the card's coordinates.
    CImage card = barcode_scenes::cardBackGrey();
    CImage symbol = code128(2);
    symbol.Rotate90ClockWise(1);
    ASSERT_LT(symbol.GetHeight(), card.GetHeight() - 20);
    const RECT truth = barcode_scenes::paste(card, symbol, 880, 60);
    CBarCode1D reader(card);
    ASSERT_TRUE(reader.DetectBarcodes(card, card, true));
    int over = 0;
    for (int i = 0; i < reader.m_iRects; ++i) {
        const BarcodeRect& r = reader.m_Rects.data[i];
        if (covered(truth, r.rect) > 0.95) {
            ++over;
            EXPECT_TRUE(r.vertical);
            EXPECT_FALSE(r.is2D);
            EXPECT_LT(r.rect.bottom - r.rect.top, (truth.bottom - truth.top) * 5 / 4);
        }
    }
    EXPECT_EQ(over, 1);
}
