// The card frame detector's reduction to 1/8 and its edge stage on a synthetic scan of 1256 x 878 pixels
// (an ID-1 card turned by 1.5 degrees on a dark bed), and the stages up to the line filters, beside
// OpenCV's resize (INTER_AREA) to 1/8 and its Canny with findContours on the same reduced image, one
// thread; and the photo-box finder on a 300 x 380 picture field.
#include "CImage.h"
#include "QuindleFrame.h"
#include "contours/CContours.h"
#include "frame/CFrameDetection.h"
#include "frame/FrameReducers.h"
#include "imaging/edges/Canny.h"

#include "support/BenchImages.h"
#include "support/SyntheticScan.h"

#include <benchmark/benchmark.h>

#include <cstring>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const CImage& scan() {
    static const CImage img = [] {
        synthetic_scan::ScanOptions o;
        o.angleDeg = 1.5;
        synthetic_scan::Scan s;
        synthetic_scan::makeScan(o, s);
        return s.image;
    }();
    return img;
}

// The reduced image the detector makes of the scan (normal scanner: colour-aware, green channel).
const CImage& reducedScan() {
    static const CImage img = [] {
        CImage out;
        ReduceColourAware(scan(), out, 8, kChannelGreen);
        return out;
    }();
    return img;
}

void setFrameEdgeSettings() {
    g_Canny.SetPreventRepeatContoursSw(false);
    g_Canny.m_nMaxSpots = 4000;
    g_Canny.m_bTableLines = true;
    g_Canny.m_nTableLineParam = 25;
    g_Canny.m_nMinLineLength = 10;
    g_Canny.m_nLineAngle = 40;
    mainContours.ReInitializMem(4000, 1024);
}

void BM_FrameReduce(benchmark::State& state, bool colourAware) {
    const CImage& src = scan();
    CImage out;
    for (auto _ : state) {
        if (colourAware)
            ReduceColourAware(src, out, 8, kChannelGreen);
        else
            ReduceWeightedMean(src, out, 8, kChannelGreen);
        benchmark::DoNotOptimize(out.GetBits());
    }
    bench_images::setPixelsProcessed(state, src);
}
BENCHMARK_CAPTURE(BM_FrameReduce, colour_aware, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameReduce, plain, false)->Unit(benchmark::kMicrosecond);

// The edge stage alone: edges of the reduced image into line records of buffer 3.
void BM_FrameReducedEdges(benchmark::State& state) {
    setFrameEdgeSettings();
    CFrameDetection det;
    det.m_cardWr = 127.0f;
    CImage work;
    for (auto _ : state) {
        state.PauseTiming();
        work = reducedScan(); // the edge detector stretches its source in place
        state.ResumeTiming();
        det.FindReducedEdges(work, scan().GetWidth(), scan().GetHeight());
        benchmark::DoNotOptimize(mainContours.tableLines[kFrameBuffer].count);
    }
    g_Canny.m_bTableLines = false;
    state.counters["lines"] = mainContours.tableLines[kFrameBuffer].count;
    bench_images::setPixelsProcessed(state, reducedScan());
}
BENCHMARK(BM_FrameReducedEdges)->Unit(benchmark::kMicrosecond);

// Reduction and edges together, counted in pixels of the scan.
void BM_FrameReduceAndEdges(benchmark::State& state) {
    setFrameEdgeSettings();
    CFrameDetection det;
    det.m_cardWr = 127.0f;
    CImage reduced;
    bool red = false;
    for (auto _ : state) {
        det.MakeReducedImage(scan(), reduced, false, red);
        det.FindReducedEdges(reduced, scan().GetWidth(), scan().GetHeight());
        benchmark::DoNotOptimize(mainContours.tableLines[kFrameBuffer].count);
    }
    g_Canny.m_bTableLines = false;
    bench_images::setPixelsProcessed(state, scan());
}
BENCHMARK(BM_FrameReduceAndEdges)->Unit(benchmark::kMicrosecond);

// The whole detection as far as it goes: gates, reduction, edges, side marks, margins and filters.
void BM_FrameDetectionStages(benchmark::State& state) {
    CImage img(scan());
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnQuindle_FrameDetection(img, false, true, false, 0, 0));
    }
    bench_images::setPixelsProcessed(state, scan());
}
BENCHMARK(BM_FrameDetectionStages)->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVResizeArea(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(scan());
    const cv::Size size((scan().GetWidth() + 4) / 8, (scan().GetHeight() + 4) / 8);
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(src, out, size, 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
    bench_images::setPixelsProcessed(state, scan());
}
BENCHMARK(BM_OpenCVResizeArea)->Unit(benchmark::kMicrosecond);

void BM_OpenCVCannyReduced(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(reducedScan());
    cv::Mat edges;
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        cv::Canny(src, edges, 50, 150, 3, true);
        cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.size());
    }
    state.counters["contours"] = static_cast<double>(contours.size());
    bench_images::setPixelsProcessed(state, reducedScan());
}
BENCHMARK(BM_OpenCVCannyReduced)->Unit(benchmark::kMicrosecond);

void BM_OpenCVResizeAndCanny(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(scan());
    const cv::Size size((scan().GetWidth() + 4) / 8, (scan().GetHeight() + 4) / 8);
    cv::Mat small, green, edges;
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        cv::resize(src, small, size, 0, 0, cv::INTER_AREA);
        cv::extractChannel(small, green, 1);
        cv::Canny(green, edges, 50, 150, 3, true);
        cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.size());
    }
    bench_images::setPixelsProcessed(state, scan());
}
BENCHMARK(BM_OpenCVResizeAndCanny)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

namespace {

// A 300 x 380 photo field with a double printed frame turned by 2 degrees.
CImage photoField() {
    CImage img(300, 380, 24);
    img.Set(230);
    auto box = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (x < x0 + 3 || x > x1 - 3 || y < y0 + 3 || y > y1 - 3)
                    std::memset(img.GetPtrXY(x, y), 40, 3);
    };
    box(15, 15, 284, 364);
    box(25, 25, 274, 354);
    img.Rotate(2.0f, 230, 1.0f);
    return img;
}

void BM_PicFrameDetection(benchmark::State& state) {
    const CImage field = photoField();
    CImage work;
    for (auto _ : state) {
        state.PauseTiming();
        work = field;
        state.ResumeTiming();
        fnQuindle_PicFrameDetection_1(work, false, 0);
        benchmark::DoNotOptimize(work.GetBits());
    }
    state.counters["cut_width"] = work.GetWidth();
    bench_images::setPixelsProcessed(state, field);
}
BENCHMARK(BM_PicFrameDetection)->Unit(benchmark::kMicrosecond);

} // namespace
