// The card frame detector's reduction to 1/8 and its edge stage on a synthetic scan of 1256 x 878 pixels
// (an ID-1 card turned by 1.5 degrees on a dark bed) beside OpenCV's resize (INTER_AREA) to 1/8 and its
// Canny with findContours on the same reduced image; the whole detection with its rotation and crop on a
// scan of 1200 x 822 (the card turned by 3 degrees) beside OpenCV's usual document-scanner road (grey,
// GaussianBlur, Canny, findContours, approxPolyDP of the largest contour, minAreaRect, warpAffine and
// crop), with the angle and corner errors of both, and the rotation and crop alone beside warpAffine; one
// thread. The older detection on the same scan, beside the same OpenCV road, and its plastic-card search
// in the worst case (64 lines on every side). And the photo-box finder and the photo-box marks on a
// 300 x 380 picture field, and the single-scanner finder on a 1200 x 800 scan.
#include "CContours.h"
#include "CImage.h"
#include "QuindleFrame.h"
#include "frame/CFrameDetection.h"
#include "frame/FrameReducers.h"
#include "imaging/edges/Canny.h"

#include "support/BenchImages.h"
#include "support/OpenCvScannerRoad.h"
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

// The edge settings the frame detector itself applies (its spot limit and store are the library's own,
// for the reduced image, an eighth of the scan a side).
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

// Times run(work) on a fresh copy of src per iteration (the copy untimed), in pixels of src per second;
// work holds the last result.
template <class Run> void timeOnCopies(benchmark::State& state, const CImage& src, CImage& work, Run run) {
    for (auto _ : state) {
        state.PauseTiming();
        work = src;
        state.ResumeTiming();
        run(work);
        benchmark::DoNotOptimize(work.GetBits());
    }
    bench_images::setPixelsProcessed(state, src);
}

// A detection run on fresh copies of the turned scan, with its last result, the time and angle error the
// getter reports and the size of the crop as counters.
template <class Detect> void timeDetection(benchmark::State& state, Detect detect) {
    CImage img;
    int result = 0;
    timeOnCopies(state, turnedScan().image, img, [&](CImage& work) { result = detect(work); });
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    fnQuindle_GetFrameDetectionResults(frame, angle, ms);
    state.counters["result"] = result;
    state.counters["find_ms"] = ms; // the detector's own time, before the turn and crop
    state.counters["angle_err_deg"] = std::fabs(angle + kTurnedScanAngle);
    state.counters["crop_w"] = img.GetWidth();
    state.counters["crop_h"] = img.GetHeight();
}

// The whole detection on a fresh copy of the scan: gates, reduction, edges, side marks, margins, filters,
// choice and fit of the frame, border lines, rotation and crop. The frame corners are the detector's
// (reduced pixels scaled by 8, as its crop positions are), the angle the one the getter reports; the
// correction that levels the scan is -3 degrees.
void BM_FrameDetection(benchmark::State& state) {
    timeDetection(state, [](CImage& img) { return fnQuindle_FrameDetection(img, false, true, false, 0, 0); });
    // The corners of the lines the detection ended with (its repairs may have moved lines after the last
    // corners it computed).
    g_FrameDetection.ComputeCorners(mainContours);
    Point corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = {8.0 * g_FrameDetection.m_corner[k].x, 8.0 * g_FrameDetection.m_corner[k].y};
    state.counters["corner_err_px"] = cornerError(corners);
}
BENCHMARK(BM_FrameDetection)->Unit(benchmark::kMillisecond);

// The older detection on the same scan: presence test, min-max image, grey regions, spot contours, border
// lines and their judging, rotation and crop at scale 4. The corners are the crossings of the border
// lines it chose (image pixels, as its crop positions are).
void BM_FrameDetectionOld(benchmark::State& state) {
    timeDetection(state, [](CImage& img) { return fnQuindle_FrameDetection_Old(img, false, true, false); });
    const CFrameDetection& det = g_FrameDetection;
    double cornerErr = -1.0;
    if (std::all_of(det.m_chosen, det.m_chosen + 4, [](int c) { return c >= 0; })) {
        const CBorderLine* side[4];
        for (int k = 0; k < 4; ++k)
            side[k] = det.m_borderLines[det.m_chosen[k]];
        // Horizontal y = A x + B meets vertical x = A' y + B'.
        auto meet = [](const CBorderLine* h, const CBorderLine* v) {
            const double x = (double(v->A) * h->B + v->B) / (1.0 - double(h->A) * v->A);
            return Point{x, h->A * x + h->B};
        };
        const Point corners[4] = {meet(side[1], side[0]), meet(side[1], side[2]), meet(side[3], side[2]),
                                  meet(side[3], side[0])};
        cornerErr = cornerError(corners);
    }
    state.counters["corner_err_px"] = cornerErr;
}
BENCHMARK(BM_FrameDetectionOld)->Unit(benchmark::kMillisecond);

