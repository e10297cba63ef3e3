// Thin-line filters on a card-sized 8-bit image (1011 x 638, about an ID-1 card at 300 DPI) drawn with
// a form grid of one-pixel lines over text-like blocks and mild noise, and the inversion of a field.
#include "CImage.h"
#include "QuindleColour.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using bench_images::setPixelsProcessed;

const CImage& formImage() {
    static const CImage img = [] {
        CImage c(1011, 638, 8);
        std::mt19937 rng(7);
        for (int y = 0; y < c.GetHeight(); ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < c.GetWidth(); ++x) {
                const bool line = y % 40 == 0 || x % 90 == 0;
                const bool text = (x / 7) % 3 != 0 && (y % 40) > 12 && (y % 40) < 28 && (x % 90) > 8;
                p[x] = static_cast<BYTE>(line ? 30 : text ? 60 + rng() % 20 : 220 + rng() % 30);
            }
        }
        return c;
    }();
    return img;
}

void BM_FilterHVPixels(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(formImage());
        Filter_HV_pixels(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, formImage());
}
BENCHMARK(BM_FilterHVPixels)->Unit(benchmark::kMillisecond);

void BM_FilterHThinLines(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(formImage());
        Filter_H_thinLines(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, formImage());
}
BENCHMARK(BM_FilterHThinLines)->Unit(benchmark::kMillisecond);

void BM_IfNeedInvertDo(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(formImage());
        If_Need_Invert_Do(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, formImage());
}
BENCHMARK(BM_IfNeedInvertDo)->Unit(benchmark::kMillisecond);

} // namespace
