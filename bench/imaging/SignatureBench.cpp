// Signature extraction from a drawn signature field of a card at 300 DPI (600 x 200, grey), two Canny
// runs and two threshold surfaces. No OpenCV operation does the same work.
#include "CImage.h"
#include "QuindleBinarise.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const CImage& signatureField() {
    static const CImage img = [] {
        const int w = 600, h = 200;
        CImage c(w, h, 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *c.GetPtrXY(x, y) = static_cast<BYTE>(220 + (x * 7 + y * 13) % 11);
        for (int i = 0; i <= 4000; ++i) {
            const double t = i / 4000.0;
            const int x = static_cast<int>(120 + 360 * t + 27 * std::sin(12.566 * t));
            const int y = static_cast<int>(100 + 60 * std::sin(6.283 * t) * std::cos(18.85 * t));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    *c.GetPtrXY(x + dx, y + dy) = 30;
        }
        return c;
    }();
    return img;
}

void BM_ExtructSignature(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(signatureField());
        state.ResumeTiming();
        fnOCR_Extruct_Signature(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, signatureField());
}
BENCHMARK(BM_ExtructSignature)->Unit(benchmark::kMillisecond);

} // namespace
