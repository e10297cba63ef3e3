// Gap bridging and bounded dot removal on a card-sized two-level mask (1011 x 638) drawn with broken
// strokes and specks.
#include "CImage.h"
#include "QuindleBinarise.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using bench_images::setPixelsProcessed;

// Drawn on the first call and kept; the fixed seed gives the same mask in every run, so timings
// stay comparable.
const CImage& strokeMask() {
    static const CImage img = [] {
        CImage c(1011, 638, 8);
        std::mt19937 rng(11);
        for (int y = 0; y < c.GetHeight(); ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < c.GetWidth(); ++x) {
                // Bars 3 wide and 20 tall, cut at each row with y % 7 == 3 (3, 10, 17), and a line
                // at row 22 broken at x = 4, 13, 22: one-pixel gaps.
                const bool stroke =
                    ((x % 13) < 3 && (y % 30) < 20 && (y % 7) != 3) || ((y % 30) == 22 && (x % 9) != 4);
                const bool speck = rng() % 400 == 0;
                p[x] = stroke || speck ? 0 : 250;
            }
        }
        return c;
    }();
    return img;
}

void BM_ImageConnect(benchmark::State& state) {
    for (auto _ : state) {
        // Copied inside the timed loop so no pass starts from an already bridged mask; the copy
        // counts in the time.
        CImage img(strokeMask());
        ImageConnect(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, strokeMask());
}
BENCHMARK(BM_ImageConnect)->Unit(benchmark::kMillisecond);

void BM_ClearDotsLine(benchmark::State& state) {
    for (auto _ : state) {
        CImage img(strokeMask());
        ClearDotsLine(img, 20);
        benchmark::DoNotOptimize(img.GetBits());
    }
    // The working copy ends with each iteration, so the size comes from the mask.
    setPixelsProcessed(state, strokeMask());
}
BENCHMARK(BM_ClearDotsLine)->Unit(benchmark::kMillisecond);

} // namespace
