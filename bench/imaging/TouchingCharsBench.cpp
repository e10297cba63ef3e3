// The touching-character cut and the two middle-bar removals on a drawn field-sized text line (1000 x 48:
// glyphs 14 columns wide, joined in pairs by baseline strokes, with a strike-through bar).
#include "CImage.h"
#include "QuindleBinarise.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 48;

CImage textLine() {
    CImage img(kWidth, kHeight, 8);
    img.Set(255);
    auto block = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            std::memset(img.GetPtrXY(x0, y), 0, static_cast<size_t>(x1 - x0 + 1));
    };
    for (int x = 20; x + 14 < kWidth - 20; x += 24) {
        block(x, 14, x + 13, 40);
        if ((x / 24) % 2 == 0)
            block(x + 14, 38, x + 23, 40); // a stroke along the baseline to the next glyph
    }
    block(100, 26, 600, 28); // a bar through the text
    return img;
}

template <typename Repair> void repairBench(benchmark::State& state, Repair repair) {
    const CImage source = textLine();
    CImage img(source);
    for (auto _ : state) {
        std::memcpy(img.GetBits(), source.GetBits(), source.GetSize());
        repair(img);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kWidth, kHeight);
}

void BM_DisconnectChars(benchmark::State& state) {
    repairBench(state, [](CImage& img) { DisconnectChars(img, 4, false, true); });
}
BENCHMARK(BM_DisconnectChars)->Unit(benchmark::kMicrosecond);

void BM_DelMidBars(benchmark::State& state) {
    repairBench(state, [](CImage& img) { DelMidBars(img, 7, false, false); });
}
BENCHMARK(BM_DelMidBars)->Unit(benchmark::kMicrosecond);

void BM_DelMidBars_New(benchmark::State& state) {
    repairBench(state, [](CImage& img) { DelMidBars_New(img, 7, false, false); });
}
BENCHMARK(BM_DelMidBars_New)->Unit(benchmark::kMicrosecond);

} // namespace
