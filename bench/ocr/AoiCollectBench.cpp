// Candidate text areas from text segments (fnQuindle_CollectAois with its absorption and joining
// passes): a page of drawn text lines in columns, 500 and 2,000 segments. The growth compares every
// unused segment with the growing area, so the time is quadratic in the segments; segments from 256 on
// cannot be members and only take part in the scans.
#include "QuindleOcr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Lines of 20 pixels at a pitch of 26 in columns of 300 pixels, 40 lines to a column.
std::unique_ptr<OCR_SEG_RESULTS[]> drawnSegments(int n) {
    auto segs = std::make_unique<OCR_SEG_RESULTS[]>(n);
    for (int i = 0; i < n; ++i) {
        OCR_SEG_RESULTS& s = segs[i];
        const int column = i / 40, row = i % 40;
        s.left = 20 + column * 320 + (row % 3) * 4;
        s.right = s.left + 250 - (row % 5) * 20;
        s.top = 20 + row * 26;
        s.bottom = s.top + 20;
        s.textTopOffset = 2.0f;
        s.textBottomOffset = 18.0f;
        s.gradMeasure = 10.0f;
        s.lineMeasure = 1.0f;
        s.nGlyphs = 0;
    }
    return segs;
}

void BM_CollectAois(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto segs = drawnSegments(n);
    // Every segment counts as read with several glyphs, so that each area grows.
    std::vector<OCR_RES> glyphs(2);
    for (int i = 0; i < n; ++i) {
        segs[i].pGlyphs = glyphs.data();
        segs[i].nGlyphs = 2;
    }
    std::vector<RECT_AOI> areas(n + 1);
    int found = 0;
    for (auto _ : state) {
        found = fnQuindle_CollectAois(segs.get(), n, areas.data(), n + 1);
        benchmark::DoNotOptimize(found);
    }
    state.counters["areas"] = found;
    state.SetItemsProcessed(state.iterations() * n);
    for (int i = 0; i < n; ++i) {
        segs[i].pGlyphs = nullptr;
        segs[i].nGlyphs = 0;
    }
}
BENCHMARK(BM_CollectAois)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
