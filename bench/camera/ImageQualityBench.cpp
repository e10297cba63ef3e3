// Image quality on a 2048 x 1536 camera frame: the column-stripe analysis, the darkness and stripe
// tests, and the fusion of three exposures beside OpenCV's Mertens exposure fusion. One thread each.
#include "QuindleCameraImages.h"
#include "camera/CameraBenchImages.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;
using camera_bench::kFrameH;
using camera_bench::kFrameW;

// Exposures 0.5, 1 and 2 of the frame: the brightest saturates on the card.
struct Exposures {
    CImage img[3];
    // These point into img of the object being constructed. The default copy takes over the
    // addresses, so a copy's ptrs still refer to the images of the object it was copied from,
    // which must outlive it.
    CImage* ptrs[3];
    float params[3] = {0.5f, 1.0f, 2.0f};
    Exposures() {
        for (int i = 0; i < 3; ++i) {
            img[i] = camera_bench::cameraFrame(params[i]);
            ptrs[i] = &img[i];
        }
    }
};

const Exposures& exposures() {
    // Built on the first call, which the fusion benchmarks make before their timed loops, so
    // preparing the frames is not measured.
    static const Exposures e;
    return e;
}

void BM_StripeAnalysis(benchmark::State& state) {
    CImage img = camera_bench::sharedFrame();
    for (auto _ : state) {
        fnQuindle_AnalyseImg4CalibrationQuality(img);
        benchmark::DoNotOptimize(fnQuindle_RequireCalibrationQ());
    }
    // Called once after the loop, so it is not timed and the analyses of all iterations come
    // before it.
    fnQuindle_CalibrationDone();
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_StripeAnalysis)->Unit(benchmark::kMillisecond);

// One iteration runs both tests, so the reported time is their sum.
void BM_DarknessAndStripeTests(benchmark::State& state) {
    CImage img = camera_bench::sharedFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnQuindle_bCheckNeed4Smooth(img, 0, 0));
        benchmark::DoNotOptimize(fnQuindle_bCheck4Stripes(img));
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_DarknessAndStripeTests)->Unit(benchmark::kMillisecond);

void BM_ExposureFusion(benchmark::State& state) {
    Exposures e = exposures();
    CImage out;
    for (auto _ : state) {
        // Images and parameters are matched by index: entry 2 is the frame made with 2.0.
        fnQuindle_EnhanceImages_0(e.ptrs, e.params, out);
        benchmark::DoNotOptimize(out.GetBits());
    }
    // Counts one frame per iteration although three are read, as the OpenCV run does, so the two
    // rates compare directly.
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_ExposureFusion)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

void BM_OpenCV_MergeMertens(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<cv::Mat> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(bench_images::toMat(exposures().img[i]));
    cv::Ptr<cv::MergeMertens> merge = cv::createMergeMertens();
    cv::Mat fused;
    for (auto _ : state) {
        // Mertens fusion takes only the images; the exposure parameters have no counterpart here.
        merge->process(images, fused);
        benchmark::DoNotOptimize(fused.data);
    }
    setPixelsProcessed(state, kFrameW, kFrameH);
}
BENCHMARK(BM_OpenCV_MergeMertens)->Unit(benchmark::kMillisecond);

#endif

} // namespace
