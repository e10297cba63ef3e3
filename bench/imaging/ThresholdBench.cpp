// The integral image, its box means and the integral-image thresholds on one band of a card (the integral
// image and the mean threshold also on the three comparison images), beside OpenCV's integral and its
// mean adaptive threshold over the same window, one thread each.
#include "CContours.h"
#include "CImage.h"
#include "QuindleColour.h"
#include "QuindleThresholds.h"
#include "support/BenchImages.h"
#include "support/CardImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Window of the thresholds: the box means of size 30 span 31 pixels, OpenCV's block size.
constexpr int kKernel = 30;
// OpenCV's adaptiveThreshold accepts only an odd block size, so this is the 30 above plus one.
// Change the two together, or the timings no longer compare equal windows.
constexpr int kBlock = 31;
// Grey levels a pixel may lie below its local mean. The mean thresholds take it as it stands,
// while BM_IntegralMinimaZones passes it negated, as -10.0f.
constexpr int kOffset = 10;

const CImage& cardBand() {
    return bench_images::sharedCardGreen();
}
// Comes before any use of cardBand(). On false the benchmark returns without entering its timing
// loop.
bool haveCard(benchmark::State& state) {
    return bench_images::haveSharedCard(state);
}

// Call it after the timing loop: state.iterations() is still 0 before the loop starts, which would
// report no pixels. The product is formed in 64 bits, so many iterations over a large image do not
// overflow int.
void setPixels(benchmark::State& state, const CImage& img) {
    state.SetItemsProcessed(state.iterations() * int64_t(img.GetWidth()) * img.GetHeight());
    state.counters["width"] = img.GetWidth();
    state.counters["height"] = img.GetHeight();
}

