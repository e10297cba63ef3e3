// The whole-image colour conversions (HSV, HLS, L*a*b*, YCbCr and back) on a card and on the three
// comparison images, beside OpenCV's cvtColor on the same pixels, one thread each, in pixels per second.
//
// The formulas differ, so the outputs are alike in kind but not byte-equal:
// - HSV: ours truncates, with 42.51 hue levels per sextant forward and 42.6 back; OpenCV's _FULL codes
//   round and use 255/6. Byte order: ours V, S, H from byte 0; OpenCV H, S, V.
// - HLS: ours keeps the rounding terms of the integer double-hexcone model (lightness (2 mean + 1) / 2,
//   hue 170 for greys); OpenCV computes in floats with hue 0 for greys. Byte order: ours L, S, H;
//   OpenCV H, L, S.
// - L*a*b*: the same sRGB/D65 model; ours stores 2.5 L, a + 127, b + 127 and works in doubles, OpenCV
//   stores 255 L / 100, a + 128, b + 128 through fixed-point tables.
// - YCbCr: ours is BT.709 studio range (Y 16..235) stored Cr, Cb, Y; OpenCV's YCrCb is BT.601 full range
//   stored Y, Cr, Cb.
// Our conversions work in place, so each of our iterations first copies the source back into the work
// image (a memcpy of the card, a few percent of the time); OpenCV writes into a separate matrix.
#include "CImage.h"
#include "QuindleColour.h"
#include "imaging/ColourBenchCard.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct Conversion {
    void (*forward)(CImage&);
    void (*back)(CImage&);
#if QUINDLE_BENCH_OPENCV
    int cvForward, cvBack;
#endif
};

#if QUINDLE_BENCH_OPENCV
#define QUINDLE_CV_CODES(f, b) , cv::f, cv::b
#else
#define QUINDLE_CV_CODES(f, b)
#endif

const Conversion kHsv{Image_RGB_2_HSV,
                      Image_HSV_2_RGB QUINDLE_CV_CODES(COLOR_BGR2HSV_FULL, COLOR_HSV2BGR_FULL)};
const Conversion kHls{Image_RGB_2_HLS,
                      Image_HLS_2_RGB QUINDLE_CV_CODES(COLOR_BGR2HLS_FULL, COLOR_HLS2BGR_FULL)};
const Conversion kLab{image_RGB_2_Lab, image_Lab_2_RGB QUINDLE_CV_CODES(COLOR_BGR2Lab, COLOR_Lab2BGR)};
const Conversion kYcc{image_RGB_2_YCbCr,
                      image_YCbCr_2_RGB QUINDLE_CV_CODES(COLOR_BGR2YCrCb, COLOR_YCrCb2BGR)};

// Ours: the card (or, for the way back, the card converted forward) restored and converted in place.
void runOurs(benchmark::State& state, const Conversion& c, bool back) {
    CImage source(colour_bench::card());
    if (back)
        c.forward(source);
    CImage work(source);
    for (auto _ : state) {
        std::memcpy(work.GetBits(), source.GetBits(), source.GetSize());
        (back ? c.back : c.forward)(work);
        benchmark::DoNotOptimize(work.GetBits());
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, work);
}

void BM_Ours_ToHsv(benchmark::State& s) {
    runOurs(s, kHsv, false);
}
void BM_Ours_FromHsv(benchmark::State& s) {
    runOurs(s, kHsv, true);
}
void BM_Ours_ToHls(benchmark::State& s) {
    runOurs(s, kHls, false);
}
void BM_Ours_FromHls(benchmark::State& s) {
    runOurs(s, kHls, true);
}
void BM_Ours_ToLab(benchmark::State& s) {
    runOurs(s, kLab, false);
}
void BM_Ours_FromLab(benchmark::State& s) {
    runOurs(s, kLab, true);
}
void BM_Ours_ToYCbCr(benchmark::State& s) {
    runOurs(s, kYcc, false);
}
void BM_Ours_FromYCbCr(benchmark::State& s) {
    runOurs(s, kYcc, true);
}
BENCHMARK(BM_Ours_ToHsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_FromHsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ToHls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_FromHls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_FromLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ToYCbCr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_FromYCbCr)->Unit(benchmark::kMillisecond);

