// The camera library's pyramid on a 2048 x 1536 camera frame and an ID-1 card: five Gaussian levels
// beside OpenCV's buildPyramid, and the finest Laplacian level of two beside pyrDown, pyrUp and the
// difference; the radial warp beside OpenCV's remap (maps made once) and undistort. One thread each.
#include "CPyramid.h"
#include "WarpRadial.h"
#include "camera/CameraBenchImages.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

const CImage& frame(bool colour) {
    // Made on the first call, whichever kind is asked for, by taking byte 1 of each colour pixel.
    // It is one channel and not a weighted grey, and the OpenCV runs get the same image through
    // frame().
    static const CImage grey = [] {
        const CImage& c = camera_bench::sharedFrame();
        CImage g(c.GetWidth(), c.GetHeight(), 8);
        for (int y = 0; y < c.GetHeight(); ++y)
            for (int x = 0; x < c.GetWidth(); ++x)
                g.GetPtrXY(x, y)[0] = c.GetPtrXY(x, y)[1];
        return g;
    }();
    return colour ? camera_bench::sharedFrame() : grey;
}

void BM_PyramidGaussian(benchmark::State& state, bool colour) {
    const CImage& img = frame(colour);
    for (auto _ : state) {
        // Constructed inside the loop, so the time includes setting up and releasing the pyramid
        // as well as the filtering.
        CPyramid pyr(5, img);
        pyr.MakeGaussian();
        benchmark::DoNotOptimize(pyr[4].GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK_CAPTURE(BM_PyramidGaussian, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PyramidGaussian, colour, true)->Unit(benchmark::kMillisecond);

void BM_PyramidLaplacian(benchmark::State& state, bool colour) {
    const CImage& img = frame(colour);
    for (auto _ : state) {
        // Two levels are enough, because the finest Laplacian level needs only the next coarser
        // one.
        CPyramid pyr(2, img);
        pyr.MakeLaplacian(nullptr);
        benchmark::DoNotOptimize(pyr.m_levels->GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK_CAPTURE(BM_PyramidLaplacian, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PyramidLaplacian, colour, true)->Unit(benchmark::kMillisecond);

void BM_WarpRadial(benchmark::State& state, bool colour) {
    const CImage& img = frame(colour);
    // The first two values are repeated in the remap and undistort benchmarks; change them
    // together or the runs no longer use the same distortion.
    float k[4] = {-0.03f, 0.004f, 0.0f, 0.0f};
    CImage out;
    for (auto _ : state) {
        WarpRadial(k, img, out);
        benchmark::DoNotOptimize(out.GetBits());
    }
    setPixelsProcessed(state, img);
}
BENCHMARK_CAPTURE(BM_WarpRadial, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarpRadial, colour, true)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

using bench_images::toMat;

void BM_OpenCV_BuildPyramid(benchmark::State& state, bool colour) {
    // This is a process-wide OpenCV setting, so each OpenCV benchmark here sets it itself and does
    // not depend on which one ran before.
    cv::setNumThreads(1);
    const cv::Mat src = toMat(frame(colour));
    std::vector<cv::Mat> levels;
    for (auto _ : state) {
        // The 4 is the index of the last level, not a count: levels 0 to 4 make five, from 2048 x
        // 1536 down to 128 x 96.
        cv::buildPyramid(src, levels, 4);
        benchmark::DoNotOptimize(levels[4].data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK_CAPTURE(BM_OpenCV_BuildPyramid, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_BuildPyramid, colour, true)->Unit(benchmark::kMillisecond);

// The finest Laplacian level with the same offset: src - pyrUp(pyrDown(src)) + 128, saturated.
void BM_OpenCV_Laplacian(benchmark::State& state, bool colour) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(frame(colour));
    cv::Mat down, up, lap;
    for (auto _ : state) {
        cv::pyrDown(src, down);
        // The size is passed because pyrDown rounds odd sizes up, so plain doubling could miss the
        // source size, and addWeighted needs equal sizes.
        cv::pyrUp(down, up, src.size());
        // Difference and offset go in one call so that negative differences survive until 128 is
        // added. On 8-bit pixels, 200 - 190 + 128 gives 138, while 0 - 200 + 128 = -72 saturates
        // to 0.
        cv::addWeighted(src, 1.0, up, -1.0, 128.0, lap);
        benchmark::DoNotOptimize(lap.data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK_CAPTURE(BM_OpenCV_Laplacian, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_Laplacian, colour, true)->Unit(benchmark::kMillisecond);

// The same model as maps of source positions (x = cx + dx * ratio), made once; then remap alone.
void BM_OpenCV_Remap(benchmark::State& state, bool colour) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(frame(colour));
    const int w = src.cols, h = src.rows;
    cv::Mat mapX(h, w, CV_32FC1), mapY(h, w, CV_32FC1);
    const double k1 = -0.03, k2 = 0.004;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each axis is scaled by its own half size, so column 0 gives u = -1 and row 0 gives v
            // = -1, and t reaches about 1.41 in the corners.
            const double u = (x - w / 2) * 2.0 / w, v = (y - h / 2) * 2.0 / h, t = std::sqrt(u * u + v * v);
            double s = t;
            for (int i = 0; i < 20; ++i) {
                const double s2 = s * s;
                // Newton's method, solving s * (1 + k1 * s^2 + k2 * s^4) = t for s, starting from
                // s = t. For t = 1 the first step is 1 + 0.026 / 0.93, about 1.028, already close
                // to the root. With these coefficients the divisor stays positive for every s;
                // other values need that checked again.
                s -= (s * (1 + k1 * s2 + k2 * s2 * s2) - t) / (1 + 3 * k1 * s2 + 5 * k2 * s2 * s2);
            }
            // At the centre t is 0; the guard avoids 0 / 0 and maps the pixel to itself.
            const double ratio = t > 0 ? s / t : 1.0;
            // Positions may fall outside the source: at the left edge of the middle row the ratio
            // of about 1.028 gives x near -29, which remap fills with the constant border.
            mapX.at<float>(y, x) = static_cast<float>(w / 2 + (x - w / 2) * ratio);
            mapY.at<float>(y, x) = static_cast<float>(h / 2 + (y - h / 2) * ratio);
        }
    cv::Mat dst;
    for (auto _ : state) {
        cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, w, h);
}
BENCHMARK_CAPTURE(BM_OpenCV_Remap, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_Remap, colour, true)->Unit(benchmark::kMillisecond);

// undistort builds its maps on every call, as WarpRadial builds its table.
void BM_OpenCV_Undistort(benchmark::State& state, bool colour) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(frame(colour));
    // Focal lengths and centre are both half the image size, so OpenCV normalises pixels as the
    // remap benchmark does: with a width of 2048, column 0 becomes (0 - 1024) / 1024 = -1.
    const cv::Mat camera = (cv::Mat_<double>(3, 3) << src.cols / 2.0, 0, src.cols / 2.0, 0, src.rows / 2.0,
                            src.rows / 2.0, 0, 0, 1);
    const cv::Mat dist = (cv::Mat_<double>(1, 5) << -0.03, 0.004, 0, 0, 0);
    cv::Mat dst;
    for (auto _ : state) {
        cv::undistort(src, dst, camera, dist);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK_CAPTURE(BM_OpenCV_Undistort, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_Undistort, colour, true)->Unit(benchmark::kMillisecond);

#endif

} // namespace
