// The card frame detector's reduction to 1/8 and its edge stage on a synthetic scan of 1256 x 878 pixels
// (an ID-1 card turned by 1.5 degrees on a dark bed) beside OpenCV's resize (INTER_AREA) to 1/8 and its
// Canny with findContours on the same reduced image; the whole detection with its rotation and crop on a
// scan of 1200 x 822 (the card turned by 3 degrees) beside OpenCV's usual document-scanner road (grey,
// GaussianBlur, Canny, findContours, approxPolyDP of the largest contour, minAreaRect, warpAffine and
// crop), with the angle and corner errors of both, and the rotation and crop alone beside warpAffine; one
// thread. And the photo-box finder on a 300 x 380 picture field.
#include "CImage.h"
#include "QuindleFrame.h"
#include "contours/CContours.h"
#include "frame/CFrameDetection.h"
#include "frame/FrameReducers.h"
#include "imaging/edges/Canny.h"

#include "support/BenchImages.h"
#include "support/SyntheticScan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

// The scan of the whole detection: about 1200 x 800, the card turned by 3 degrees.
const synthetic_scan::Scan& turnedScan() {
    static const synthetic_scan::Scan s = [] {
        synthetic_scan::ScanOptions o;
        o.angleDeg = 3.0;
        o.margin = 92;
        synthetic_scan::Scan out;
        synthetic_scan::makeScan(o, out);
        return out;
    }();
    return s;
}
constexpr double kTurnedScanAngle = 3.0;

struct Point {
    double x, y;
};

// The largest distance from a true corner of the turned scan's card to the nearest of four found ones.
double cornerError(const Point found[4]) {
    const synthetic_scan::Scan& s = turnedScan();
    double worst = 0.0;
    for (int k = 0; k < 4; ++k) {
        double best = 1e30;
        for (int j = 0; j < 4; ++j)
            best = std::min(best, std::hypot(found[j].x - s.cornerX[k], found[j].y - s.cornerY[k]));
        worst = std::max(worst, best);
    }
    return worst;
}

// The whole detection on a fresh copy of the scan: gates, reduction, edges, side marks, margins, filters,
// choice and fit of the frame, border lines, rotation and crop. The frame corners are the detector's
// (reduced pixels scaled by 8, as its crop positions are), the angle the one the getter reports; the
// correction that levels the scan is -3 degrees.
void BM_FrameDetection(benchmark::State& state) {
    const CImage& src = turnedScan().image;
    CImage img;
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        img = src;
        state.ResumeTiming();
        result = fnQuindle_FrameDetection(img, false, true, false, 0, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    fnQuindle_GetFrameDetectionResults(frame, angle, ms);
    // The corners of the lines the detection ended with (its repairs may have moved lines after the last
    // corners it computed).
    g_FrameDetection.ComputeCorners(mainContours);
    Point corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = {8.0 * g_FrameDetection.m_corner[k].x, 8.0 * g_FrameDetection.m_corner[k].y};
    state.counters["result"] = result;
    state.counters["angle_err_deg"] = std::fabs(angle + kTurnedScanAngle);
    state.counters["corner_err_px"] = cornerError(corners);
    state.counters["crop_w"] = img.GetWidth();
    state.counters["crop_h"] = img.GetHeight();
    bench_images::setPixelsProcessed(state, src);
}
BENCHMARK(BM_FrameDetection)->Unit(benchmark::kMillisecond);

// The rotation and crop alone: a stored frame re-applied to another copy of the scan.
void BM_FrameRotateAndCrop(benchmark::State& state) {
    const CImage& src = turnedScan().image;
    CImage img(src);
    fnQuindle_FrameDetection(img, false, true, false, 0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        img = src;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fnQuindle_FrameDetection(img, false, false, false, 0, 0));
    }
    state.counters["crop_w"] = img.GetWidth();
    bench_images::setPixelsProcessed(state, src);
}
BENCHMARK(BM_FrameRotateAndCrop)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
// The turn (degrees, counter-clockwise on the page as getRotationMatrix2D and CImage::Rotate take it)
// that levels a rectangle given by its corners: the slope of its edge nearest the horizontal, read from
// left to right (y downward).
double levelAngle(const cv::Point2f p[4]) {
    double best = 90.0;
    for (int k = 0; k < 4; ++k) {
        cv::Point2f a = p[k], b = p[(k + 1) % 4];
        if (b.x < a.x)
            std::swap(a, b);
        const double deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI;
        if (std::fabs(deg) < std::fabs(best))
            best = deg;
    }
    return best;
}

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
// The document scanner's road: the largest contour of the edges, its quadrilateral and the smallest
// rectangle around it, the image turned to level that rectangle and cropped to it.
struct ScannerRoad {
    cv::RotatedRect box;
    cv::Mat turned, crop;
};

