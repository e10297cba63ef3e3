// The pin-dot scan over a card-sized grey image with dot-matrix print and a textured ground.
#include "CContours.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Draws rows of dark two-pixel dots on a light noisy ground and times the delimiter scan over them
// at two image sizes. The generator has a fixed seed, so an image size gives the same dots in
// every run. One store serves all iterations, with its delimiter list emptied before each scan.
CImage dotMatrixCard(int w, int h) {
    CImage img(w, h, 8);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<BYTE>(180 + rng() % 50);
    }
    // Rows of 7 x 9 pin characters, pins 4 pixels apart.
    for (int line = 40; line + 40 < h; line += 60)
        for (int x = 20; x + 4 < w - 20; x += 4)
            if (rng() % 3 == 0)
                for (int dy = 0; dy < 36; dy += 4) {
                    // A chosen column has nine pin positions (dy = 0 to 32), and about half of
                    // them stay blank.
                    if (rng() % 2)
                        continue;
                    *img.GetPtrXY(x, line + dy) = 60;
                    *img.GetPtrXY(x + 1, line + dy) = 90;
                }
    return img;
}

void BM_FindPinDots(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CImage img = dotMatrixCard(w, h);
    auto store = std::make_unique<CContours>();
    for (auto _ : state) {
        store->delimiters[0].RemoveAll();
        store->FindAndAddPinDotsDelimiters(0, img, true);
        benchmark::DoNotOptimize(store->delimiters[0].count);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_FindPinDots)->Args({1011, 638})->Args({2480, 3508})->Unit(benchmark::kMillisecond);

} // namespace
