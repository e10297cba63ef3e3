// The PDF417 guard-pattern test and the locator on drawn zint symbols: scan lines of one row, a symbol
// turned by a degree on a page, one upside down, the agreeing-row limit and compact symbols.
#include "barcodes/CPdf417.h"

#include "CContours.h"
#include "Pdf417Grids.h"
#include "imaging/edges/Canny.h"
#include "support/ZintSymbols.h"

#include "CImage.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPaper = 235, kInk = 20;

// A symbol of the given data columns and rows, drawn with whole-pixel modules.
CImage drawnSymbol(int dataColumns, int rows, int modulePx, int rowHeightPx, bool compact = false) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(dataColumns, 2, rows, compact);
    zint_symbols::MatrixDrawing how;
    how.modulePx = modulePx;
    how.rowHeightPx = rowHeightPx;
    how.quietModules = 2;
    how.ink = kInk;
    how.paper = kPaper;
    return zint_symbols::drawMatrixSymbol(s, how);
}

// The symbol pasted at (x0, y0) on a page of paper (which must hold it).
CImage onPage(const CImage& symbol, int width, int height, int x0, int y0) {
    EXPECT_LE(x0 + symbol.GetWidth(), width);
    EXPECT_LE(y0 + symbol.GetHeight(), height);
    CImage page(width, height, 8);
    if (x0 + symbol.GetWidth() > width || y0 + symbol.GetHeight() > height)
        return page;
    page.Set(kPaper);
    for (int y = 0; y < symbol.GetHeight(); ++y) {
        const BYTE* s = const_cast<CImage&>(symbol).GetPtrXY(0, y);
        BYTE* d = page.GetPtrXY(x0, y0 + y);
        std::copy(s, s + symbol.GetWidth(), d);
    }
    return page;
}

// The chain codes of the image's contours, as the reading driver draws them from its Canny step.
CImage vectorImage(CImage& grey) {
    CImage source(grey), magnitude, edges;
    g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    CImage vectors(grey.GetWidth(), grey.GetHeight(), 8);
    vectors.Set(0);
    mainContours.Draw_HV_vects_OnImage(0, vectors);
    return vectors;
}

// A vector image marked straight from the grey levels: an up step where a pixel differs from its left
// neighbour, else a right step where it differs from the one above.
CImage markedVectors(CImage& grey) {
    CImage v(grey.GetWidth(), grey.GetHeight(), 8);
    v.Set(0);
    for (int y = 0; y < grey.GetHeight(); ++y) {
        const BYTE* g = grey.GetPtrXY(0, y);
        const BYTE* up = y > 0 ? grey.GetPtrXY(0, y - 1) : g;
        BYTE* m = v.GetPtrXY(0, y);
        for (int x = 1; x < grey.GetWidth(); ++x)
            m[x] = g[x] != g[x - 1] ? 131 : (g[x] != up[x] ? 130 : 0);
    }
    return v;
}

// Where a point of the unturned page lands after CImage::Rotate(deg) about the page centre.
void turned(double x, double y, double deg, int w, int h, double& tx, double& ty) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    tx = cx + c * (x - cx) + s * (y - cy);
    ty = cy - s * (x - cx) + c * (y - cy);
}

// The runs of one binarised row of a drawn symbol.
void runsOfRow(CPdf417& d, CImage& img, int y) {
    std::vector<BYTE> row(img.GetPtrXY(0, y), img.GetPtrXY(0, y) + img.GetWidth());
    for (BYTE& b : row)
        b = b < 128 ? 0 : 255;
    d.InitLineRuns(row.data(), static_cast<int>(row.size()));
}

} // namespace

TEST(Pdf417LocateTest, GuardPatternsOfOneScanLine) {
    auto d = std::make_unique<CPdf417>();
    // 3 px modules, two quiet modules: the start's 8-module bar begins at x = 6.
    CImage img = drawnSymbol(4, 10, 3, 6);
    runsOfRow(*d, img, img.GetHeight() / 2);
    ASSERT_GE(d->m_iRunCount, 40);
    EXPECT_TRUE(d->IsIt_Pdf(true));
    EXPECT_EQ(d->m_bStartFound, 1);
    EXPECT_EQ(d->m_bStopFound, 1);
    EXPECT_EQ(d->m_bReversed, 0);
    EXPECT_EQ(d->m_bOneSideOnly, 0);
    EXPECT_EQ(d->m_iStartX, 6);
    EXPECT_FLOAT_EQ(d->m_fStartWidth, 17 * 3);
    const int symbolWidth = (17 * (4 + 2) + 17 + 18) * 3;
    EXPECT_EQ(d->m_iStopX, 6 + symbolWidth - 18 * 3);
    EXPECT_FLOAT_EQ(d->m_fStopWidth, 15 * 3);

    // Upside down the stop is on the left, the start on the right.
    img.Rotate90ClockWise(2);
    runsOfRow(*d, img, img.GetHeight() / 2);
    EXPECT_TRUE(d->IsIt_Pdf(true));
    EXPECT_EQ(d->m_bReversed, 1);
    EXPECT_FLOAT_EQ(d->m_fStartWidth, 15 * 3);
    EXPECT_FLOAT_EQ(d->m_fStopWidth, 17 * 3);
    EXPECT_EQ(d->m_iStartX, 6 + 3 * 3);

    // 39 runs are never tested.
    d->m_iRunCount = 39;
    EXPECT_FALSE(d->IsIt_Pdf(true));
    EXPECT_EQ(d->m_bStartFound + d->m_bStopFound, 0);
}

