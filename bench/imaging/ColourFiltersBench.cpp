// The colour-pixel filters, the colour extractors and the colour-presence histogram on a card, in pixels
// per second. OpenCV has no operation with these rules, so they run alone. Each iteration first copies
// the card back into the work image, as the operations work in place.
#include "CImage.h"
#include "QuindleColour.h"
#include "imaging/ColourBenchCard.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

template <typename Op> void runInPlace(benchmark::State& state, Op op) {
    const CImage& source = colour_bench::card();
    CImage work(source);
    Init_ColorClasses_LUT();
    for (auto _ : state) {
        std::memcpy(work.GetBits(), source.GetBits(), source.GetSize());
        op(work);
        benchmark::DoNotOptimize(work.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, work);
}

void BM_FilterGreenPixels(benchmark::State& s) {
    runInPlace(s, [](CImage& i) { benchmark::DoNotOptimize(Filter_Green_Pixels(i)); });
}
void BM_FilterBluePixels(benchmark::State& s) {
    runInPlace(s, [](CImage& i) { benchmark::DoNotOptimize(Filter_Blue_Pixels(i)); });
}
void BM_FilterColoredPixels(benchmark::State& s) {
    runInPlace(s, Filter_Colored_Pixels);
}
void BM_FilterRedPixelsAoiTulk(benchmark::State& s) {
    runInPlace(s, [](CImage& i) {
        Filter_Red_Pixels_Aoi_Tulk(i, {0, 0, i.GetWidth() - 1, i.GetHeight() - 1});
    });
}
void BM_ExtructRedPixelsScanner(benchmark::State& s) {
    runInPlace(s, Extruct_Red_Pixels_Scanner);
}
void BM_ExtructBluePixelsAoi(benchmark::State& s) {
    runInPlace(s, [](CImage& i) { Extruct_Blue_Pixels_Aoi_Tulk(i, {0, 0, i.GetWidth(), i.GetHeight()}); });
}
void BM_ExtructBlackPixelsNew(benchmark::State& s) {
    runInPlace(s, [](CImage& i) { Extruct_Black_Pixels_New(i, 20.0f); });
}
void BM_ColorHistogram(benchmark::State& s) {
    runInPlace(s, [](CImage& i) {
        int yellow, cyan;
        Color_Histogram(i, yellow, cyan);
        benchmark::DoNotOptimize(yellow + cyan);
    });
}

BENCHMARK(BM_FilterGreenPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBluePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterColoredPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRedPixelsAoiTulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtructRedPixelsScanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtructBluePixelsAoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtructBlackPixelsNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorHistogram)->Unit(benchmark::kMillisecond);

} // namespace
