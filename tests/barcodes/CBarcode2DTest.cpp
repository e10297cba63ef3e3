// The PDF417 scan-line detector: the pattern test, the line scan and the row-count vote on drawn zint
// symbols.
#include "barcodes/CBarcode2D.h"

#include "Pdf417Grids.h"
#include "barcodes/CPdf417.h"
#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

namespace {

// Elements of module counts m at scale px, dark first (grey 20 and 235 alternating).
std::vector<BAR_ELEMENT> elementsOf(const std::vector<int>& m, float px) {
    std::vector<BAR_ELEMENT> e;
    float x = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        e.push_back({i % 2 == 0 ? 20.0f : 235.0f, x, m[i] * px});
        x += m[i] * px;
    }
    return e;
}

struct Drawn {
    CImage grey, marks;
    int rows = 0;
};

// 4 px modules: every element loses its boundary pixel, which at 3 px puts the whole-pattern error of
// a mirrored start pattern (an 8-module bar of 23 px beside 2 px spaces) just above 1.0.
Drawn drawn(int dataColumns, int rows, int rowHeightPx, int quarterTurns = 0,
            int symbology = BARCODE_PDF417) {
    Drawn d;
    const zint_symbols::Symbol s =
        pdf417_grids::symbolWithRows(dataColumns, 2, rows, symbology == BARCODE_PDF417COMP);
    d.rows = static_cast<int>(zint_symbols::encodeRows(s).size());
    zint_symbols::MatrixDrawing how;
    how.modulePx = 4;
    how.rowHeightPx = rowHeightPx;
    how.quietModules = 4;
    d.grey = zint_symbols::drawMatrixSymbol(s, how);
    if (quarterTurns)
        d.grey.Rotate90ClockWise(quarterTurns);
    d.marks = pdf417_grids::edgeMarks(d.grey);
    return d;
}

} // namespace

TEST(CBarcode2DTest, PatternTestMeasuresModuleErrors) {
    EXPECT_EQ(CBarcode2D::PatternRuns(CBarcode2D::kStartPattern), 8);
    EXPECT_EQ(CBarcode2D::PatternRuns(CBarcode2D::kStopPattern), 9);
    const std::vector<BAR_ELEMENT> start = elementsOf({8, 1, 1, 1, 1, 1, 1, 3}, 3);
    float err = 0;
    EXPECT_TRUE(CBarcode2D::TestPattern(start.data(), CBarcode2D::kStartPattern, 0, err, false, 0));
    EXPECT_NEAR(err, 0.0f, 1e-5);
    // Dark first is asked; light first fails at once.
    EXPECT_FALSE(CBarcode2D::TestPattern(start.data(), CBarcode2D::kStartPattern, 1, err, false, 0));
    EXPECT_EQ(err, 1000000.0f);
    // The width bound: 51 px against 60 expected is below 0.9.
    EXPECT_TRUE(CBarcode2D::TestPattern(start.data(), CBarcode2D::kStartPattern, 0, err, false, 54));
    EXPECT_FALSE(CBarcode2D::TestPattern(start.data(), CBarcode2D::kStartPattern, 0, err, false, 60));
    // The same elements read right to left: the stop pattern reversed.
    std::vector<int> stop = {1, 2, 1, 1, 1, 3, 1, 1, 7};
    const std::vector<BAR_ELEMENT> mirroredStop = elementsOf(stop, 2);
    EXPECT_TRUE(CBarcode2D::TestPattern(mirroredStop.data(), CBarcode2D::kStopPattern, 0, err, true, 0));
    EXPECT_NEAR(err, 0.0f, 1e-5);
    // One element a module too wide.
    const std::vector<BAR_ELEMENT> off = elementsOf({8, 1, 2, 1, 1, 1, 1, 3}, 3);
    EXPECT_TRUE(CBarcode2D::TestPattern(off.data(), CBarcode2D::kStartPattern, 0, err, false, 0));
    EXPECT_GT(err, 0.5f);
    EXPECT_LT(err, 1.0f);
}

TEST(CBarcode2DTest, RowsOfDrawnSymbolsAreEstimated) {
    struct Case {
        const char* name;
        int dataColumns, rows, quarterTurns;
    };
    const Case cases[] = {
        {"12 rows of 5 columns", 5, 12, 0},
        {"upside down", 5, 12, 2},
        {"3 columns", 3, 10, 0},
        {"10 columns, 30 rows", 10, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d = drawn(c.dataColumns, c.rows, 16, c.quarterTurns);
        ASSERT_EQ(d.rows, c.rows);
        CBarcode2D detector(d.grey.GetWidth(), 2000);
        ASSERT_TRUE(detector.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(),
                                               d.grey.GetHeight(), 0));
        EXPECT_EQ(detector.GetRowsNumber(), d.rows);
        ASSERT_NE(detector.m_pEstimate, nullptr);
        EXPECT_EQ(detector.m_pEstimate->m_iColumns, c.dataColumns);
        EXPECT_EQ(detector.m_pEstimate->m_iEcLevel, 2);
        EXPECT_EQ(detector.m_pEstimate->m_bMirrored, c.quarterTurns == 2 ? 1 : 0);
    }
}

