// The document line search: the table finder's segment cutter (SplitChainIntoLines, in path points per
// second) over the edge paths of the page of eight lines (phototest), and the business-card locator on a
// drawn card of 1000 x 630 (pixels per second).
#include "QuindleDocuments.h"

#include "CChains.h"
#include "CContours.h"
#include "QuindleOcr.h"
#include "documents/Quindle_Tables.h"
#include "identify/AoiTable.h"
#include "imaging/edges/Canny.h"
#include "support/BenchImages.h"
#include "support/DrawnCard.h"
#include "support/StoreSizing.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The point lists of the page's edge paths, extracted once.
struct PagePaths {
    std::vector<std::vector<CHAIN_COORD_PARAMS>> paths;
    // Contour index of each entry in paths, at the same position. Short contours are left out, so
    // an entry's position can differ from its contour index.
    std::vector<int> spots;
    // Sum of the lengths of the kept paths, which is the work of one pass over them.
    int64_t points = 0;
};

// The lambda runs on the first call only. If the page can't be loaded or turned to grey, the
// result stays empty, and the caller tests paths for that.
const PagePaths& pagePaths() {
    static const PagePaths p = [] {
        PagePaths out;
        CImage page;
        if (!bench_images::importShared(page, "pages/phototest.tif") || !page.ColorToGray())
            return out;
        bench_stores::sizeCannyFor(page);
        std::vector<uint32_t> table(4096, 0u);
        CImage gradient(1, 1, 8), edges(1, 1, 8);
        // The contours go to buffer 0 of the global store, which the loop below reads.
        g_Canny.Edges2Contours(page, gradient, edges, 0, table.data(), 5, 0, 1, 95, false, true, 4);
        CChains chains(page.GetWidth(), page.GetHeight());
        for (int s = 0; s < mainContours.nSpots[0]; ++s) {
            const int n = chains.Feature_Extruct_4_Tables(0, &mainContours, s);
            // A path of 7 points is dropped and one of 8 is kept.
            if (n < 8)
                continue;
            // The points are copied out because chains is used again for the next contour and is
            // destroyed when the lambda ends.
            const CHAIN_COORD_PARAMS* pts = chains.GetChainsParRef();
            out.paths.emplace_back(pts, pts + n);
            out.spots.push_back(s);
            out.points += n;
        }
        return out;
    }();
    return p;
}

void BM_SplitChainIntoLines(benchmark::State& state) {
    const PagePaths& p = pagePaths();
    if (p.paths.empty()) {
        state.SkipWithError("pages/phototest.tif not available");
        return;
    }
    // The shared paths are const and the cutter is given a plain pointer, so it works on this
    // copy, made once for all iterations.
    std::vector<std::vector<CHAIN_COORD_PARAMS>> work = p.paths;
    Quindle_Tables tables;
    SPOT_INFO spot{};
    size_t segments = 0;
    for (auto _ : state) {
        // Emptied before each pass, so the segment count is that of one pass and not a running
        // total.
        tables.m_LineRecs.RemoveAll();
        for (size_t i = 0; i < work.size(); ++i)
            tables.SplitChainIntoLines(work[i].data(), &spot, p.spots[i], static_cast<int>(work[i].size()));
        segments = static_cast<size_t>(tables.m_LineRecs.GetSize());
        benchmark::DoNotOptimize(segments);
    }
    // Items are path points, so the rate doesn't depend on how many segments come out.
    state.SetItemsProcessed(state.iterations() * p.points);
    state.counters["paths"] = static_cast<double>(p.paths.size());
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_SplitChainIntoLines)->Unit(benchmark::kMicrosecond);

void BM_LocateLines4BusinessCards(benchmark::State& state) {
    drawn_card::Card card;
    if (!drawn_card::draw(1000, 630, drawn_card::threeLines(), card, kDejaVuSansFont)) {
        state.SkipWithError("DejaVu Sans not installed");
        return;
    }
    ANALYSE_PARAMS options;
    // The struct starts uninitialised: the flags are cleared before one is set, and the remaining
    // values are filled in one by one.
    std::memset(options.flags, 0, sizeof(options.flags));
    options.flags[4] = true; // no band images written
    options.value1 = 0;
    options.factor1 = options.factor2 = 1.5f;
    options.value2 = 0;
    options.value3 = 0.0f;
    int lines = 0;
    for (auto _ : state) {
        // The locator gets a fresh copy of the card each time. Making the copy is not timed, but
        // its release at the end of the loop body is.
        state.PauseTiming();
        CImage img(card.img);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fnQuindle_LocateLines4BusinessCards(img, &options));
        // Taken from the global area count before the table is initialised again below; a count of
        // 6 is reported as 3 lines.
        lines = g_nAoiCount - 3;
    }
    bench_images::setPixelsProcessed(state, card.img);
    state.counters["lines"] = lines;
    fnQuindle_Init_AOIs();
}
BENCHMARK(BM_LocateLines4BusinessCards)->Unit(benchmark::kMillisecond);

} // namespace
