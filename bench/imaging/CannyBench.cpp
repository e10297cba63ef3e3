// The Canny driver turning the card (24-bit and grey), the eurotext page and the composed 300-DPI page
// into chain-coded spots of the contour store, with and without the chain post-processing, beside
// OpenCV's Canny (L2 gradient, thresholds 50 and 150) followed by findContours on the same pixels, one
// thread; and the suppression and following stages of the grey card on their own.
#include "CContours.h"
#include "CImage.h"
#include "QuindleColour.h"
#include "QuindleImaging.h"
#include "imaging/edges/Canny.h"

#include "support/BenchImages.h"
#include "support/SpeedImages.h"
#include "support/StoreSizing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Images by role: "card24" (the card in colour), and the grey card, eurotext page and composed page.
const CImage* benchImage(benchmark::State& state, const std::string& role) {
    return role == "card24" ? speed_images::image(state, "card", true)
                            : speed_images::image(state, role, false);
}

void BM_Edges2Contours(benchmark::State& state, std::string role, bool postProcess) {
    const CImage* original = benchImage(state, role);
    if (!original)
        return;
    bench_stores::sizeCannyFor(*original);
    g_Canny.SetPreventRepeatContoursSw(false);
    CImage src, mag, edges;
    uint32_t hist[256];
    for (auto _ : state) {
        // The driver stretches the source in place: every run starts from the original.
        state.PauseTiming();
        src = *original;
        state.ResumeTiming();
        g_Canny.Edges2Contours(src, mag, edges, 0, hist, 5, 0, 1, 95, false, postProcess, 4);
        benchmark::DoNotOptimize(mainContours.nSpots[0]);
        benchmark::DoNotOptimize(edges.GetBits());
    }
    long long codes = 0;
    for (int i = 0; i < mainContours.nSpots[0]; ++i)
        codes += mainContours.pSpots[0][i].PathLen;
    if (bench_stores::filled(mainContours, 0))
        state.SkipWithError("the store filled up: the run measured part of the image");
    state.counters["spots"] = mainContours.nSpots[0];
    state.counters["codes"] = static_cast<double>(codes);
    state.counters["threshold"] = g_Canny.m_nEdgeThreshold;
    state.counters["width"] = original->GetWidth();
    state.SetItemsProcessed(state.iterations() * original->GetWidth() * original->GetHeight());
}

// The two stages after the gradient on their own: suppression, and following with its post-processing.
void BM_CannyStage(benchmark::State& state, std::string role, bool follow) {
    const CImage* original = benchImage(state, role);
    if (!original)
        return;
    bench_stores::sizeCannyFor(*original);
    g_Canny.SetPreventRepeatContoursSw(false);
    CImage src(*original), mag, edges, work;
    uint32_t hist[256];
    // One full run leaves the driver's fields and the store set up for the stage runs.
    g_Canny.Edges2Contours(src, mag, edges, 0, hist, 5, 0, 1, 95, false, true, 4);
    src = *original;
    fnQuindle_HistogramStratch(src, 0.02f, 95);
    CImage dir;
    g_Canny.GradMagDir4x4(src, mag, dir);
    g_Canny.NonMaxSuppress16(mag, dir, edges, 5);
    for (auto _ : state) {
        if (follow) {
            state.PauseTiming();
            work = edges;
            mainContours.nSpots[0] = 0;
            mainContours.InitSpotsSort(src.GetWidth(), src.GetHeight(), 3, 33);
            state.ResumeTiming();
            g_Canny.ChainEdges(mag, dir, work, hist, 0, 1, true, false);
        } else {
            g_Canny.NonMaxSuppress16(mag, dir, work, 5);
        }
        benchmark::DoNotOptimize(work.GetBits());
    }
    state.counters["spots"] = mainContours.nSpots[0];
    state.SetItemsProcessed(state.iterations() * original->GetWidth() * original->GetHeight());
}
BENCHMARK_CAPTURE(BM_CannyStage, suppress_card, std::string("card"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CannyStage, follow_card, std::string("card"), true)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVCannyFindContours(benchmark::State& state, std::string role) {
    const CImage* img = benchImage(state, role);
    if (!img)
        return;
    cv::setNumThreads(1);
    const int w = img->GetWidth(), h = img->GetHeight(), bpp = img->GetBitCount() / 8;
    cv::Mat src(h, w, bpp == 3 ? CV_8UC3 : CV_8UC1);
    for (int y = 0; y < h; ++y)
        std::memcpy(src.ptr(y), img->GetPtrXY(0, y), static_cast<size_t>(w) * bpp);
    cv::Mat edges;
    std::vector<std::vector<cv::Point>> contours;
    size_t points = 0;
    for (auto _ : state) {
        cv::Canny(src, edges, 50, 150, 3, true);
        cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        points = 0;
        for (const auto& c : contours)
            points += c.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["spots"] = static_cast<double>(contours.size());
    state.counters["codes"] = static_cast<double>(points);
    state.counters["width"] = w;
    state.SetItemsProcessed(state.iterations() * w * h);
}
#endif

const bool g_registered = [] {
    for (const char* role : {"card24", "card", "eurotext", "page"}) {
        // With the chain post-processing (gap closing, closed-spot marks, lines, path features), and
        // without it: the detector alone, the work OpenCV's pair does.
        benchmark::RegisterBenchmark((std::string("BM_Edges2Contours/") + role).c_str(), BM_Edges2Contours,
                                     std::string(role), true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Edges2ContoursNoPost/") + role).c_str(),
                                     BM_Edges2Contours, std::string(role), false)
            ->Unit(benchmark::kMillisecond);
#if QUINDLE_BENCH_OPENCV
        benchmark::RegisterBenchmark((std::string("BM_OpenCVCannyFindContours/") + role).c_str(),
                                     BM_OpenCVCannyFindContours, std::string(role))
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

} // namespace
