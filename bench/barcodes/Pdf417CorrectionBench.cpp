// The contour-store PDF417 decoder's searches on codewords of a zint symbol: the candidate search over
// its full 2,000 combinations (the right codewords last), the two-codeword erasure search at level 8, and
// the scan-line detector's row-count estimate over a drawn symbol (10 data columns, 4 px modules).
#include "barcodes/CBarcode2D.h"
#include "barcodes/CPdf417.h"

#include "barcodes/Pdf417Grids.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <memory>

namespace {

// Plants three wrong-codeword lists in a grid read from zint and times the search that must find
// the right combination. The lists hold 10, 10 and 20 entries, which gives 10 x 10 x 20 = 2,000
// combinations, the figure used for the items count.
void BM_TryCandidates2000(benchmark::State& state) {
    pdf417_grids::Grid g;
    if (!pdf417_grids::fromZint(g, {BARCODE_PDF417, pdf417_grids::letters(60), 6, 0, 2}, false, false)) {
        state.SkipWithError("zint refused the symbol");
        return;
    }
    auto d = pdf417_grids::prepared(g, 2);
    const int positions[3] = {2, 5, 9};
    const int counts[3] = {10, 10, 20};
    for (int i = 0; i < 3; ++i) {
        BARCODE_CW_ITEM* cell = d->m_DataCells.data[positions[i]];
        const int right = cell->codeword;
        cell->candCount = static_cast<INT16>(counts[i]);
        // The lists start just after the right codeword and wrap at 929, so every entry stays in 0
        // to 928. With 925 right and ten entries they run 926, 927, 928, 0 and on to 6; the last
        // is then overwritten with 925, which appears nowhere earlier.
        for (int k = 0; k < counts[i]; ++k)
            cell->candCodewords[k] = static_cast<INT16>((right + 1 + k) % 929);
        cell->candCodewords[counts[i] - 1] = static_cast<INT16>(right);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(d->Try_Candidates());
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_TryCandidates2000)->Unit(benchmark::kMillisecond);

void BM_SolveErasuresTwoAtLevel8(benchmark::State& state) {
    pdf417_grids::Grid g;
    if (!pdf417_grids::fromZint(g, {BARCODE_PDF417, pdf417_grids::letters(60), 28, 0, 8}, false, false)) {
        state.SkipWithError("zint refused the symbol");
        return;
    }
    // The level given here has to agree with the one the symbol was encoded with, the 8 at the end
    // of the zint arguments.
    auto d = pdf417_grids::prepared(g, 8);
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the full codeword array and erases two entries anew, so that each pass starts
        // with the same two gaps whatever the previous solve left there. The copying stays out of
        // the measured time.
        d->Copy_Codewords_In(g.cells);
        d->m_DataCodewords.data[3] = -1;
        d->m_DataCodewords.data[17] = -1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(d->Solve_Erasures());
    }
}
BENCHMARK(BM_SolveErasuresTwoAtLevel8)->Unit(benchmark::kMillisecond);

void BM_ScanLineEstimate(benchmark::State& state) {
    const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(10, 2, 20);
    zint_symbols::MatrixDrawing how;
    how.modulePx = 4;
    how.rowHeightPx = 16;
    how.quietModules = 4;
    CImage grey = zint_symbols::drawMatrixSymbol(s, how);
    CImage marks = pdf417_grids::edgeMarks(grey);
    for (auto _ : state) {
        // A new detector for each pass keeps counts from adding up between passes; its
        // construction is therefore part of the measured time.
        CBarcode2D detector(grey.GetWidth(), 2000);
        detector.EstimateStructure(&grey, &marks, nullptr, 0, 0, grey.GetWidth(), grey.GetHeight(), 0);
        benchmark::DoNotOptimize(detector.GetRowsNumber());
    }
    state.SetItemsProcessed(state.iterations() * grey.GetWidth() * grey.GetHeight());
}
BENCHMARK(BM_ScanLineEstimate)->Unit(benchmark::kMillisecond);

} // namespace