void scannerRoad(const cv::Mat& bgr, ScannerRoad& road) {
    cv::Mat grey, blurred, edges;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
    cv::Canny(blurred, edges, 75, 200);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    size_t largest = 0;
    double largestArea = -1.0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const double a = cv::contourArea(contours[i]);
        if (a > largestArea)
            largestArea = a, largest = i;
    }
    if (contours.empty())
        return;
    std::vector<cv::Point> quad;
    cv::approxPolyDP(contours[largest], quad, 0.02 * cv::arcLength(contours[largest], true), true);
    road.box = cv::minAreaRect(quad);
    cv::Point2f p[4];
    road.box.points(p);
    const double correction = levelAngle(p);
    const cv::Mat turn = cv::getRotationMatrix2D(road.box.center, correction, 1.0);
    cv::warpAffine(bgr, road.turned, turn, bgr.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255));
    const float w = road.box.size.width, h = road.box.size.height;
    const float longSide = std::max(w, h), shortSide = std::min(w, h);
    cv::Rect r(cvRound(road.box.center.x - longSide / 2), cvRound(road.box.center.y - shortSide / 2),
               cvRound(longSide), cvRound(shortSide));
    r &= cv::Rect(0, 0, bgr.cols, bgr.rows);
    road.crop = road.turned(r).clone();
}

void BM_OpenCVDocumentScanner(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(turnedScan().image);
    ScannerRoad road;
    for (auto _ : state) {
        scannerRoad(src, road);
        benchmark::DoNotOptimize(road.crop.data);
    }
    cv::Point2f p[4];
    road.box.points(p);
    Point corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = {p[k].x, p[k].y};
    state.counters["angle_err_deg"] = std::fabs(levelAngle(p) + kTurnedScanAngle);
    state.counters["corner_err_px"] = cornerError(corners);
    state.counters["crop_w"] = road.crop.cols;
    state.counters["crop_h"] = road.crop.rows;
    bench_images::setPixelsProcessed(state, turnedScan().image);
}
BENCHMARK(BM_OpenCVDocumentScanner)->Unit(benchmark::kMillisecond);

// The turn and crop alone: warpAffine of the whole scan about its centre by the card's angle and the
// copy of the card's rectangle.
void BM_OpenCVWarpAffineAndCrop(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(turnedScan().image);
    const cv::Point2f centre((src.cols - 1) / 2.0f, (src.rows - 1) / 2.0f);
    const cv::Mat turn = cv::getRotationMatrix2D(centre, -kTurnedScanAngle, 1.0);
    const cv::Rect r(79, 79, 1035, 660);
    cv::Mat turned, crop;
    for (auto _ : state) {
        cv::warpAffine(src, turned, turn, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(255, 255, 255));
        crop = turned(r).clone();
        benchmark::DoNotOptimize(crop.data);
    }
    bench_images::setPixelsProcessed(state, turnedScan().image);
}
BENCHMARK(BM_OpenCVWarpAffineAndCrop)->Unit(benchmark::kMillisecond);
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
