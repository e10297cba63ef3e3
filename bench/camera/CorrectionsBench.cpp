// Corrections measured from the chart, on 2048 x 1536 images: the gain-map correction beside OpenCV's
// multiply by a float gain image; the lens fit from the 324 corners of a chart seen through a lens with
// k1 = 0.04 beside OpenCV's calibrateCamera on the same correspondences (the coefficients of both as
// counters: the two models differ, so signs and magnitudes are compared); the sensor-noise check. One
// thread each.
#include "CImage.h"
#include "QuindleCamera.h"
#include "camera/CVornCam_Utils.h"
#include "camera/CameraBenchImages.h"
#include "tests/support/CalibrationChart.h"

#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;
using camera_bench::kFrameH;
using camera_bench::kFrameW;

// Fall-off to 0.8 at the corners, as a library gain map.
float* fallOff() {
    // The first value scales the squared distance from the centre given by the last two, in units
    // of the frame width: 0.375 is 768 / 2048. A corner is at 0.5² + 0.375² = 0.390625, and 1 -
    // 0.512 x 0.390625 = 0.8, a gain of 1.25.
    static float k[5] = {-0.512f, 0, 0, 0.5f, 0.375f};
    return k;
}

void BM_FixColorDeformation(benchmark::State& state) {
    const CImage& frame = camera_bench::sharedFrame();
    // Starts as null; the computation allocates the map and the caller owns it, hence the delete[]
    // after the loop.
    unsigned char* map = nullptr;
    fnQuindle_ColorDeformationMapCompute(kFrameW, kFrameH, 0, fallOff(), map);
    CImage img;
    for (auto _ : state) {
        // The correction works in place, so without a fresh frame each pass would brighten the
        // result of the last one. The copy is kept out of the time.
        state.PauseTiming();
        img = frame;
        state.ResumeTiming();
        fnQuindle_FixColorDeformation(img, 0, map);
        benchmark::DoNotOptimize(img.GetBits());
    }
    delete[] map;
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_FixColorDeformation)->Unit(benchmark::kMillisecond);