void BM_IntegralImage(benchmark::State& state) {
    if (!haveCard(state))
        return;
    // Both images live outside the loop, so from the second iteration on the destination is the
    // one the previous call filled.
    CImage src(cardBand()), integral;
    for (auto _ : state) {
        mainContours.IntegralImage(src, integral);
        benchmark::DoNotOptimize(integral.GetBits());
        // DoNotOptimize above only makes the pixel pointer escape. This barrier makes the compiler
        // treat the pixels behind it as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    setPixels(state, src);
}
BENCHMARK(BM_IntegralImage)->Unit(benchmark::kMillisecond);

void BM_BoxMean(benchmark::State& state) {
    if (!haveCard(state))
        return;
    CImage src(cardBand()), integral, mean;
    // Built once before the loop, so the time covers the box means alone and the integral image
    // has its own figure in BM_IntegralImage.
    mainContours.IntegralImage(src, integral);
    for (auto _ : state) {
        mainContours.AvlImage(integral, mean, kKernel);
        benchmark::DoNotOptimize(mean.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, src);
}
BENCHMARK(BM_BoxMean)->Unit(benchmark::kMillisecond);

// The mean threshold of the dynamic thresholds (absolute mode, no smoothing): Bradley and Roth.
void BM_IntegralMeanThreshold(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    CImage img;
    for (auto _ : state) {
        // The threshold is handed img alone, so the grey band has to be put back before each call;
        // otherwise later iterations would work on an earlier result. The timer is stopped so that
        // this copy is not counted.
        state.PauseTiming();
        img = band;
        state.ResumeTiming();
        OptimizeDynamic_Thresh_IntImg(img, kBlock, kBlock, kOffset, false, false, true, false);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, band);
}
BENCHMARK(BM_IntegralMeanThreshold)->Unit(benchmark::kMillisecond);

// The short integral form: smoothing, integral image, three means, marking, growth and inversion.
void BM_IntegralMinimaZones(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    // The two work images outlive the iterations; only img is reset from the band.
    CImage img, work16, work8;
    for (auto _ : state) {
        state.PauseTiming();
        img = band;
        state.ResumeTiming();
        // The offset goes in with its sign turned, unlike in BM_IntegralMeanThreshold.
        fnQuindle_LocateMinimasZones_NewIntImg(img, work16, work8, kKernel, static_cast<float>(-kOffset));
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, band);
}
BENCHMARK(BM_IntegralMinimaZones)->Unit(benchmark::kMillisecond);

// The integral image and the mean threshold on the three comparison images.
void BM_IntegralImageOn(benchmark::State& state, std::string role, bool) {
    // A null image ends the benchmark before the loop. The flag from the registration is left
    // unnamed because the image is requested with false here in any case.
    const CImage* img = speed_images::image(state, role, false);
    if (!img)
        return;
    CImage src(*img), integral;
    for (auto _ : state) {
        mainContours.IntegralImage(src, integral);
        benchmark::DoNotOptimize(integral.GetBits());
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, src);
}

// Uses the same threshold arguments as BM_IntegralMeanThreshold, so the two differ only in the
// image. With no image, nothing is timed.
void BM_IntegralMeanThresholdOn(benchmark::State& state, std::string role, bool) {
    const CImage* original = speed_images::image(state, role, false);
    if (original)
        speed_images::timeInPlace(state, *original, [](CImage& img) {
            OptimizeDynamic_Thresh_IntImg(img, kBlock, kBlock, kOffset, false, false, true, false);
        });
}

#if QUINDLE_BENCH_OPENCV

using bench_images::toMat;

void BM_OpenCV_Integral(benchmark::State& state) {
    if (!haveCard(state))
        return;
    // The setting holds for the whole process, so each OpenCV benchmark makes it again and does
    // not depend on which one ran before.
    cv::setNumThreads(1);
    const cv::Mat src = toMat(cardBand());
    cv::Mat sum;
    for (auto _ : state) {
        // Signed 32-bit sums hold an 8-bit image of up to about 8.4 million pixels, even if all
        // are 255 (2^31 / 255).
        cv::integral(src, sum, CV_32S);
        benchmark::DoNotOptimize(sum.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.cols) * src.rows);
}
BENCHMARK(BM_OpenCV_Integral)->Unit(benchmark::kMillisecond);

void BM_OpenCV_AdaptiveMean(benchmark::State& state) {
    if (!haveCard(state))
        return;
    cv::setNumThreads(1);
    const cv::Mat src = toMat(cardBand());
    cv::Mat dst;
    for (auto _ : state) {
        // The offset is subtracted from the local mean, and a pixel strictly above the result
        // becomes 250, else 0. With a mean of 200 the limit is 190: grey 191 gives 250 and grey
        // 190 gives 0. Source and destination are separate, so nothing has to be restored between
        // iterations.
        cv::adaptiveThreshold(src, dst, 250, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, kBlock, kOffset);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(src.cols) * src.rows);
}
BENCHMARK(BM_OpenCV_AdaptiveMean)->Unit(benchmark::kMillisecond);

void BM_OpenCV_IntegralOn(benchmark::State& state, std::string role, bool) {
    const CImage* img = speed_images::image(state, role, false);
    if (!img)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = toMat(*img);
    cv::Mat sum;
    for (auto _ : state) {
        cv::integral(src, sum, CV_32S);
        benchmark::DoNotOptimize(sum.data);
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, *img);
}

void BM_OpenCV_AdaptiveMeanOn(benchmark::State& state, std::string role, bool) {
    const CImage* img = speed_images::image(state, role, false);
    if (!img)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = toMat(*img);
    cv::Mat dst;
    for (auto _ : state) {
        cv::adaptiveThreshold(src, dst, 250, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, kBlock, kOffset);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, *img);
}

#endif

// Runs during static initialisation, before main, so the benchmarks are known by the time the
// library runs them. The value itself carries nothing; the unnamed namespace keeps the name local
// to this source.
const bool g_registered = [] {
    speed_images::registerOnRoles("BM_IntegralImageOn", BM_IntegralImageOn, false);
    speed_images::registerOnRoles("BM_IntegralMeanThresholdOn", BM_IntegralMeanThresholdOn, false);
#if QUINDLE_BENCH_OPENCV
    speed_images::registerOnRoles("BM_OpenCV_IntegralOn", BM_OpenCV_IntegralOn, false);
    speed_images::registerOnRoles("BM_OpenCV_AdaptiveMeanOn", BM_OpenCV_AdaptiveMeanOn, false);
#endif
    return true;
}();

} // namespace
