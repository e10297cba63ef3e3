// The segmentation host's line finding on typeset A4 pages of two and three columns (spaced title,
// subtitle, captions, small header and footer, framed figures), scored against the lines as the renderer
// drew them, beside Tesseract's layout analysis (AnalyseLayout, text lines) on the same grey page: per
// page the one-box recall, the ink coverage, the lines found and drawn. Seeds 1 to 5 are the pages the
// line finding was tuned on, 6 to 12 are held out. A second set gives the line count of each page from
// 150 to 600 DPI and its largest departure from the 300-DPI count. Run with OMP_THREAD_LIMIT=1.
#include "support/TypesetPages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractLayout.h"
#endif

namespace {

constexpr uint32_t kSeeds = 12;

// Pages rendered once per run.
const RenderedPage* page(const PageLayout& l) {
    static std::map<std::tuple<int, uint32_t, int>, std::unique_ptr<RenderedPage>> pages;
    auto& slot = pages[{l.columns, l.seed, l.dpi}];
    if (!slot) {
        slot = std::make_unique<RenderedPage>();
        if (!RenderPage(l, *slot))
            slot->img = CImage();
    }
    return slot->img.GetWidth() > 0 ? slot.get() : nullptr;
}

void report(benchmark::State& state, const RenderedPage& p, const std::vector<page_score::Found>& boxes) {
    const page_score::Score s = page_score::score(p, boxes);
    state.counters["recall"] = s.recall();
    state.counters["coverage"] = s.coverage();
    state.counters["found"] = s.found;
    state.counters["drawn"] = s.lines;
    state.SetItemsProcessed(state.iterations() * int64_t(p.img.GetWidth()) * p.img.GetHeight());
}

// Times one finder on the page and scores the boxes of its last run.
template <class Finder> void timeFinder(benchmark::State& state, const PageLayout& l, Finder finder) {
    const RenderedPage* p = page(l);
    if (!p) {
        state.SkipWithError("DejaVu fonts not installed");
        return;
    }
    std::vector<page_score::Found> boxes;
    for (auto _ : state) {
        boxes = finder(*p);
        benchmark::DoNotOptimize(boxes.data());
    }
    report(state, *p, boxes);
}

void BM_PageLines(benchmark::State& state, PageLayout l) {
    timeFinder(state, l, [](const RenderedPage& p) { return typeset_pages::finderBoxes(p); });
}

#if QUINDLE_BENCH_TESSERACT
void BM_TesseractPageLines(benchmark::State& state, PageLayout l) {
    timeFinder(state, l, [&](const RenderedPage& p) {
        std::vector<page_score::Found> boxes;
        for (const bench_tesseract::LayoutLine& t : bench_tesseract::layoutLineBoxes(p.img, l.dpi))
            boxes.push_back({t.left, t.top, t.right, t.bottom});
        return boxes;
    });
}
#endif

// The line count of one page at 150, 200, 300, 400 and 600 DPI, and the largest relative departure from
// the count at 300 DPI.
void BM_LineCountAcrossResolutions(benchmark::State& state, int columns, uint32_t seed) {
    const int dpis[] = {150, 200, 300, 400, 600};
    double counts[5] = {};
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            const RenderedPage* p = page(typeset_pages::layout(columns, seed, dpis[k]));
            if (!p) {
                state.SkipWithError("DejaVu fonts not installed");
                return;
            }
            counts[k] = double(typeset_pages::finderBoxes(*p).size());
        }
    }
    double worst = 0.0;
    for (int k = 0; k < 5; ++k) {
        state.counters["at" + std::to_string(dpis[k])] = counts[k];
        worst = std::max(worst, std::fabs(counts[k] - counts[2]) / std::max(counts[2], 1.0));
    }
    state.counters["departure"] = worst;
}

const bool kRegistered = [] {
    for (int columns : {2, 3})
        for (uint32_t seed = 1; seed <= kSeeds; ++seed)
            for (int dpi : {300, 600}) {
                const PageLayout l = typeset_pages::layout(columns, seed, dpi);
                const std::string name = typeset_pages::name(l);
                benchmark::RegisterBenchmark(("BM_PageLines/" + name).c_str(), BM_PageLines, l)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(dpi == 600 ? 1 : 3);
#if QUINDLE_BENCH_TESSERACT
                benchmark::RegisterBenchmark(("BM_TesseractPageLines/" + name).c_str(), BM_TesseractPageLines,
                                             l)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
#endif
            }
    for (int columns : {2, 3})
        for (uint32_t seed = 1; seed <= kSeeds; ++seed)
            benchmark::RegisterBenchmark(("BM_LineCountAcrossResolutions/" + std::to_string(columns) +
                                          "col-seed" + std::to_string(seed))
                                             .c_str(),
                                         BM_LineCountAcrossResolutions, columns, seed)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    return true;
}();

} // namespace
