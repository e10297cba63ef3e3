// The darkening paste of a card-sized cut-out (8 and 24 bits) and the plain 8-bit copy, beside OpenCV's
// per-element minimum over the same regions of interest.
#include "CImage.h"
#include "QuindleFilters.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// An ID-1 card at 300 DPI.
constexpr int kWidth = 1011;
constexpr int kHeight = 638;
// The cut-out: the card less a margin of 8, pasted 5 pixels right of and 3 below its place.
constexpr int kMargin = 8;
constexpr int kShiftX = 5;
constexpr int kShiftY = 3;

CImage randomImage(int bits, unsigned seed) {
    CImage img(kWidth, kHeight, bits);
    std::mt19937 rng(seed);
    for (DWORD i = 0; i < img.GetSize(); ++i)
        img.GetBits()[i] = static_cast<BYTE>(rng());
    return img;
}

template <bool Plain> void pasteBench(benchmark::State& state, int bits) {
    CImage src = randomImage(bits, 1), dst = randomImage(bits, 2);
    for (auto _ : state) {
        if constexpr (Plain)
            fnQuindle_CopyBwImg2BwImg(dst, kMargin + kShiftX, kMargin + kShiftY, src, kMargin, kMargin,
                                      kWidth - kMargin, kHeight - kMargin);
        else
            fnQuindle_CopyImg2Img(dst, kMargin + kShiftX, kMargin + kShiftY, src, kMargin, kMargin,
                                  kWidth - kMargin, kHeight - kMargin);
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, kWidth - 2 * kMargin, kHeight - 2 * kMargin);
}

void BM_CopyImg2Img_8(benchmark::State& state) {
    pasteBench<false>(state, 8);
}
BENCHMARK(BM_CopyImg2Img_8)->Unit(benchmark::kMicrosecond);

void BM_CopyImg2Img_24(benchmark::State& state) {
    pasteBench<false>(state, 24);
}
BENCHMARK(BM_CopyImg2Img_24)->Unit(benchmark::kMicrosecond);

void BM_CopyBwImg2BwImg(benchmark::State& state) {
    pasteBench<true>(state, 8);
}
BENCHMARK(BM_CopyBwImg2BwImg)->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV

void openCvMinBench(benchmark::State& state, int bits) {
    cv::setNumThreads(1);
    cv::Mat src = bench_images::toMat(randomImage(bits, 1)), dst = bench_images::toMat(randomImage(bits, 2));
    const cv::Rect from(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 2 * kMargin);
    const cv::Rect to = from + cv::Point(kShiftX, kShiftY);
    cv::Mat target = dst(to & cv::Rect(0, 0, kWidth, kHeight));
    const cv::Mat source = src(cv::Rect(from.x, from.y, target.cols, target.rows));
    for (auto _ : state) {
        cv::min(target, source, target);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, target.cols, target.rows);
}

void BM_OpenCV_Min_8(benchmark::State& state) {
    openCvMinBench(state, 8);
}
BENCHMARK(BM_OpenCV_Min_8)->Unit(benchmark::kMicrosecond);

void BM_OpenCV_Min_24(benchmark::State& state) {
    openCvMinBench(state, 24);
}
BENCHMARK(BM_OpenCV_Min_24)->Unit(benchmark::kMicrosecond);

#endif

} // namespace
