// Card-image tools on drawn 1011 x 638 cards: the min-max gradient beside OpenCV's morphological
// gradient with the same neighbourhood, the line-scan streak correction, the largest colour blobs beside
// OpenCV's connected components, the magnetic-stripe test and the frame removal of a field.
#include "CImage.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

constexpr int kW = 1011, kH = 638;

// A light card with a grey ramp, text-like dark blocks and noise; a dark stripe over rows 60 .. 190.
const CImage& card() {
    static const CImage img = [] {
        CImage c(kW, kH, 8);
        std::mt19937 rng(3);
        for (int y = 0; y < kH; ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < kW; ++x) {
                int v = 180 + (x + y) / 40 + static_cast<int>(rng() % 12);
                if (y >= 60 && y <= 190)
                    v = 30 + static_cast<int>(rng() % 8);
                else if (y > 260 && (x / 14) % 3 != 0 && (y / 30) % 2 == 0)
                    v = 50;
                p[x] = static_cast<BYTE>(v);
            }
        }
        return c;
    }();
    return img;
}

void BM_MinMaxGradient(benchmark::State& state) {
    const CImage source(card());
    CImage img(source);
    for (auto _ : state) {
        img = source;
        MinMaxGradient(img, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK(BM_MinMaxGradient)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
cv::Mat morphKernel(int kind) {
    if (kind == 1)
        return (cv::Mat_<uchar>(3, 3) << 0, 1, 0, 1, 0, 1, 0, 1, 0);
    if (kind == 2)
        return (cv::Mat_<uchar>(3, 3) << 1, 1, 1, 1, 0, 1, 1, 1, 1);
    return (cv::Mat_<uchar>(5, 5) << 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
            0);
}

// dilate - erode with the kernel of the kind, its centre left out as the library's is.
void BM_OpenCV_MorphGradient(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(card());
    const cv::Mat kernel = morphKernel(static_cast<int>(state.range(0)));
    cv::Mat dst;
    for (auto _ : state) {
        cv::morphologyEx(src, dst, cv::MORPH_GRADIENT, kernel);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_OpenCV_MorphGradient)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

#endif

// The min-max gradient of each kind on the grey card, eurotext page and 300-DPI page, beside OpenCV's
// morphological gradient with the same neighbourhood on the same pixels.
void runMinMaxGradientOn(benchmark::State& state, const std::string& role, int kind) {
    const CImage* img = speed_images::image(state, role, false);
    if (!img)
        return;
    speed_images::timeInPlace(state, *img, [kind](CImage& im) { MinMaxGradient(im, kind); });
}

#if QUINDLE_BENCH_OPENCV
void runOpenCvMorphGradientOn(benchmark::State& state, const std::string& role, int kind) {
    const CImage* img = speed_images::image(state, role, false);
    if (!img)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(*img), kernel = morphKernel(kind);
    cv::Mat dst;
    for (auto _ : state) {
        cv::morphologyEx(src, dst, cv::MORPH_GRADIENT, kernel);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, *img);
}
#endif

const bool g_registeredOn = [] {
    for (const char* role : speed_images::kRoles)
        for (const int kind : {1, 2, 4}) {
            const std::string suffix = std::string(role) + "/" + std::to_string(kind), r(role);
            benchmark::RegisterBenchmark(("BM_MinMaxGradientOn/" + suffix).c_str(), [=](benchmark::State& s) {
                runMinMaxGradientOn(s, r, kind);
            })->Unit(benchmark::kMillisecond);
#if QUINDLE_BENCH_OPENCV
            benchmark::RegisterBenchmark(("BM_OpenCV_MorphGradientOn/" + suffix).c_str(),
                                         [=](benchmark::State& s) { runOpenCvMorphGradientOn(s, r, kind); })
                ->Unit(benchmark::kMillisecond);
#endif
        }
    return true;
}();

// Eight weak sensor columns in a 24-bit scan, corrected band by band.
void BM_LineScanCorrection(benchmark::State& state) {
    CImage source(kW, kH, 24);
    for (int y = 0; y < kH; ++y) {
        BYTE* p = source.GetPtrXY(0, y);
        const BYTE* g = card().GetPtrXY(0, y);
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                p[3 * x + c] = static_cast<BYTE>(x % 127 == 5 ? g[x] * 7 / 10 : g[x]);
    }
    CImage img(source);
    for (auto _ : state) {
        img = source;
        for (int band = 0; band < 3; ++band)
            DoLineScanSmooth(img, band, 3);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK(BM_LineScanCorrection)->Unit(benchmark::kMillisecond);

// The dark text blocks and the stripe, as one class value 0, the rest 1.
const CImage& classMap() {
    static const CImage img = [] {
        CImage m(card());
        for (int y = 0; y < kH; ++y) {
            BYTE* p = m.GetPtrXY(0, y);
            for (int x = 0; x < kW; ++x)
                p[x] = p[x] < 100 ? 0 : 1;
        }
        return m;
    }();
    return img;
}

void BM_FindBiggestBlobs(benchmark::State& state) {
    CImage img(classMap());
    int sizes[10];
    for (auto _ : state) {
        unsigned count = 10;
        benchmark::DoNotOptimize(FindBiggestBlobsOnColorsImg(img, 0, sizes, count));
    }
    setPixelsProcessed(state, img);
}
BENCHMARK(BM_FindBiggestBlobs)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_ConnectedComponents(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(classMap()) == 0;
    cv::Mat labels, stats, centroids;
    for (auto _ : state) {
        const int n = cv::connectedComponentsWithStats(src, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(n);
    }
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_OpenCV_ConnectedComponents)->Unit(benchmark::kMillisecond);
#endif

void BM_IsHMagneticStrip(benchmark::State& state) {
    CImage img(card());
    for (auto _ : state)
        benchmark::DoNotOptimize(fnQuindle_IsHMagneticStrip(img, false, true));
    setPixelsProcessed(state, img);
}
BENCHMARK(BM_IsHMagneticStrip)->Unit(benchmark::kMillisecond);

void BM_RemoveFrames(benchmark::State& state) {
    // A field of 600 x 80 cut from the text area with a frame around it.
    CImage field(600, 80, 8);
    for (int y = 0; y < 80; ++y) {
        BYTE* p = field.GetPtrXY(0, y);
        const BYTE* s = card().GetPtrXY(100, 300 + y);
        for (int x = 0; x < 600; ++x)
            p[x] = (x == 2 || x == 597 || y == 2 || y == 77) ? 0 : s[x];
    }
    CImage img(field);
    for (auto _ : state) {
        img = field;
        fnQuindle_Remove_Frames(img, 8);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK(BM_RemoveFrames)->Unit(benchmark::kMicrosecond);

} // namespace
