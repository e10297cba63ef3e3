// The contour-store PDF417 reader's guard-pattern locator over a page with a zint symbol (10 data columns,
// 3 px modules, turned by one degree), and the two-pass cell reading of a drawn symbol's grid. Both run
// on a vector image / geometry made once outside the timing; the row and column grid of the located
// symbol from the vector image and from the spots' chain codes.
#include "barcodes/CPdf417.h"

#include "CContours.h"
#include "barcodes/Pdf417Grids.h"
#include "imaging/edges/Canny.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

// Pastes the symbol with its top left corner at (80, 60) on a light 8-bit page. Both directions
// are clipped to the page: a page 1011 wide takes at most 931 pixels of a row, and one 638 high at
// most 578 rows. The width must be at least 80, or the copy length turns negative.
CImage symbolPage(int width, int height, int rowHeightPx) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(10, 2, 24);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 3;
    how.rowHeightPx = rowHeightPx;
    CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
    CImage page(width, height, 8);
    page.Set(235);
    for (int y = 0; y < symbol.GetHeight() && 60 + y < height; ++y)
        std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + std::min(symbol.GetWidth(), width - 80),
                  page.GetPtrXY(80, 60 + y));
    return page;
}

void BM_LocateByPatterns(benchmark::State& state) {
    CImage page = symbolPage(1011, 638, 9);
    page.Rotate(1.0f);
    // The edge search works on its own copy, so page remains the picture handed to the locator.
    CImage source(page), magnitude, edges;
    g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    CImage vectors(page.GetWidth(), page.GetHeight(), 8);
    // Cleared before drawing, so that the vectors drawn from the contour store are the only marks
    // on the image. The edge search has to come first, as it supplies the contours.
    vectors.Set(0);
    mainContours.Draw_HV_vects_OnImage(0, vectors);
    auto d = std::make_unique<CPdf417>();
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = d->Locate_By_Patterns(page, vectors));
    // Checks the count of the last pass; anything but exactly one symbol marks the run as failed,
    // so a fast miss is not reported as a good time.
    if (found != 1)
        state.SkipWithError("the symbol was not located");
    state.SetItemsProcessed(state.iterations() * page.GetWidth() * page.GetHeight());
}
BENCHMARK(BM_LocateByPatterns)->Unit(benchmark::kMillisecond);

// Times the cell reading alone: the row and column lines are computed from the drawing's measures
// and written into the global store, in place of a located grid.
void BM_CollectBarcodeCells(benchmark::State& state) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(10, 2, 24);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 3;
    how.rowHeightPx = 9;
    CImage img = zint_symbols::drawMatrixSymbol(s, how);
    const int rows = static_cast<int>(zint_symbols::encodeRows(s).size());
    const int quiet = how.quietModules * how.modulePx;
    CContours& store = mainContours;
    // These flags sit in a global reader that other benchmarks use too, so they are set here
    // rather than taken as found.
    g_Pdf417.m_bReversed = 0;
    g_Pdf417.m_bCompact = 0;
    store.barTopSlope = store.barBotSlope = 0;
    store.barSymbolRect[2] = quiet;
    store.barRowCount = rows + 1;
    // One line more than there are rows, since each row lies between two lines; the first is at
    // the end of the quiet zone.
    for (int r = 0; r <= rows; ++r)
        store.barRowLines[r] = static_cast<float>(quiet + r * how.rowHeightPx);
    store.barColCount = 12;
    for (int c = 0; c <= 12; ++c) {
        store.barColLinesX[c] = static_cast<float>(quiet + (17 + 17 * c) * how.modulePx);
        store.barColLinesSlope[c] = 0;
    }
    int unread = 0;
    for (auto _ : state) {
        // The grid size is written before the memory is set up, and again in each pass, so that no
        // pass depends on what the one before left in the store. This setup is included in the
        // time.
        store.barGridRows = rows;
        store.barGridCols = 12;
        store.Init_BarCode_Mem();
        benchmark::DoNotOptimize(unread = store.Collect_BarCode_tSeq(0, img, true, true));
    }
    store.Free_BarCode_Mem();
    if (unread != 0)
        state.SkipWithError("cells were left unread");
    state.SetItemsProcessed(state.iterations() * rows * 12);
}
BENCHMARK(BM_CollectBarcodeCells)->Unit(benchmark::kMillisecond);

// The grid of the page symbol above, located once: from the vector image (fromSpots 0) or from the
// chain codes of buffer 0's spots (1). The row count estimate from the row indicators is inside.
void BM_BarGrid(benchmark::State& state) {
    const bool fromSpots = state.range(0) != 0;
    CImage page = symbolPage(1011, 638, 9);
    page.Rotate(1.0f);
    CImage source(page), magnitude, edges;
    g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    CImage vectors(page.GetWidth(), page.GetHeight(), 8);
    vectors.Set(0);
    CContours& store = mainContours;
    store.Draw_HV_vects_OnImage(0, vectors);
    CPdf417& d = g_Pdf417;
    // Uses the global reader, not a local one, and fills the members from which the store's
    // geometry is taken below. On a miss there is no geometry to work with, so the benchmark ends
    // before its loop.
    if (d.Locate_By_Patterns(page, vectors) != 1) {
        state.SkipWithError("the symbol was not located");
        return;
    }
    int corners[8];
    d.Get_Corners(corners);
    // The store keeps each extent as a pair, 0 with 1 and 2 with 3, as the area at the end shows;
    // the crossed indices put the call's values into that order.
    d.Get_Bounding_Rect(store.barSymbolRect[0], store.barSymbolRect[2], store.barSymbolRect[1],
                        store.barSymbolRect[3]);
    const float rowSlope = -d.m_fSkew;
    store.barTopSlope = store.barBotSlope = rowSlope;
    // Intercept of the line through a corner, y - slope * x: a corner at (100, 80) with slope 0.02
    // gives 78. Top and bottom share one slope, so the two lines are parallel.
    store.barTopIntercept = static_cast<float>(corners[5]) - rowSlope * static_cast<float>(corners[4]);
    store.barBotIntercept = static_cast<float>(corners[7]) - rowSlope * static_cast<float>(corners[6]);
    store.barAreaCount = 1;
    store.barAreaDataLeft[0] = static_cast<float>(d.m_iStartX) + d.m_fStartWidth;
    store.barAreaDataRight[0] = static_cast<float>(d.m_iStopX);
    // A codeword is 17 modules wide, and the module is the mean of two estimates, the start width
    // over 17 and the stop width over 15. Widths of 51 and 45 both give 3 px, hence a codeword of
    // 51 px.
    store.barAreaCwWidth[0] = 17 * (d.m_fStartWidth / 17 + d.m_fStopWidth / 15) / 2;
    for (auto _ : state) {
        if (fromSpots)
            store.FindBar_LinesRows(0, page.GetWidth(), page.GetHeight(), vectors, page);
        else
            store.FindBar_LinesRows_New(0, vectors, page);
        benchmark::DoNotOptimize(store.barGridRows);
    }
    // 10 data columns plus the left and right row indicators.
    if (store.barGridCols != 12)
        state.SkipWithError("the grid has the wrong columns");
    const int area =
        (store.barSymbolRect[1] - store.barSymbolRect[0]) * (store.barSymbolRect[3] - store.barSymbolRect[2]);
    state.SetItemsProcessed(state.iterations() * area);
}
BENCHMARK(BM_BarGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
