// Grey-histogram hill finders on a card-sized and a page-sized 8-bit image; OpenCV's histogram count
// of the same image as the yardstick for the counting pass that dominates them.
#include "CMat.h"

#include <benchmark/benchmark.h>

#include <random>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Paper around grey 200 with ink strokes around grey 50, rows in page order.
CImage makeCard(int width, int height) {
    CImage img(width, height, 8);
    // The fixed seed draws the same image on every run, and the same one for the finders and for
    // OpenCV at equal size.
    std::mt19937 rng(1);
    std::normal_distribution<float> paper(200.0f, 12.0f), ink(50.0f, 15.0f);
    for (int y = 0; y < height; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < width; ++x) {
            // Cells of 7 x 11 pixels, one in nine inked, stepping diagonally. At x = 14, y = 77
            // the sum is 2 + 7 = 9, so the pixel is ink.
            const bool isInk = ((x / 7 + y / 11) % 9) == 0;
            const float g = isInk ? ink(rng) : paper(rng);
            // The tails of both distributions can pass 0 or 255, and converting an out-of-range
            // float to BYTE is undefined, so the value is clamped first.
            row[x] = static_cast<BYTE>(g < 0 ? 0 : (g > 255 ? 255 : g));
        }
    }
    return img;
}

// The values travel as the third benchmark argument and appear as numbers in the benchmark's name,
// so reordering them changes what a reported "finder" means.
enum Finder { kPlain, kSmooth, kDerivative };

void BM_FindImageHistHills(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const Finder finder = static_cast<Finder>(state.range(2));
    CImage img = makeCard(width, height);
    const CRect rect(0, 0, width, height);
    CMat mat;
    // The length must match the 8 passed to each finder.
    HIST_HILL hills[8];
    for (auto _ : state) {
        int n = 0;
        switch (finder) {
        case kPlain:
            n = mat.FindImageHistHills(img, &rect, hills, 8);
            break;
        case kSmooth:
            n = mat.FindImageHistHillsSmooth(img, &rect, hills, 8);
            break;
        case kDerivative:
            n = mat.FindImageHistHillsByDerivative(img, &rect, hills, 8, 2);
            break;
        }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(hills[0].position);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
// The page has about 13.5 times the pixels of the card, which shows how the plain finder scales.
BENCHMARK(BM_FindImageHistHills)
    ->ArgNames({"w", "h", "finder"})
    ->Args({1011, 638, kPlain})
    ->Args({1011, 638, kSmooth})
    ->Args({1011, 638, kDerivative})
    ->Args({2480, 3508, kPlain});

#if QUINDLE_BENCH_OPENCV
void BM_OpenCvCalcHist(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    CImage img = makeCard(width, height);
    // The image's rows are stored bottom-up; the histogram does not care.
    const cv::Mat view(height, width, CV_8UC1, img.GetBits(), img.GetSpan());
    const int channels[] = {0};
    // 64 bins over 0 to 255 hold four grey levels each: grey 200 falls in bin 50. The upper limit
    // of 256 is exclusive, so 255 still counts, in bin 63.
    const int bins[] = {64};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::Mat hist;
    for (auto _ : state) {
        cv::calcHist(&view, 1, channels, cv::Mat(), hist, 1, bins, ranges);
        benchmark::DoNotOptimize(hist.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_OpenCvCalcHist)->ArgNames({"w", "h"})->Args({1011, 638})->Args({2480, 3508});
#endif

} // namespace
