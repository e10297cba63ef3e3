// Uneven-illumination adjustment and colour sharpening on a drawn card of ID-1 size at 300 DPI
// (1011 x 638, 24-bit, lit unevenly from one corner), beside OpenCV's nearest work: per-band histogram
// equalisation and CLAHE tiles, and a box-filter colour weighting (OpenCV held to one thread).
#include "CImage.h"
#include "QuindleBinarise.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

// Paper dim towards the top-left and bright towards the bottom-right, covered by rows of dark boxes.
const CImage& unevenCard() {
    static const CImage img = [] {
        const int w = 1011, h = 638;
        CImage c(w, h, 24);
        for (int y = 0; y < h; ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x, p += 3) {
                const float s = (static_cast<float>(x) / w + static_cast<float>(y) / h) / 2;
                const int light = 60 + static_cast<int>(100 * std::clamp((s - 0.5f) / 0.3f, 0.0f, 1.0f));
                const bool ink = (y % 24) >= 8 && (y % 24) < 18 && (x % 14) >= 3 && (x % 14) < 10;
                const int v = ink ? light * 3 / 10 : light;
                p[0] = static_cast<BYTE>(std::min(v + 10, 255));
                p[1] = static_cast<BYTE>(v);
                p[2] = static_cast<BYTE>(std::max(v - 10, 0));
            }
        }
        return c;
    }();
    return img;
}

void BM_AdjustNonHomogenousImage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(unevenCard());
        state.ResumeTiming();
        AdjustNonHomogenousImage(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, unevenCard());
}
BENCHMARK(BM_AdjustNonHomogenousImage)->Unit(benchmark::kMillisecond);

void BM_SharpImageByColors(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(unevenCard());
        state.ResumeTiming();
        fnQuindle_SharpImageByColors(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, unevenCard());
}
BENCHMARK(BM_SharpImageByColors)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_EqualizeAndClahe(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(unevenCard());
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(16, 16));
    std::vector<cv::Mat> bands;
    for (auto _ : state) {
        cv::split(src, bands);
        for (cv::Mat& b : bands) {
            cv::equalizeHist(b, b);
            clahe->apply(b, b);
        }
        cv::Mat out;
        cv::merge(bands, out);
        benchmark::DoNotOptimize(out.data);
    }
    setPixelsProcessed(state, unevenCard());
}
BENCHMARK(BM_OpenCV_EqualizeAndClahe)->Unit(benchmark::kMillisecond);

void BM_OpenCV_BoxColourWeighting(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(unevenCard());
    const int k = 60; // the window the library takes for a card of this height
    std::vector<cv::Mat> bands;
    for (auto _ : state) {
        cv::split(src, bands);
        cv::Mat b, g, r, ab, ar, out;
        bands[0].convertTo(b, CV_32F);
        bands[1].convertTo(g, CV_32F);
        bands[2].convertTo(r, CV_32F);
        cv::boxFilter(r, ar, CV_32F, cv::Size(k + 1, k + 1));
        cv::boxFilter(b, ab, CV_32F, cv::Size(k + 1, k + 1));
        cv::Mat v = g.mul(r / ar).mul(b / ab);
        v.convertTo(out, CV_8U);
        benchmark::DoNotOptimize(out.data);
    }
    setPixelsProcessed(state, unevenCard());
}
BENCHMARK(BM_OpenCV_BoxColourWeighting)->Unit(benchmark::kMillisecond);
#endif

} // namespace
