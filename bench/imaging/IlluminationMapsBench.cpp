// Illumination and ridge maps and the hill-line tracking on a drawn card of ID-1 size at 300 DPI
// (1011 x 638), beside OpenCV's same window minimum (erode of the channel minimum) and its nearest work
// for the contrast map (the morphological gradient, dilate minus erode, of the grey card). The contrast
// maps write their two diagnostic bitmaps on every call, as they do in use; they go to a scratch folder.
#include "CHills_Detection.h"
#include "CImage.h"
#include "QuindleColour.h"
#include "WinPath.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

constexpr int kW = 1011, kH = 638;

// Paper shaded from left to right, rows of dark glyph boxes, and a few bright horizontal ridges.
const CImage& colourCard() {
    static const CImage img = [] {
        CImage c(kW, kH, 24);
        for (int y = 0; y < kH; ++y) {
            BYTE* p = c.GetPtrXY(0, y);
            for (int x = 0; x < kW; ++x, p += 3) {
                int v = 150 + 60 * x / kW;
                if ((y % 40) >= 12 && (y % 40) < 26 && (x % 16) >= 3 && (x % 16) < 11)
                    v = 50;
                const int ridge = y % 90;
                if (ridge < 9)
                    v = std::min(255,
                                 v + static_cast<int>(60 * std::exp(-0.5 * std::pow((ridge - 4) / 2.0, 2))));
                p[0] = static_cast<BYTE>(std::min(v + 10, 255));
                p[1] = static_cast<BYTE>(v);
                p[2] = static_cast<BYTE>(std::max(v - 15, 0));
            }
        }
        return c;
    }();
    return img;
}

const CImage& greyCard() {
    static const CImage img = [] {
        CImage g(colourCard());
        g.ColorToGray();
        return g;
    }();
    return img;
}

// "\results\..." of the contrast maps resolves into a temporary folder while a benchmark runs.
struct ScratchBase {
    ScratchBase() {
        const auto dir = std::filesystem::temp_directory_path() / "quindle_illumination_bench";
        std::filesystem::create_directories(dir / "results");
        SetPathBase(dir.wstring().c_str());
    }
    ~ScratchBase() { SetPathBase(L""); }
};

template <void (*Op)(CImage&, int)> void runMap(benchmark::State& state, const CImage& src, int arg) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(src);
        state.ResumeTiming();
        Op(img, arg);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, src);
}

void BM_RGB_MinV(benchmark::State& state) {
    runMap<fnQuindle_RGB_MinV>(state, colourCard(), kH / 12);
}
BENCHMARK(BM_RGB_MinV)->Unit(benchmark::kMillisecond);

void BM_RGB_MaxV_Minus_MinV_Colour(benchmark::State& state) {
    ScratchBase base;
    runMap<fnQuindle_RGB_MaxV_Minus_MinV>(state, colourCard(), 0);
}
BENCHMARK(BM_RGB_MaxV_Minus_MinV_Colour)->Unit(benchmark::kMillisecond);

void BM_RGB_MaxV_Minus_MinV_Grey(benchmark::State& state) {
    ScratchBase base;
    runMap<fnQuindle_RGB_MaxV_Minus_MinV>(state, greyCard(), 0);
}
BENCHMARK(BM_RGB_MaxV_Minus_MinV_Grey)->Unit(benchmark::kMillisecond);

void BM_Laplasian_On_MaxMin(benchmark::State& state) {
    ScratchBase base;
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(greyCard());
        state.ResumeTiming();
        fnQuindle_Laplasian_On_MaxMin(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, greyCard());
}
BENCHMARK(BM_Laplasian_On_MaxMin)->Unit(benchmark::kMillisecond);

void BM_Laplasian_On_fAv(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(greyCard());
        state.ResumeTiming();
        fnQuindle_Laplasian_On_fAv(img);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, greyCard());
}
BENCHMARK(BM_Laplasian_On_fAv)->Unit(benchmark::kMillisecond);

void BM_Locate_Hills(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(greyCard());
        CHills_Detection hills(kW, kH);
        state.ResumeTiming();
        hills.Locate_Hills(img);
        benchmark::DoNotOptimize(hills.m_nLines);
    }
    setPixelsProcessed(state, greyCard());
}
BENCHMARK(BM_Locate_Hills)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_ErodeOfChannelMinimum(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(colourCard());
    const int r = kH / 12;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    std::vector<cv::Mat> bands;
    for (auto _ : state) {
        cv::split(src, bands);
        cv::Mat m, out;
        cv::min(bands[0], bands[1], m);
        cv::min(m, bands[2], m);
        cv::erode(m, out, kernel);
        benchmark::DoNotOptimize(out.data);
    }
    setPixelsProcessed(state, colourCard());
}
BENCHMARK(BM_OpenCV_ErodeOfChannelMinimum)->Unit(benchmark::kMillisecond);

void BM_OpenCV_MorphGradientGrey(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(greyCard());
    const int r = std::max(kH / 12, 4);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    for (auto _ : state) {
        cv::Mat out;
        cv::morphologyEx(src, out, cv::MORPH_GRADIENT, kernel);
        benchmark::DoNotOptimize(out.data);
    }
    setPixelsProcessed(state, greyCard());
}
BENCHMARK(BM_OpenCV_MorphGradientGrey)->Unit(benchmark::kMillisecond);
#endif

} // namespace