// Each conversion, forward and back, on the three comparison images in colour.
void runOursOn(benchmark::State& state, const Conversion& c, bool back, const std::string& role) {
    const CImage* img = speed_images::image(state, role, true);
    if (!img)
        return;
    CImage source(*img);
    if (back)
        c.forward(source);
    speed_images::timeInPlace(state, source, back ? c.back : c.forward);
}

#if QUINDLE_BENCH_OPENCV
// OpenCV's conversion of an image (or, for the way back, of its forward conversion).
void runOpenCvOf(benchmark::State& state, const Conversion& c, bool back, const CImage& img) {
    cv::setNumThreads(1);
    cv::Mat source = bench_images::toMat(img);
    if (back) {
        cv::Mat converted;
        cv::cvtColor(source, converted, c.cvForward);
        source = converted;
    }
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(source, out, back ? c.cvBack : c.cvForward);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    bench_images::setPixelsProcessed(state, source.cols, source.rows);
}

void runOpenCv(benchmark::State& state, const Conversion& c, bool back) {
    runOpenCvOf(state, c, back, colour_bench::card());
}

void BM_OpenCV_ToHsv(benchmark::State& s) {
    runOpenCv(s, kHsv, false);
}
void BM_OpenCV_FromHsv(benchmark::State& s) {
    runOpenCv(s, kHsv, true);
}
void BM_OpenCV_ToHls(benchmark::State& s) {
    runOpenCv(s, kHls, false);
}
void BM_OpenCV_FromHls(benchmark::State& s) {
    runOpenCv(s, kHls, true);
}
void BM_OpenCV_ToLab(benchmark::State& s) {
    runOpenCv(s, kLab, false);
}
void BM_OpenCV_FromLab(benchmark::State& s) {
    runOpenCv(s, kLab, true);
}
void BM_OpenCV_ToYCrCb(benchmark::State& s) {
    runOpenCv(s, kYcc, false);
}
void BM_OpenCV_FromYCrCb(benchmark::State& s) {
    runOpenCv(s, kYcc, true);
}
BENCHMARK(BM_OpenCV_ToHsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_FromHsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_ToHls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_FromHls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_ToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_FromLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_ToYCrCb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_FromYCrCb)->Unit(benchmark::kMillisecond);

void runOpenCvOn(benchmark::State& state, const Conversion& c, bool back, const std::string& role) {
    if (const CImage* img = speed_images::image(state, role, true))
        runOpenCvOf(state, c, back, *img);
}
#endif

const bool g_registered = [] {
    struct Row {
        const char* name;
        const Conversion* c;
        bool back;
    };
    const Row rows[] = {{"ToHsv", &kHsv, false},   {"FromHsv", &kHsv, true},  {"ToHls", &kHls, false},
                        {"FromHls", &kHls, true},  {"ToLab", &kLab, false},   {"FromLab", &kLab, true},
                        {"ToYCbCr", &kYcc, false}, {"FromYCbCr", &kYcc, true}};
    for (const char* role : speed_images::kRoles)
        for (const Row& r : rows) {
            const std::string suffix = std::string(r.name) + "/" + role;
            const Conversion* c = r.c;
            const bool back = r.back;
            const std::string roleName(role);
            benchmark::RegisterBenchmark(("BM_OursOn/" + suffix).c_str(), [=](benchmark::State& s) {
                runOursOn(s, *c, back, roleName);
            })->Unit(benchmark::kMillisecond);
#if QUINDLE_BENCH_OPENCV
            benchmark::RegisterBenchmark(("BM_OpenCVOn/" + suffix).c_str(), [=](benchmark::State& s) {
                runOpenCvOn(s, *c, back, roleName);
            })->Unit(benchmark::kMillisecond);
#endif
        }
    return true;
}();

} // namespace
