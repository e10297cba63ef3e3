// Background-texture map of a card-sized image (1011 x 638, 24-bit): a fine striped pattern with rows of
// dark strokes printed over it. No OpenCV operation does the same work.
#include "CImage.h"
#include "QuindleColour.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

namespace {

const CImage& patternCard() {
    static const CImage img = [] {
        const int w = 1011, h = 638;
        CImage c(w, h, 24);
        for (int y = 0; y < h; ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x, p += 3) {
                const bool stripe = ((x + y) / 2) % 2 == 0;
                const bool ink = (y % 40) >= 10 && (y % 40) < 22 && (x % 16) >= 4 && (x % 16) < 8;
                p[0] = ink ? 30 : (stripe ? 240 : 250);
                p[1] = ink ? 30 : (stripe ? 200 : 250);
                p[2] = ink ? 40 : (stripe ? 170 : 250);
            }
        }
        return c;
    }();
    return img;
}

void BM_BackgroundTexture(benchmark::State& state) {
    CImage src(patternCard()), map;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnQuindle_BackgroundTexture(src, map));
        benchmark::DoNotOptimize(map.GetBits());
    }
    bench_images::setPixelsProcessed(state, src);
}
BENCHMARK(BM_BackgroundTexture)->Unit(benchmark::kMillisecond);

} // namespace
