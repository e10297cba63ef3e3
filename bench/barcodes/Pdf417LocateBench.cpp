// The contour-store PDF417 reader's guard-pattern locator over a page with a zint symbol (10 data columns,
// 3 px modules, turned by one degree), and the two-pass cell reading of a drawn symbol's grid. Both run
// on a vector image / geometry made once outside the timing.
#include "barcodes/CPdf417.h"

#include "barcodes/Pdf417Grids.h"
#include "contours/CContours.h"
#include "imaging/edges/Canny.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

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
    CImage source(page), magnitude, edges;
    g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    CImage vectors(page.GetWidth(), page.GetHeight(), 8);
    vectors.Set(0);
    mainContours.Draw_HV_vects_OnImage(0, vectors);
    auto d = std::make_unique<CPdf417>();
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = d->Locate_By_Patterns(page, vectors));
    if (found != 1)
        state.SkipWithError("the symbol was not located");
    state.SetItemsProcessed(state.iterations() * page.GetWidth() * page.GetHeight());
}
BENCHMARK(BM_LocateByPatterns)->Unit(benchmark::kMillisecond);

void BM_CollectBarcodeCells(benchmark::State& state) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(10, 2, 24);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 3;
    how.rowHeightPx = 9;
    CImage img = zint_symbols::drawMatrixSymbol(s, how);
    const int rows = static_cast<int>(zint_symbols::encodeRows(s).size());
    const int quiet = how.quietModules * how.modulePx;
    CContours& store = mainContours;
    g_Pdf417.m_bReversed = 0;
    g_Pdf417.m_bCompact = 0;
    store.barTopSlope = store.barBotSlope = 0;
    store.barSymbolRect[2] = quiet;
    store.barRowCount = rows + 1;
    for (int r = 0; r <= rows; ++r)
        store.barRowLines[r] = static_cast<float>(quiet + r * how.rowHeightPx);
    store.barColCount = 12;
    for (int c = 0; c <= 12; ++c) {
        store.barColLinesX[c] = static_cast<float>(quiet + (17 + 17 * c) * how.modulePx);
        store.barColLinesSlope[c] = 0;
    }
    int unread = 0;
    for (auto _ : state) {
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

} // namespace