TEST(Pdf417LocateTest, CompactGuardNeedsTheOption) {
    auto d = std::make_unique<CPdf417>();
    CImage img = drawnSymbol(4, 10, 3, 6, true);
    const int y = img.GetHeight() / 2;
    runsOfRow(*d, img, y);
    d->m_bCompactEnabled = 0;
    EXPECT_TRUE(d->IsIt_Pdf(true)); // the start alone: one side only
    EXPECT_EQ(d->m_bOneSideOnly, 1);
    EXPECT_EQ(d->m_bCompact, 0);
    d->m_bCompactEnabled = 1;
    EXPECT_TRUE(d->IsIt_Pdf(false)); // not allowed by the caller: still one side only
    EXPECT_EQ(d->m_bOneSideOnly, 1);
    EXPECT_TRUE(d->IsIt_Pdf(true));
    EXPECT_EQ(d->m_bCompact, 1);
    EXPECT_EQ(d->m_bOneSideOnly, 0);
    EXPECT_EQ(d->m_bReversed, 0);
    // The missing side: the right row indicator's first wide bar lies right of the middle.
    EXPECT_GT(d->m_iStopX, img.GetWidth() / 2);
}

TEST(Pdf417LocateTest, TurnedSymbolOnAPageIsLocated) {
    CImage symbol = drawnSymbol(6, 24, 3, 9);
    ASSERT_GT(symbol.GetWidth(), 0);
    const int w = 800, h = 480, x0 = 120, y0 = 90;
    CImage page = onPage(symbol, w, h, x0, y0);
    const double deg = 1.0;
    page.Rotate(static_cast<float>(deg));
    CImage vectors = vectorImage(page);
    auto d = std::make_unique<CPdf417>();
    ASSERT_EQ(d->Locate_By_Patterns(page, vectors), 1);
    EXPECT_EQ(d->m_bReversed, 0);
    EXPECT_EQ(d->m_bCompact, 0);
    // Side edges turn counter-clockwise: x grows by tan(1 degree) per row down.
    EXPECT_NEAR(d->m_fSkew, std::tan(deg * M_PI / 180), 0.002);

    // The corners of the located area: the start's outer edge on the left, the end of the stop's first
    // fifteen modules on the right, the symbol's top and bottom edges.
    const int quiet = 2 * 3;
    const double left = x0 + quiet, right = x0 + symbol.GetWidth() - quiet - 3 * 3;
    const double top = y0 + quiet, bottom = y0 + symbol.GetHeight() - quiet;
    const double expected[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    int corners[8];
    d->Get_Corners(corners);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        double tx, ty;
        turned(expected[k][0], expected[k][1], deg, w, h, tx, ty);
        EXPECT_NEAR(corners[2 * k], tx, 2.0);
        EXPECT_NEAR(corners[2 * k + 1], ty, 2.0);
    }
    EXPECT_NEAR(d->m_fStartWidth, 17 * 3, 1.5);
    EXPECT_NEAR(d->m_fStopWidth, 15 * 3, 1.5);
}

TEST(Pdf417LocateTest, UpsideDownSymbolIsReversed) {
    CImage symbol = drawnSymbol(5, 20, 3, 9);
    CImage page = onPage(symbol, 620, 360, 60, 70);
    page.Rotate90ClockWise(2);
    CImage vectors = vectorImage(page);
    auto d = std::make_unique<CPdf417>();
    ASSERT_EQ(d->Locate_By_Patterns(page, vectors), 1);
    EXPECT_EQ(d->m_bReversed, 1);
    // Upside down the left guard is the stop (15 modules), the right one the start (17).
    EXPECT_NEAR(d->m_fStartWidth, 15 * 3, 1.5);
    EXPECT_NEAR(d->m_fStopWidth, 17 * 3, 1.5);
    // Within one step of the fine skew search (1 / symbol width, about 0.0022 here).
    EXPECT_NEAR(d->m_fSkew, 0.0f, 0.0025);
}

TEST(Pdf417LocateTest, FiftyTwoAgreeingRowsAreNeeded) {
    CImage symbol = drawnSymbol(5, 20, 3, 4);
    const int quiet = 2 * 3;
    for (int keep : {51, 52}) {
        SCOPED_TRACE(keep);
        CImage page = onPage(symbol, 560, 200, 40, 40);
        for (int y = 40 + quiet + keep; y < page.GetHeight(); ++y)
            std::fill(page.GetPtrXY(0, y), page.GetPtrXY(0, y) + page.GetWidth(), BYTE(kPaper));
        CImage vectors = markedVectors(page);
        auto d = std::make_unique<CPdf417>();
        EXPECT_EQ(d->Locate_By_Patterns(page, vectors), keep == 52 ? 1 : 0);
    }
}

TEST(Pdf417LocateTest, CompactSymbolIsNeverLocated) {
    CImage symbol = drawnSymbol(5, 20, 3, 4, true);
    CImage page = onPage(symbol, 560, 200, 40, 40);
    CImage vectors = markedVectors(page);
    for (BYTE enabled : {BYTE(0), BYTE(1)}) {
        SCOPED_TRACE(int(enabled));
        auto d = std::make_unique<CPdf417>();
        d->m_bCompactEnabled = enabled;
        // Every row shows the start alone: more than 50 one-sided rows.
        EXPECT_EQ(d->Locate_By_Patterns(page, vectors), -1);
    }
    // Bad input locates nothing.
    auto d = std::make_unique<CPdf417>();
    CImage colour(40, 40, 24), grey(40, 40, 8), other(30, 40, 8);
    EXPECT_EQ(d->Locate_By_Patterns(colour, grey), 0);
    EXPECT_EQ(d->Locate_By_Patterns(grey, other), 0);
    CImage empty;
    EXPECT_EQ(d->Locate_By_Patterns(empty, empty), 0);
}
