// Card tilt and rotation into a target image on an ID-1 card at 300 DPI (1011 x 638) turned by 2 degrees,
// and the rotation on the three comparison images, beside OpenCV's bilinear warpAffine; the SUSAN edges
// and smoothing on one band. One thread each.
#include "CImage.h"
#include "QuindleFilters.h"
#include "imaging/edges/Susan.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Shared by the drawn images, the targets and the pixel counts, so a change here keeps them in
// step.
constexpr int kW = 1011, kH = 638;

// A bright card with dark text blocks on a dark ground, turned clockwise by 2 degrees.
const CImage& tiltedCard() {
    // Drawn on the first call and kept. The benchmarks fetch it before their timing loops, so the
    // drawing is never timed.
    static const CImage card = [] {
        CImage img(kW, kH, 24);
        const double a = 2.0 * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
        for (int y = 0; y < kH; ++y) {
            BYTE* row = img.GetPtrXY(0, y);
            for (int x = 0; x < kW; ++x) {
                const double dx = x - kW / 2.0, dy = y - kH / 2.0;
                // Turns each pixel's offset from the centre back into the card's own axes, u along
                // the card and v down it. Going from image to card gives every pixel a value and
                // leaves no holes. An offset of (100, 0) becomes about u = 99.94, v = -3.49.
                const double u = dx * c + dy * s, v = -dx * s + dy * c;
                int value = 25;
                // |u| stays below about 517 in this image, so the card runs off the left and right
                // sides and only its top and bottom edges show against the dark ground.
                if (std::fabs(u) <= 600 && std::fabs(v) <= 290) {
                    // The shift makes both coordinates non-negative, so the cast rounds down
                    // evenly and the remainders below cannot be negative.
                    const int tu = static_cast<int>(u + 600), tv = static_cast<int>(v + 290);
                    // Text fills rows 21 to 43 of each 60 and 15 columns of each 22. At tu = 445,
                    // tv = 85 the remainders are 5 and 25, so the pixel is dark.
                    const bool text = tu > 400 && tu < 1000 && tv % 60 > 20 && tv % 60 < 44 && tu % 22 < 15;
                    value = text ? 50 : 225;
                }
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(value);
            }
        }
        return img;
    }();
    return card;
}

const CImage& tiltedBand() {
    static const CImage band = [] {
        const CImage& colour = tiltedCard();
        CImage img(kW, kH, 8);
        // The three channels were drawn equal, so taking one of them gives the same grey without
        // any weighting.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                img.GetPtrXY(x, y)[0] = colour.GetPtrXY(x, y)[1];
        return img;
    }();
    return band;
}

using bench_images::setPixelsProcessed;

void BM_FindImageTilt(benchmark::State& state) {
    CImage img(tiltedCard());
    float angle = 0;
    for (auto _ : state) {
        angle = Find_Image_Tilt(img, 3);
        benchmark::DoNotOptimize(angle);
    }
    // The angle of the last iteration, reported so that the result can be held against the 2
    // degrees drawn.
    state.counters["angle"] = angle;
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_FindImageTilt)->Unit(benchmark::kMillisecond);

// The flag picks the source and the depth of the target together; the two have to stay matched.
void BM_RotateImage2Image(benchmark::State& state, bool colour) {
    CImage src(colour ? tiltedCard() : tiltedBand());
    CImage dst(kW, kH, colour ? 24 : 8);
    for (auto _ : state) {
        RotateImage2Image(src, kW / 2.0f, kH / 2.0f, dst, 2.0f);
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK_CAPTURE(BM_RotateImage2Image, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RotateImage2Image, colour, true)->Unit(benchmark::kMillisecond);

// The same turn of 2 degrees about the centre on the three comparison images, into a target of the
// source's size.
void BM_RotateImage2ImageOn(benchmark::State& state, std::string role, bool colour) {
    const CImage* img = speed_images::image(state, role, colour);
    if (!img)
        return;
    CImage src(*img);
    // Size and depth follow the source, so the one function serves both grey and colour images.
    CImage dst(src.GetWidth(), src.GetHeight(), src.GetBitCount());
    for (auto _ : state) {
        RotateImage2Image(src, src.GetWidth() / 2.0f, src.GetHeight() / 2.0f, dst, 2.0f);
        benchmark::DoNotOptimize(dst.GetBits());
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, src);
}

void BM_SusanEdges(benchmark::State& state) {
    Susan susan;
    const CImage band(tiltedBand());
    CImage img, out;
    for (auto _ : state) {
        // This copy lies inside the timed region, so the reported time includes it.
        img = band;
        susan.EdgeImage(img, out, 10, false, 2.8f);
        benchmark::DoNotOptimize(out.GetBits());
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_SusanEdges)->Unit(benchmark::kMillisecond);

void BM_SusanSmoothing(benchmark::State& state) {
    Susan susan;
    const CImage band(tiltedBand());
    CImage img;
    for (auto _ : state) {
        // The smoothing result is read from img itself, so without this reset each pass would
        // smooth the output of the last. The copy is timed too.
        img = band;
        susan.Smoothing(img, 20, false, 1.4f);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK(BM_SusanSmoothing)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

using bench_images::toMat;

// The same mapping as RotateImage2Image about the centre of img: destination to source, bilinear,
// constant 250.
void runOpenCVWarpAffine(benchmark::State& state, const CImage& img) {
    cv::setNumThreads(1);
    const cv::Mat src = toMat(img);
    const double a = 2.0 * 0.017453292, c = std::cos(a), s = std::sin(a);
    const double cx = src.cols / 2.0, cy = src.rows / 2.0;
    // The last column keeps the centre fixed: putting in (cx, cy) gives (cx, cy) back. The
    // destination point (cx + 100, cy) reads the source at about (cx + 99.94, cy + 3.49).
    const cv::Mat map = (cv::Mat_<double>(2, 3) << c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy);
    cv::Mat dst;
    for (auto _ : state) {
        // WARP_INVERSE_MAP makes OpenCV use the matrix as destination to source; without it the
        // matrix would be inverted first and the turn would go the other way. Scalar::all sets the
        // border in every channel, for grey and colour alike.
        cv::warpAffine(src, dst, map, src.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar::all(250));
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

void BM_OpenCV_WarpAffine(benchmark::State& state, bool colour) {
    runOpenCVWarpAffine(state, colour ? tiltedCard() : tiltedBand());
    setPixelsProcessed(state, kW, kH);
}
BENCHMARK_CAPTURE(BM_OpenCV_WarpAffine, band, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCV_WarpAffine, colour, true)->Unit(benchmark::kMillisecond);

void BM_OpenCV_WarpAffineOn(benchmark::State& state, std::string role, bool colour) {
    const CImage* img = speed_images::image(state, role, colour);
    if (!img)
        return;
    runOpenCVWarpAffine(state, *img);
    speed_images::setPixels(state, *img);
}

#endif

// Registers before main through the initialiser's side effect; the constant is not read.
const bool g_registered = [] {
    speed_images::registerOnRoles("BM_RotateImage2ImageOn", BM_RotateImage2ImageOn, true);
#if QUINDLE_BENCH_OPENCV
    speed_images::registerOnRoles("BM_OpenCV_WarpAffineOn", BM_OpenCV_WarpAffineOn, true);
#endif
    return true;
}();

} // namespace
