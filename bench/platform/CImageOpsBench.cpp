// Rotation and scaling of a card-sized (1011 x 638) 24-bit image, and rotation of the three comparison
// images, with OpenCV's warpAffine and resize on the same pixels as the yardstick (OpenCV held to one
// thread, as the library runs on one).
#include "CImage.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

// Shared by the picture, the target sizes and the pixel counts, so a change here moves the CImage
// and OpenCV card benchmarks together.
constexpr int kCardW = 1011;
constexpr int kCardH = 638;

// A card-like picture: smooth colour ramps with a grid of dark lines.
const CImage& cardImage() {
    // Built on the first call and kept for the whole run. It is const, so a benchmark that works
    // in place has to take its own copy.
    static const CImage img = [] {
        CImage c(kCardW, kCardH, 24);
        for (int y = 0; y < kCardH; ++y) {
            // The pointer is fetched anew for each row, so the loop relies on no row padding or
            // row order; only the 3-byte step within a row is assumed.
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < kCardW; ++x, p += 3) {
                const bool line = x % 37 == 0 || y % 23 == 0;
                // The ramp stays within a byte: the last column gives 1010 * 255 / 1011 = 254. The
                // third channel wraps instead, for example x + y = 300 gives 44.
                p[0] = line ? 20 : static_cast<BYTE>(x * 255 / kCardW);
                p[1] = line ? 20 : static_cast<BYTE>(y * 255 / kCardH);
                p[2] = line ? 20 : static_cast<BYTE>((x + y) & 0xFF);
            }
        }
        return c;
    }();
    return img;
}

void BM_CImageRotate(benchmark::State& state) {
    // Benchmark arguments are integers, so the angle comes in tenths of a degree: 35 is 3.5 and
    // -125 is -12.5.
    const float degrees = static_cast<float>(state.range(0)) / 10.0f;
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        // Rotate changes img itself; without this restore each iteration would turn the result of
        // the one before. The pause keeps the copy out of the measured time.
        img = cardImage();
        state.ResumeTiming();
        img.Rotate(degrees);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, kCardW, kCardH);
}
BENCHMARK(BM_CImageRotate)->Arg(35)->Arg(-125)->Unit(benchmark::kMillisecond);

// A turn of 3.5 degrees on the three comparison images, the source restored before each run.
void BM_CImageRotateOn(benchmark::State& state, std::string role, bool colour) {
    const CImage* original = speed_images::image(state, role, colour);
    if (original)
        speed_images::timeInPlace(state, *original, [](CImage& img) { img.Rotate(3.5f); });
}

// Width and height in per cent of the card's.
void BM_CImageScale(benchmark::State& state) {
    // Integer division drops the fraction: 33 per cent gives 333 x 210, 150 per cent gives 1516 x
    // 957.
    const int w = static_cast<int>(kCardW * state.range(0) / 100),
              h = static_cast<int>(kCardH * state.range(0) / 100);
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = cardImage();
        state.ResumeTiming();
        img.Scale(w, h);
        benchmark::DoNotOptimize(img.GetBits());
    }
    // Counts source pixels whatever the target size, as BM_OpenCVResize does, so the two rates
    // compare directly.
    setPixelsProcessed(state, kCardW, kCardH);
}
BENCHMARK(BM_CImageScale)->Arg(50)->Arg(33)->Arg(150)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVWarpAffine(benchmark::State& state) {
    cv::setNumThreads(1);
    const double degrees = static_cast<double>(state.range(0)) / 10.0;
    const cv::Mat src = bench_images::toMat(cardImage());
    // The centre lies midway between the first and last pixel, (505, 318.5) here, hence the - 1.
    const cv::Mat rot =
        cv::getRotationMatrix2D(cv::Point2f((kCardW - 1) / 2.0f, (kCardH - 1) / 2.0f), degrees, 1.0);
    // Kept outside the loop so that OpenCV allocates it once and reuses it while size and type
    // stay the same. src is only read, so no restore is needed.
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpAffine(src, dst, rot, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, kCardW, kCardH);
}
BENCHMARK(BM_OpenCVWarpAffine)->Arg(35)->Arg(-125)->Unit(benchmark::kMillisecond);

void BM_OpenCVWarpAffineOn(benchmark::State& state, std::string role, bool colour) {
    const CImage* img = speed_images::image(state, role, colour);
    // image() has already marked the benchmark as skipped.
    if (!img)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(*img);
    const cv::Mat rot =
        cv::getRotationMatrix2D(cv::Point2f((src.cols - 1) / 2.0f, (src.rows - 1) / 2.0f), 3.5, 1.0);
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpAffine(src, dst, rot, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(dst.data);
    }
    speed_images::setPixels(state, *img);
}

void BM_OpenCVResize(benchmark::State& state) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(kCardW * state.range(0) / 100),
              h = static_cast<int>(kCardH * state.range(0) / 100);
    // Area averaging for the 50 and 33 per cent runs, bilinear for 150.
    const int interpolation = state.range(0) < 100 ? cv::INTER_AREA : cv::INTER_LINEAR;
    const cv::Mat src = bench_images::toMat(cardImage());
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(w, h), 0, 0, interpolation);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, kCardW, kCardH);
}
BENCHMARK(BM_OpenCVResize)->Arg(50)->Arg(33)->Arg(150)->Unit(benchmark::kMillisecond);
#endif

// The initialiser runs during static initialisation, which puts these benchmarks in the registry
// beside those of the BENCHMARK macros. The true asks for a grey and a colour variant per role.
const bool g_registered = [] {
    speed_images::registerOnRoles("BM_CImageRotateOn", BM_CImageRotateOn, true);
#if QUINDLE_BENCH_OPENCV
    speed_images::registerOnRoles("BM_OpenCVWarpAffineOn", BM_OpenCVWarpAffineOn, true);
#endif
    return true;
}();

} // namespace