TEST(CBarcode2DTest, FortyLinesAreNeeded) {
    // Ten rows of 8 px from y = 16: rows 16, 18, ... give four lines per symbol row.
    Drawn d = drawn(4, 10, 8);
    ASSERT_EQ(d.rows, 10);
    const int top = 4 * 4; // the quiet zone
    CBarcode2D all(d.grey.GetWidth(), 2000);
    EXPECT_TRUE(all.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(), top + 80, 0));
    EXPECT_EQ(static_cast<int>(all.m_Lines.size()), 40);
    CBarcode2D fewer(d.grey.GetWidth(), 2000);
    EXPECT_FALSE(fewer.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(), top + 78, 0));
    EXPECT_EQ(static_cast<int>(fewer.m_Lines.size()), 39);
    EXPECT_EQ(fewer.GetRowsNumber(), 0);
}

TEST(CBarcode2DTest, OversizedRegionsAreRefused) {
    Drawn d = drawn(5, 12, 16);
    CBarcode2D detector(d.grey.GetWidth(), 2000);
    EXPECT_FALSE(detector.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(), 2001, 0));
    EXPECT_EQ(detector.GetRowsNumber(), 0);
    CBarcode2D wide(5005, 2000);
    EXPECT_FALSE(
        wide.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(), d.grey.GetHeight(), 0));
    CBarcode2D capacity(5000, 2000);
    EXPECT_TRUE(capacity.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(),
                                           d.grey.GetHeight(), 0));
    EXPECT_FALSE(detector.EstimateStructure(nullptr, &d.marks, nullptr, 0, 0, 10, 10, 0));
}

TEST(CBarcode2DTest, CompactSymbolNeedsTheCompactMark) {
    Drawn d = drawn(4, 12, 16, 0, BARCODE_PDF417COMP);
    ASSERT_EQ(d.rows, 12);
    CBarcode2D plain(d.grey.GetWidth(), 2000);
    EXPECT_FALSE(
        plain.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(), d.grey.GetHeight(), 0));
    CBarcode2D compact(d.grey.GetWidth(), 2000);
    compact.m_bCompact = 1;
    ASSERT_TRUE(compact.EstimateStructure(&d.grey, &d.marks, nullptr, 0, 0, d.grey.GetWidth(),
                                          d.grey.GetHeight(), 0));
    EXPECT_EQ(compact.GetRowsNumber(), d.rows);
    EXPECT_EQ(compact.m_pEstimate->m_bRightOff, 1);
    EXPECT_EQ(compact.m_pEstimate->m_bLeftOff, 0);
}

TEST(CBarcode2DTest, BandsMatchWithinSevenPixels) {
    // Sixty lines whose left indicator is codeword 5 of cluster 0; from the 31st on one element is wider
    // by exactly 7.0 or by 7.01 pixels. Within the tolerance all lines make one band, which stays open and
    // gives no vote; beyond it the first band closes and votes value 5 for the row kind.
    std::vector<int> modules;
    const UINT32 pattern = g_Pdf417CodewordPatterns[0][5];
    for (int bit = 16; bit >= 0; --bit) {
        const UINT32 b = (pattern >> bit) & 1u;
        if (modules.empty() || b != ((pattern >> (bit + 1)) & 1u))
            modules.push_back(1);
        else
            ++modules.back();
    }
    ASSERT_EQ(modules.size(), 8u);
    struct Case {
        float delta;
        int rows;
    };
    for (const Case c : {Case{7.0f, -3}, Case{7.01f, 3 * 5 - 1 + 1}}) {
        SCOPED_TRACE(c.delta);
        CBarcode2D owner(1000, 2000);
        for (int i = 0; i < 60; ++i) {
            SCAN_LINE_REC l;
            l.elements = elementsOf(modules, 3);
            if (i >= 30)
                l.elements[4].width += c.delta;
            l.count = 8;
            l.leftIndicator = 0;
            owner.m_Lines.push_back(l);
        }
        CPdf417_2 vote(&owner);
        vote.m_bRightOff = 1;
        vote.Estimate();
        EXPECT_EQ(vote.m_iRows, c.rows);
        EXPECT_EQ(vote.m_iColumns, 0);
    }
}

TEST(CBarcode2DTest, NoBandBeyondTwoHundredSeventyPerSide) {
    // Lines alternating between two indicators far apart close a band every four lines: 1,200 lines
    // would need 300 bands on the left side.
    CBarcode2D owner(1000, 2000);
    const std::vector<BAR_ELEMENT> a = elementsOf({6, 1, 1, 1, 1, 1, 1, 5}, 4);
    const std::vector<BAR_ELEMENT> b = elementsOf({1, 1, 6, 1, 1, 5, 1, 1}, 4);
    for (int i = 0; i < 1200; ++i) {
        SCAN_LINE_REC l;
        l.elements = i % 2 == 0 ? a : b;
        l.count = 8;
        l.leftIndicator = 0;
        owner.m_Lines.push_back(l);
    }
    CPdf417_2 vote(&owner);
    vote.m_bRightOff = 1;
    pdf417_grids::TraceCapture trace;
    vote.Estimate();
    EXPECT_NE(trace.text.find("CPdf417_2: more than 270 bands on one side"), std::string::npos);
}
