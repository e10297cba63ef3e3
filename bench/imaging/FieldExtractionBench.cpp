// Field images of a card cut by operation mask: eight text fields of 560 x 30 on the colour card, with
// the ring threshold of the best of two bands and middle-bar removal, and as plain copies. The timings
// include writing the eight BMP files into a temporary folder.
#include "CImage.h"
#include "ColourBenchCard.h"
#include "QuindleBinarise.h"
#include "QuindleIdentify.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFields = 8;

void fillTable(AOI_OperationMasks mask, const std::filesystem::path& folder) {
    fnQuindle_Init_AOIs();
    CImage none;
    for (int k = 0; k < kFields; ++k) {
        RECT r{390, 125 + 60 * k, 950, 155 + 60 * k};
        const std::wstring path = (folder / ("Field" + std::to_string(k) + ".bmp")).wstring();
        fnQuindle_Add_AOI(r, 0, mask, path.c_str(), L"Name", L"", k, 0, 0.0f, none, none, 1.0f, 0, nullptr);
    }
}

void extractBench(benchmark::State& state, AOI_OperationMasks mask) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quindle_fieldbench_" + std::to_string(mask));
    std::filesystem::create_directories(folder);
    fillTable(mask, folder);
    const CImage& card = colour_bench::card();
    CImage img(card);
    for (auto _ : state) {
        Extruct_AOIs_from_image_New(img, 0.0f, 0.0f, 20, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    bench_images::setPixelsProcessed(state, 560LL * kFields, 30);
    fnQuindle_Init_AOIs();
    std::filesystem::remove_all(folder);
}

void BM_ExtractFields_BestBand(benchmark::State& state) {
    extractBench(state, 0x1 | 0x4 | 0x40 | 0x100);
}
BENCHMARK(BM_ExtractFields_BestBand)->Unit(benchmark::kMillisecond);

void BM_ExtractFields_PlainCopy(benchmark::State& state) {
    extractBench(state, 0);
}
BENCHMARK(BM_ExtractFields_PlainCopy)->Unit(benchmark::kMillisecond);

} // namespace
