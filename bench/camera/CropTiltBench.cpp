// The camera-scanner crop and tilt on a 2048 x 1536 frame: the edge search with turn and crop, the
// replay of a remembered crop, and the two 2 x 2 reductions the search starts with beside OpenCV's
// area resize to a quarter; the scaling to 300 DPI beside the area resize by the same factors. One
// thread each.
#include "QuindleCameraImages.h"
#include "QuindleColour.h"
#include "camera/CameraBenchImages.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;
using camera_bench::kFrameH;
using camera_bench::kFrameW;

// Rows of the card's edges at the centre of the frame (see CameraBenchImages.h).
constexpr int kTop = 240, kBottom = 1300;

void BM_CropAndTilt(benchmark::State& state) {
    const CImage& frame = camera_bench::sharedFrame();
    CImage img;
    int top = 0, bottom = 0;
    for (auto _ : state) {
        img = frame;
        CropAndTiltImage4Sorbrel(img, kTop, kBottom, 0, nullptr, &top, &bottom, true, 5, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    state.counters["height"] = img.GetHeight();
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_CropAndTilt)->Unit(benchmark::kMillisecond);

void BM_CropAndTiltReplay(benchmark::State& state) {
    const CImage& frame = camera_bench::sharedFrame();
    CImage img = frame;
    CropAndTiltImage4Sorbrel(img, kTop, kBottom, 0, nullptr, nullptr, nullptr, true, 5, 0);
    for (auto _ : state) {
        img = frame;
        CropAndTiltImage4Sorbrel(img, kTop, kBottom, 0, nullptr, nullptr, nullptr, false, 5, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_CropAndTiltReplay)->Unit(benchmark::kMillisecond);

void BM_QuarterByReduceAv2(benchmark::State& state) {
    CImage src = camera_bench::sharedFrame(), half, quarter;
    for (auto _ : state) {
        ReduceAv2(src, half);
        ReduceAv2(half, quarter);
        benchmark::DoNotOptimize(quarter.GetBits());
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_QuarterByReduceAv2)->Unit(benchmark::kMillisecond);

// The 300-DPI resampling of fnQuindle_ReadSorbrelImg with the usual factors (0.544 across, 0.52 down).
void BM_ScaleTo300(benchmark::State& state) {
    const CImage& frame = camera_bench::sharedFrame();
    CImage img;
    for (auto _ : state) {
        img = frame;
        img.Scale4Tulk(static_cast<int>(kFrameW * 0.544f), static_cast<int>(kFrameH * 0.52f));
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_ScaleTo300)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

void BM_OpenCV_ResizeArea(benchmark::State& state, double fx, double fy) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(camera_bench::sharedFrame());
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(), fx, fy, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK_CAPTURE(BM_OpenCV_ResizeArea, quarter, 0.25, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_ResizeArea, to300dpi, 0.544, 0.52)->Unit(benchmark::kMillisecond);

#endif

} // namespace