// The plastic-card search of the older detection in its worst case: 64 valid lines on every side, all
// parallel and spread over 6.3 quarter-size pixels, so that every one of the 64^4 combinations is a card
// outline and the outlines disagree (no line is dropped between iterations).
void BM_FramePlasticCardWorstCase(benchmark::State& state) {
    constexpr int kPerSide = 64;
    CFrameDetection det;
    det.m_cardWr = 254.0f, det.m_cardHr = 159.0f;
    const float base[4] = {20.0f, 30.0f, 274.0f, 189.0f}; // left, top, right, bottom
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kPerSide; ++i) {
            auto* l = new CBorderLine;
            l->side = side;
            l->orientation = side % 2 ? CBorderLine::kHorizontal : CBorderLine::kVertical;
            l->B = base[side] + 0.1f * static_cast<float>(i);
            det.m_borderLines.Add(l);
        }
    for (auto _ : state) {
        det.FindPlasticCardFrame();
        benchmark::DoNotOptimize(det.m_fitsCard);
    }
    state.counters["fits_card"] = det.m_fitsCard;
    state.SetItemsProcessed(state.iterations() * int64_t(kPerSide) * kPerSide * kPerSide * kPerSide);
    state.SetLabel("items: combinations");
}
BENCHMARK(BM_FramePlasticCardWorstCase)->Unit(benchmark::kMillisecond);

// The rotation and crop alone: a stored frame re-applied to another copy of the scan.
void BM_FrameRotateAndCrop(benchmark::State& state) {
    const CImage& src = turnedScan().image;
    CImage img(src);
    fnQuindle_FrameDetection(img, false, true, false, 0, 0);
    timeOnCopies(state, src, img,
                 [](CImage& work) { fnQuindle_FrameDetection(work, false, false, false, 0, 0); });
    state.counters["crop_w"] = img.GetWidth();
}
BENCHMARK(BM_FrameRotateAndCrop)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
using bench_opencv::levelAngle;
using bench_opencv::ScannerRoad;
using bench_opencv::scannerRoad;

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
    CImage work;
    timeOnCopies(state, photoField(), work,
                 [](CImage& img) { fnQuindle_PicFrameDetection_1(img, false, 0); });
    state.counters["cut_width"] = work.GetWidth();
}
BENCHMARK(BM_PicFrameDetection)->Unit(benchmark::kMicrosecond);

// The photo-box marks on the same field (grey, smoothed, binarised, run-cut lines of the outer quarters).
void BM_PicFrameDetection2(benchmark::State& state) {
    CImage work;
    timeOnCopies(state, photoField(), work, [](CImage& img) { fnQuindle_PicFrameDetection_2(img, false); });
}
BENCHMARK(BM_PicFrameDetection2)->Unit(benchmark::kMicrosecond);

// The single-scanner finder on a 24-bit scan of 1200 x 800: a card on a bright lid, cut by the profiles.
void BM_FrameDetection4Cannon(benchmark::State& state) {
    CImage lid(1200, 800, 24);
    lid.Set(230);
    for (int y = 100; y < 738; ++y)
        std::memset(lid.GetPtrXY(92, y), 90, 1016 * 3);
    CImage work;
    timeOnCopies(state, lid, work, [](CImage& img) { fnQuindle_FrameDetection4Cannon(img, false); });
    state.counters["crop_w"] = work.GetWidth();
    state.counters["crop_h"] = work.GetHeight();
}
BENCHMARK(BM_FrameDetection4Cannon)->Unit(benchmark::kMicrosecond);

} // namespace
