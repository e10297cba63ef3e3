// The camera focus measure on 2048 x 1536 photographs of the chart blurred by sigma 0.5 to 3, beside the
// variance of OpenCV's Laplacian of the grey image, one thread. Both report their value per blur and
// whether it falls at every step of blur (order_kept).
#include "CImage.h"
#include "QuindleCamera.h"
#include "camera/CVornCam_Utils.h"
#include "tests/support/CalibrationChart.h"

#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Scores synthetic charts of rising blur with two sharpness measures and times each. The charts
// are drawn once per blur and shared by the runs. The camera measure runs only after the chart has
// been located on the sharpest image, a result kept for the whole process. Each run reports the
// last value of its timed loop; a check made once per measure then walks all the blurs, so
// order_kept speaks for the series and not for the run's own blur.
constexpr int kSigmasTenths[] = {5, 10, 15, 20, 30};

const CImage& blurredChart(int sigmaTenths) {
    static std::map<int, std::unique_ptr<CImage>> cache;
    // A new key gets a null pointer here, so null means not drawn yet. Later calls return the same
    // image.
    auto& img = cache[sigmaTenths];
    if (!img) {
        chart_fixtures::ChartLayout s;
        s.blurSigma = static_cast<float>(sigmaTenths) / 10.0f;
        s.noiseSigma = 1.0f;
        img = std::make_unique<CImage>(chart_fixtures::drawChart(s));
    }
    return *img;
}

// The cell centres of the chart, located on its sharpest version.
bool locateOnce() {
    static const bool located = [] {
        CImage img = blurredChart(5);
        return fnQuindle_LocateFocusRectangles(img, 0, 1, nullptr) == 0.0f;
    }();
    // Set on every call, while the search itself runs once; a failed search is kept too, so every
    // later run is skipped.
    g_VornCamUtils.m_bChartLocated = located;
    return located;
}

float focusOf(int sigmaTenths) {
    CImage img = blurredChart(sigmaTenths);
    int problems = 0;
    return fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0);
}

template <class Measure> bool orderKept(Measure measure) {
    double previous = 1e300;
    for (int s : kSigmasTenths) {
        const double v = measure(s);
        // Written as a negated "less than" so that a NaN also fails. Equal values fail as well: 9,
        // 7, 7 stops at the third. The huge starting value lets the first blur pass.
        if (!(v < previous))
            return false;
        previous = v;
    }
    return true;
}

void BM_CalcCameraFocus(benchmark::State& state) {
    const int sigma = static_cast<int>(state.range(0));
    if (!locateOnce()) {
        state.SkipWithError("chart not located");
        return;
    }
    CImage img = blurredChart(sigma);
    float focus = 0.0f;
    for (auto _ : state) {
        int problems = 0;
        focus = fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0);
        benchmark::DoNotOptimize(focus);
    }
    state.counters["sigma"] = sigma / 10.0;
    state.counters["focus"] = focus;
    // Evaluated outside the timed loop by the first run to get here, after the chart was located,
    // and reused by the later runs.
    static const bool kept = orderKept(focusOf);
    state.counters["order_kept"] = kept;
    bench_images::setPixelsProcessed(state, img);
}
BENCHMARK(BM_CalcCameraFocus)->Arg(5)->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV

double laplacianVariance(const cv::Mat& bgr) {
    cv::Mat grey, lap;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // The signed floating-point output keeps negative responses, which an 8-bit result would clip
    // to 0 and so distort the variance.
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar mean, stddev;
    cv::meanStdDev(lap, mean, stddev);
    return stddev[0] * stddev[0];
}

void BM_OpenCV_LaplacianVariance(benchmark::State& state) {
    const int sigma = static_cast<int>(state.range(0));
    const cv::Mat bgr = bench_images::toMat(blurredChart(sigma));
    double variance = 0.0;
    for (auto _ : state) {
        variance = laplacianVariance(bgr);
        benchmark::DoNotOptimize(variance);
    }
    state.counters["sigma"] = sigma / 10.0;
    state.counters["variance"] = variance;
    static const bool kept =
        orderKept([](int s) { return laplacianVariance(bench_images::toMat(blurredChart(s))); });
    state.counters["order_kept"] = kept;
    bench_images::setPixelsProcessed(state, blurredChart(sigma));
}
BENCHMARK(BM_OpenCV_LaplacianVariance)
    ->Arg(5)
    ->Arg(10)
    ->Arg(15)
    ->Arg(20)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond);

#endif

} // namespace
