// The card-position check of a raw 2048 x 1536 scanner bitmap (column and row brightness profiles and
// their edges), beside OpenCV's reduce summing the same pixels into column and row profiles, one thread.
#include "QuindleCamera.h"

#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 1536;

// A bright card of 154 x 99 bins at bins (125, 95) on a dark ground, rows bottom-up without padding.
const std::vector<uint8_t>& rawCard() {
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> b(static_cast<size_t>(kW) * kH * 3, 30);
        for (int y = 46 * 8 + 4; y < 145 * 8 + 4; ++y)
            for (int x = 48 * 8 + 4; x < 202 * 8 + 4; ++x) {
                uint8_t* p = &b[(static_cast<size_t>(kH - 1 - y) * kW + x) * 3];
                p[0] = p[1] = p[2] = 220;
            }
        return b;
    }();
    return bits;
}

void BM_Check4PassportAdjustments(benchmark::State& state) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kW;
    header.biHeight = kH;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::vector<uint8_t> bits = rawCard();
    int found = 0, centred = 0;
    for (auto _ : state) {
        fnQuindle_Check4PassportAdjustments(&header, bits.data(), found, centred);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["centred"] = centred;
    bench_images::setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_Check4PassportAdjustments)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_ReduceProfiles(benchmark::State& state) {
    const cv::Mat bgr(kH, kW, CV_8UC3, const_cast<uint8_t*>(rawCard().data()));
    cv::Mat columns, rows;
    for (auto _ : state) {
        cv::reduce(bgr, columns, 0, cv::REDUCE_SUM, CV_32S);
        cv::reduce(bgr, rows, 1, cv::REDUCE_SUM, CV_32S);
        benchmark::DoNotOptimize(columns.data);
        benchmark::DoNotOptimize(rows.data);
    }
    bench_images::setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_OpenCV_ReduceProfiles)->Unit(benchmark::kMillisecond);
#endif

} // namespace
