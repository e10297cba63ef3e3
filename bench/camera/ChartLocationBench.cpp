// The calibration chart location on a 2048 x 1536 photograph of the chart (soft, noisy, turned by 1.5
// degrees) and its first step, the grid lines alone, with the error of the 81 cell centres against the
// drawn ones; beside them OpenCV's cornerSubPix
// refining the located cell corners on the same pixels, and calibrateCamera fitted to the located
// centres (its reprojection error), one thread.
#include "CImage.h"
#include "QuindleCamera.h"
#include "camera/CVornCam_Utils.h"
#include "tests/support/CalibrationChart.h"

#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using chart_fixtures::ChartLayout;

const ChartLayout& benchLayout() {
    static const ChartLayout layout = [] {
        ChartLayout s;
        s.angleDeg = 1.5f;
        s.blurSigma = 1.5f;
        s.noiseSigma = 2.0f;
        return s;
    }();
    return layout;
}

const CImage& benchChart() {
    static const CImage chart = chart_fixtures::drawChart(benchLayout());
    return chart;
}

// Worst and mean distance of 81 centres from the drawn ones.
void centreErrors(const SPoint* centres, double& worst, double& mean) {
    worst = mean = 0.0;
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            const SPoint want = chart_fixtures::cellCentre(benchLayout(), r, c);
            const double d =
                std::hypot(centres[r * kChartSide + c].x - want.x, centres[r * kChartSide + c].y - want.y);
            worst = std::max(worst, d);
            mean += d / kChartCells;
        }
}

void reportCentres(benchmark::State& state, const SPoint* centres) {
    double worst, mean;
    centreErrors(centres, worst, mean);
    state.counters["centre_err_max_px"] = worst;
    state.counters["centre_err_mean_px"] = mean;
}

// Locates the bench chart once; false when it is not found.
bool locatedCentres(SPoint* centres) {
    CImage img = benchChart();
    return fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, centres, 1) < 1000.0f;
}

void BM_LocateCalibrationRectangles(benchmark::State& state) {
    CImage img = benchChart();
    SPoint centres[kChartCells];
    float error = 1001.0f;
    for (auto _ : state) {
        error = fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, centres, 1);
        benchmark::DoNotOptimize(error);
    }
    if (error >= 1000.0f) {
        state.SkipWithError("chart not located");
        return;
    }
    reportCentres(state, centres);
    bench_images::setPixelsProcessed(state, img);
}
BENCHMARK(BM_LocateCalibrationRectangles)->Unit(benchmark::kMillisecond);

// The grid lines alone, the first step of the location.
void BM_LocateFocusRectangles(benchmark::State& state) {
    CImage img = benchChart();
    SPoint centres[kChartCells];
    float r = 1000.0f;
    for (auto _ : state) {
        r = fnQuindle_LocateFocusRectangles(img, 0, 1, centres);
        benchmark::DoNotOptimize(r);
    }
    if (r != 0.0f) {
        state.SkipWithError("grid lines not found");
        return;
    }
    reportCentres(state, centres);
    bench_images::setPixelsProcessed(state, img);
}
BENCHMARK(BM_LocateFocusRectangles)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

void BM_OpenCV_CornerSubPix(benchmark::State& state) {
    SPoint located[kChartCells];
    if (!locatedCentres(located)) {
        state.SkipWithError("chart not located");
        return;
    }
    // The four corners of every matched cell as the location left them.
    std::vector<cv::Point2f> start;
    std::vector<int> cellOf;
    for (int i = 0; i < kChartCells; ++i) {
        const CALIB_CELL& cell = g_VornCamUtils.m_cells[i];
        if (!cell.matched)
            continue;
        for (const SPoint& p : cell.corners) {
            start.emplace_back(p.x, p.y);
            cellOf.push_back(i);
        }
    }
    cv::Mat grey;
    cv::cvtColor(bench_images::toMat(benchChart()), grey, cv::COLOR_BGR2GRAY);
    const cv::TermCriteria criteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.01);
    std::vector<cv::Point2f> corners;
    for (auto _ : state) {
        corners = start;
        cv::cornerSubPix(grey, corners, cv::Size(5, 5), cv::Size(-1, -1), criteria);
        benchmark::DoNotOptimize(corners.data());
    }
    // Cell centres from the refined corners, unmatched cells at the located centre.
    SPoint centres[kChartCells];
    std::copy(located, located + kChartCells, centres);
    std::vector<int> counts(kChartCells, 0);
    for (size_t k = 0; k < corners.size(); ++k) {
        SPoint& c = centres[cellOf[k]];
        if (counts[cellOf[k]]++ == 0)
            c = SPoint{0.0f, 0.0f};
        c.x += corners[k].x / 4.0f;
        c.y += corners[k].y / 4.0f;
    }
    reportCentres(state, centres);
    state.counters["corners"] = static_cast<double>(corners.size());
    bench_images::setPixelsProcessed(state, benchChart());
}
BENCHMARK(BM_OpenCV_CornerSubPix)->Unit(benchmark::kMillisecond);

void BM_OpenCV_CalibrateCamera(benchmark::State& state) {
    SPoint located[kChartCells];
    if (!locatedCentres(located)) {
        state.SkipWithError("chart not located");
        return;
    }
    // The printed chart (mode 0 cells of 9.62 x 5.66 mm) against the located centres, one view; the
    // principal point is held at the image centre and the distortion limited to k1 and k2.
    std::vector<std::vector<cv::Point3f>> object(1);
    std::vector<std::vector<cv::Point2f>> image(1);
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            object[0].emplace_back(9.62f * static_cast<float>(c), 5.66f * static_cast<float>(r), 0.0f);
            image[0].emplace_back(located[r * kChartSide + c].x, located[r * kChartSide + c].y);
        }
    const cv::Size size(benchChart().GetWidth(), benchChart().GetHeight());
    const int flags = cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_PRINCIPAL_POINT |
                      cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K3 | cv::CALIB_FIX_ASPECT_RATIO;
    double rms = 0.0;
    for (auto _ : state) {
        cv::Mat camera =
            (cv::Mat_<double>(3, 3) << 4000, 0, size.width / 2.0, 0, 4000, size.height / 2.0, 0, 0, 1);
        cv::Mat distortion = cv::Mat::zeros(5, 1, CV_64F);
        std::vector<cv::Mat> rvecs, tvecs;
        try {
            rms = cv::calibrateCamera(object, image, size, camera, distortion, rvecs, tvecs, flags);
        } catch (const cv::Exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        benchmark::DoNotOptimize(rms);
    }
    state.counters["reprojection_rms_px"] = rms;
}
BENCHMARK(BM_OpenCV_CalibrateCamera)->Unit(benchmark::kMillisecond);

#endif

} // namespace
