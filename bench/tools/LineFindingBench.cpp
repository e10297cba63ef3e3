// The segmentation host's whole line finding (tools/TextLines.h: store sizing, thresholds, segmentation
// of every plane, light print, assembly and merging) on the eurotext page, on a composed 300-DPI page of
// two columns and on a card front, beside Tesseract's layout analysis alone (TessBaseAPI::AnalyseLayout
// on the same grey image) as the anchor. Both report the lines they found. Tesseract spreads some work
// over OpenMP threads: run with OMP_THREAD_LIMIT=1 for one thread each.
#include "tools/TextLines.h"

#include "support/BenchImages.h"
#include "support/CardImages.h"
#include "support/ComposedPage.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractLayout.h"
#endif

namespace {

// The images, read once: the grey eurotext page, the composed page (the shipped page scaled 2x, two
// columns with a 60-pixel gutter, 3,384 rows) and the first card front.
enum class Input { kEurotext, kComposedPage, kCard };

const CImage& input(Input which) {
    static const CImage eurotext = [] {
        CImage img;
        bench_images::importSharedGrey(img, "pages/eurotext.tif");
        return img;
    }();
    static const CImage composed = [] {
        composed_page::Page page;
        composed_page::build(bench_images::sharedFile("pages/phototest.tif"), 2, 2, 60, 6, page);
        return page.img;
    }();
    switch (which) {
    case Input::kEurotext:
        return eurotext;
    case Input::kComposedPage:
        return composed;
    default:
        return bench_images::sharedCard();
    }
}

bool haveInput(benchmark::State& state, const CImage& img) {
    if (img.GetWidth() > 0)
        return true;
    state.SkipWithError("shared material not found");
    return false;
}

// The lines found, the time per pixel (the counter prints seconds with an SI prefix: "13n" is 13 ns),
// and the pixels per second.
void reportLines(benchmark::State& state, const CImage& img, double lines) {
    state.counters["lines"] = lines;
    state.counters["ns_per_px"] =
        benchmark::Counter(static_cast<double>(img.GetWidth()) * img.GetHeight(),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    bench_images::setPixelsProcessed(state, img);
}

void BM_FindTextLines(benchmark::State& state, Input which) {
    const CImage& img = input(which);
    if (!haveInput(state, img))
        return;
    size_t lines = 0;
    for (auto _ : state) {
        CImage copy(img);
        const std::vector<quindle_tools::TextLine> found = quindle_tools::findTextLines(copy);
        lines = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    reportLines(state, img, static_cast<double>(lines));
}
BENCHMARK_CAPTURE(BM_FindTextLines, eurotext, Input::kEurotext)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindTextLines, composed_page, Input::kComposedPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindTextLines, card, Input::kCard)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_TESSERACT
void BM_TesseractAnalyseLayout(benchmark::State& state, Input which) {
    const CImage& img = input(which);
    if (!haveInput(state, img))
        return;
    const int lines = bench_tesseract::timedLayoutLines(state, img);
    reportLines(state, img, lines);
}
BENCHMARK_CAPTURE(BM_TesseractAnalyseLayout, eurotext, Input::kEurotext)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TesseractAnalyseLayout, composed_page, Input::kComposedPage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TesseractAnalyseLayout, card, Input::kCard)->Unit(benchmark::kMillisecond);
#endif

} // namespace
