// The ring-filter threshold and the background threshold on the green band of a card, beside OpenCV's
// adaptiveThreshold, one thread each.
//
// OpenCV's mean adaptive threshold compares every pixel with the box mean of its neighbourhood less a
// constant. The ring filter is a different local threshold of the same family: the midpoint between
// the brightest and the darkest value on a ring of radius 6 and 12, taken on a 3-pixel grid and
// interpolated between the grid points. The background threshold compares with a bright envelope
// (maxima over 6 x 6 blocks, smoothed, enlarged bilinearly) instead of a mean. OpenCV runs with a
// 25-pixel window, which spans the ring's diameter.
#include "CImage.h"
#include "QuindleColour.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/colour/RingFilter.h"
#include "support/BenchImages.h"
#include "support/CardImages.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const CImage& cardBand() {
    return bench_images::sharedCardGreen();
}
bool haveCard(benchmark::State& state) {
    return bench_images::haveSharedCard(state);
}

void BM_RingFilterThreshold(benchmark::State& state) {
    if (!haveCard(state))
        return;
    CImage src(cardBand()), dst(src.GetWidth(), src.GetHeight(), 8);
    for (auto _ : state) {
        RingFilter_Threshold(src, dst, nullptr, 20, false);
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, src);
}
BENCHMARK(BM_RingFilterThreshold)->Unit(benchmark::kMillisecond);

void BM_RingFilterThresholdAoiCol(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    CImage colour(band.GetWidth(), band.GetHeight(), 24), r(band), g(band), b(band);
    Combine_Images_2RGB(r, g, b, colour);
    CImage dst(colour.GetWidth(), colour.GetHeight(), 24);
    RECT area = {0, 0, colour.GetWidth() - 1, colour.GetHeight() - 1};
    bool bands[3] = {true, true, true};
    for (auto _ : state) {
        RingFilter_Threshold_Aoi_Col(colour, dst, &area, 20, bands, false);
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, colour);
}
BENCHMARK(BM_RingFilterThresholdAoiCol)->Unit(benchmark::kMillisecond);

void BM_BackgroundThreshold(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    CImage img, background;
    for (auto _ : state) {
        img = band;
        Estimate_Background_Img(img, background, 100);
        Threshold_By_Background(img, background, 40);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, band);
}
BENCHMARK(BM_BackgroundThreshold)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCvAdaptiveThreshold(benchmark::State& state) {
    if (!haveCard(state))
        return;
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(cardBand());
    cv::Mat dst;
    for (auto _ : state) {
        cv::adaptiveThreshold(src, dst, 250, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 25, 10);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, cardBand());
}
BENCHMARK(BM_OpenCvAdaptiveThreshold)->Unit(benchmark::kMillisecond);
#endif

} // namespace