void BM_ColorDeformationMap(benchmark::State& state) {
    for (auto _ : state) {
        // Allocation and release belong to the measured work here, and each map is freed within
        // its own pass.
        unsigned char* map = nullptr;
        fnQuindle_ColorDeformationMapCompute(kFrameW, kFrameH, 0, fallOff(), map);
        benchmark::DoNotOptimize(map);
        delete[] map;
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_ColorDeformationMap)->Unit(benchmark::kMillisecond);

// The corners of the default chart seen through a lens that the model corrects with k1.
std::vector<SPoint> lensCorners(float k1) {
    const chart_fixtures::ChartLayout layout;
    std::vector<SPoint> corners;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            for (int corner = 0; corner < 4; ++corner) {
                // The corner number holds the side in its upper bit and top or bottom in its lower
                // one. Cells have a pitch of 150 x 88 and corners are set in by 3, so cell (0, 0)
                // gives (3, 3), (3, 85), (147, 3) and (147, 85). The OpenCV lens benchmark repeats
                // these formulas and must keep the same order.
                const float u = 150.0f * (c + (corner >= 2)) + (corner >= 2 ? -3.0f : 3.0f);
                const float v = 88.0f * (r + (corner & 1)) + ((corner & 1) ? -3.0f : 3.0f);
                const SPoint q = chart_fixtures::chartPoint(layout, u, v);
                // Each axis is scaled by its own half size, so the frame spans -1 to 1 both ways
                // and the frame centre is 0.
                const float qu = (q.x - kFrameW / 2) * 2.0f / kFrameW,
                            qv = (q.y - kFrameH / 2) * 2.0f / kFrameH;
                // Solves p * (1 + k1 * |p|²) = q for p by repeated division, as the model maps the
                // seen point p to the true point q and the seen one is wanted. For q = (1, 0) and
                // k1 = 0.04 the steps go 0.9615, 0.9643, 0.9641 and settle near 0.964. The factor
                // is taken before either coordinate changes, so both use the same radius.
                float pu = qu, pv = qv;
                for (int i = 0; i < 50; ++i) {
                    const float f = 1 + k1 * (pu * pu + pv * pv);
                    pu = qu / f;
                    pv = qv / f;
                }
                corners.push_back(SPoint{kFrameW / 2 + pu * kFrameW / 2, kFrameH / 2 + pv * kFrameH / 2});
            }
    return corners;
}

void BM_LensDistortionFit(benchmark::State& state) {
    const std::vector<SPoint> corners = lensCorners(0.04f);
    // Fills the global cell table by hand in place of a chart location. Index 4 * i + k relies on
    // lensCorners listing the cells row by row with four corners each, 81 x 4 = 324 in all.
    for (int i = 0; i < 81; ++i) {
        CALIB_CELL& cell = g_VornCamUtils.m_cells[i];
        for (int k = 0; k < 4; ++k)
            cell.corners[k] = corners[4 * i + k];
        // Computed from the cell, so it has to follow the corners.
        cell.centre = PatchCentre(cell);
    }
    // Marks the planted cells as a located chart for the fit; cleared again at the end, so that
    // code run later does not take them for a real location.
    g_VornCamUtils.m_bChartLocated = true;
    CImage img(kFrameW, kFrameH, 8);
    float k[4] = {};
    for (auto _ : state) {
        fnQuindle_CalcLensDistortion(img, 0, 0, k);
        benchmark::DoNotOptimize(k);
    }
    state.counters["k1"] = k[0];
    state.counters["k2"] = k[1];
    state.counters["k3"] = k[2];
    g_VornCamUtils.m_bChartLocated = false;
}
BENCHMARK(BM_LensDistortionFit)->Unit(benchmark::kMillisecond);

void BM_SensorNoise(benchmark::State& state) {
    const CImage& frame = camera_bench::sharedFrame();
    SPoint centres[81];
    // The centres are calculated from the default layout, not searched for, and stored row by row,
    // so the time holds the noise check alone.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            centres[r * 9 + c] = chart_fixtures::cellCentre(chart_fixtures::ChartLayout(), r, c);
    CImage img = frame;
    for (auto _ : state)
        benchmark::DoNotOptimize(fnQuindle_DetectCMOSNoise(img, false, false, centres));
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_SensorNoise)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

void BM_OpenCV_Multiply(benchmark::State& state) {
    // Limits OpenCV to one thread, to keep the comparison with the library's correction even.
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(camera_bench::sharedFrame());
    cv::Mat gain(kFrameH, kFrameW, CV_32FC3);
    const float* k = fallOff();
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            // Both coordinates are divided by the width, so that the distance is the same in all
            // directions and agrees with the centre of 0.5 and 0.375.
            const float dx = float(x) / kFrameW - k[3], dy = float(y) / kFrameW - k[4];
            // The floor of 0.45 would cap the gain at about 2.22; with these coefficients the
            // divisor goes no lower than 0.8, so it does not come into play.
            const float g = 1.0f / std::max(0.45f, 1 + k[0] * (dx * dx + dy * dy));
            gain.at<cv::Vec3f>(y, x) = cv::Vec3f(g, g, g);
        }
    cv::Mat dst;
    for (auto _ : state) {
        // The output type must be named because the inputs differ, bytes against floats; results
        // above 255 saturate.
        cv::multiply(src, gain, dst, 1.0, CV_8UC3);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_OpenCV_Multiply)->Unit(benchmark::kMillisecond);

// The same 324 corners against the printed lattice (in pixels of the undistorted drawing, z = 0).
void BM_OpenCV_CalibrateCameraLens(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<SPoint> corners = lensCorners(0.04f);
    const chart_fixtures::ChartLayout layout;
    std::vector<cv::Point3f> object;
    std::vector<cv::Point2f> image;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            for (int corner = 0; corner < 4; ++corner) {
                const float u = 150.0f * (c + (corner >= 2)) + (corner >= 2 ? -3.0f : 3.0f);
                const float v = 88.0f * (r + (corner & 1)) + ((corner & 1) ? -3.0f : 3.0f);
                // Object and image points are paired by position, so the corner pushed here must
                // be the one that (r * 9 + c) * 4 + corner picks from the lens list.
                object.emplace_back(u, v, 0.0f);
                const SPoint& p = corners[(r * 9 + c) * 4 + corner];
                image.emplace_back(p.x, p.y);
            }
    std::vector<std::vector<cv::Point3f>> objects{object};
    std::vector<std::vector<cv::Point2f>> images{image};
    // A starting guess: the focal length of 2000 is refined with both axes kept equal, while the
    // principal point stays at the frame centre through the flags below.
    cv::Mat camera = (cv::Mat_<double>(3, 3) << 2000, 0, kFrameW / 2.0, 0, 2000, kFrameH / 2.0, 0, 0, 1);
    cv::Mat dist;
    std::vector<cv::Mat> rvecs, tvecs;
    double rms = 0;
    for (auto _ : state) {
        // The calibration writes its result into the matrix it is given. A fresh clone makes each
        // pass start from the same guess and not from the solution already found.
        cv::Mat cam = camera.clone();
        rms = cv::calibrateCamera(objects, images, cv::Size(kFrameW, kFrameH), cam, dist, rvecs, tvecs,
                                  cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_PRINCIPAL_POINT |
                                      cv::CALIB_FIX_ASPECT_RATIO | cv::CALIB_ZERO_TANGENT_DIST);
        benchmark::DoNotOptimize(rms);
    }
    // OpenCV orders the coefficients k1, k2, p1, p2, k3, so the third radial one is at index 4;
    // the two tangential ones between are held at zero by the flags.
    state.counters["k1"] = dist.at<double>(0);
    state.counters["k2"] = dist.at<double>(1);
    state.counters["k3"] = dist.at<double>(4);
    state.counters["rms"] = rms;
}
BENCHMARK(BM_OpenCV_CalibrateCameraLens)->Unit(benchmark::kMillisecond);

#endif

} // namespace
