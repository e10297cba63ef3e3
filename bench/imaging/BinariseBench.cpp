// Binarisation and morphology on a card band: local-minima zones, ridge amplification (both
// families), and erosion and dilation beside OpenCV's erode and dilate with the same structuring
// element, also on the three comparison images (OpenCV held to one thread, as the library runs on one).
#include "CImage.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "support/BenchImages.h"
#include "support/CardImages.h"
#include "support/SpeedImages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;
using bench_images::toMat;

// Returned by const reference and shared by the benchmarks, so a function that works in place is
// given a copy.
const CImage& cardImage() {
    return bench_images::sharedCard();
}
const CImage& cardBand() {
    return bench_images::sharedCardGreen();
}

// The band cut at 128 into a two-level mask (ink 0, paper 250).
const CImage& cardMask() {
    // Built on the first call and kept for the whole run. Callers check haveCard first, because
    // the mask is derived from the shared card.
    static const CImage mask = [] {
        CImage m(cardBand());
        for (int y = 0; y < m.GetHeight(); ++y) {
            BYTE* p = m.GetPtrXY(0, y);
            // A value of 127 becomes ink (0) and 128 becomes paper (250), so no other level is
            // left for the two-level operations.
            for (int x = 0; x < m.GetWidth(); ++x)
                p[x] = p[x] < 128 ? 0 : 250;
        }
        return m;
    }();
    return mask;
}

bool haveCard(benchmark::State& state) {
    return bench_images::haveSharedCard(state);
}

// Mode 20 first classifier, 84 the second; level 40.
void BM_LocateMinimasZones(benchmark::State& state) {
    if (!haveCard(state))
        return;
    // The source is separate from the result, so no pass has to restore it and the timer never
    // pauses.
    CImage src(cardBand()), dst;
    for (auto _ : state) {
        fnQuindle_LocateMinimasZones(src, dst, static_cast<int>(state.range(0)), 40);
        benchmark::DoNotOptimize(dst.GetBits());
    }
    setPixelsProcessed(state, src);
}
BENCHMARK(BM_LocateMinimasZones)->Arg(20)->Arg(84)->Unit(benchmark::kMillisecond);

void BM_AmplifyRidges(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    CImage img, mark(band.GetWidth(), band.GetHeight(), 8);
    const RECT rect{0, 0, band.GetWidth() - 1, band.GetHeight()};
    for (auto _ : state) {
        // The call below rewrites img, so each pass starts from a fresh copy, made with the timer
        // stopped. Without it the second pass would amplify ridges that were already amplified.
        state.PauseTiming();
        img = band;
        state.ResumeTiming();
        fnQuindle_AmplifyRidges(img, mark, rect);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, band);
}
BENCHMARK(BM_AmplifyRidges)->Unit(benchmark::kMillisecond);

void BM_AmplifyRidges_4Color(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& card = cardImage();
    CImage img;
    bool bands[3] = {true, true, true};
    // The right and bottom sides are the last column and row, not one past them: an image 100
    // pixels wide gives right = 99.
    const RECT rect{0, 0, card.GetWidth() - 1, card.GetHeight() - 1};
    for (auto _ : state) {
        state.PauseTiming();
        img = card;
        state.ResumeTiming();
        fnQuindle_AmplifyRidges_4Color(img, rect, bands);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, card);
}
BENCHMARK(BM_AmplifyRidges_4Color)->Unit(benchmark::kMillisecond);

// The profile family on the whole 24-bit card: 0 rows, 1 columns.
void BM_AmplifyProfileRidges(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& card = cardImage();
    CImage img;
    const RECT rect{0, 0, card.GetWidth() - 1, card.GetHeight() - 1};
    for (auto _ : state) {
        state.PauseTiming();
        img = card;
        state.ResumeTiming();
        // Argument 0 picks the vertical-ridge function and any other value the horizontal one; 0
        // and 1 are the values registered.
        if (state.range(0) == 0)
            fnQuindle_Amplify_Vertical_Ridges(img, rect, 0);
        else
            fnQuindle_Amplify_Horizontal_Ridges(img, rect, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, card);
}
BENCHMARK(BM_AmplifyProfileRidges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Grey-level erosion (minimum) and dilation (maximum) by element size 1..4; 0 erosion, 1 dilation.
void BM_GrayMorphology(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& band = cardBand();
    const int size = static_cast<int>(state.range(0));
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        // Restored for each pass because erosion and dilation add up: a second pass over the same
        // pixels would work on an image already eroded or dilated.
        img = band;
        state.ResumeTiming();
        if (state.range(1) == 0)
            ImageErosionGrayLevel(img, size, 230);
        else
            ImageDilationGrayLevel(img, size, 230);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, band);
}
// Four sizes by two operations give eight runs. BM_OpenCVMorphology registers the same grid under
// the same argument names, so the two can be compared row by row.
BENCHMARK(BM_GrayMorphology)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"size", "dilate"})
    ->Unit(benchmark::kMillisecond);

// Two-level erosion (the ink grows by the element) on the cut band.
void BM_TwoLevelErosion(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& mask = cardMask();
    const int size = static_cast<int>(state.range(0));
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = mask;
        state.ResumeTiming();
        ImageErosion(img, size);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, mask);
}
// These sizes match those of BM_OpenCVTwoLevelErosion, so a change here belongs there too.
BENCHMARK(BM_TwoLevelErosion)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The grey image of a comparison role cut at 128 into ink 0 and paper 250.
const CImage* twoLevel(benchmark::State& state, const std::string& role) {
    // Holds one mask per role for the whole run. The image sits behind a unique_ptr, so the
    // pointer returned stays valid when further roles are added.
    static std::map<std::string, std::unique_ptr<CImage>> cache;
    // Checked before the cache is touched, so a missing image leaves no empty entry behind and the
    // caller gets null.
    const CImage* grey = speed_images::image(state, role, false);
    if (!grey)
        return nullptr;
    // operator[] inserts a null pointer for a new role, and the reference lets the block below
    // fill that same entry. A later call finds it set and skips the conversion.
    std::unique_ptr<CImage>& m = cache[role];
    if (!m) {
        m = std::make_unique<CImage>(*grey);
        for (int y = 0; y < m->GetHeight(); ++y) {
            BYTE* p = m->GetPtrXY(0, y);
            for (int x = 0; x < m->GetWidth(); ++x)
                p[x] = p[x] < 128 ? 0 : 250;
        }
    }
    return m.get();
}

// Grey-level erosion and dilation (element 2) and the two-level erosion (elements 2 and 4) on the three
// comparison images; op 0 erosion, 1 dilation, 2 two-level erosion. The source is restored untimed.
void BM_MorphologyOn(benchmark::State& state, std::string role, int op, int size) {
    // Op 2 needs the image cut to two levels; the other two work on the grey one. Either source
    // can be null, and the benchmark then ends before timing anything.
    const CImage* original = op == 2 ? twoLevel(state, role) : speed_images::image(state, role, false);
    if (!original)
        return;
    // The lambda gets a working image that it may overwrite, so the shared image and the cached
    // mask stay as they are for the next run.
    speed_images::timeInPlace(state, *original, [&](CImage& img) {
        if (op == 0)
            ImageErosionGrayLevel(img, size, 230);
        else if (op == 1)
            ImageDilationGrayLevel(img, size, 230);
        else
            ImageErosion(img, size);
    });
}

void BM_ClrDirth(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& mask = cardMask();
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        // The mask is restored with the timer stopped, so each pass meets the same pixels and not
        // the output of the pass before.
        img = mask;
        state.ResumeTiming();
        ImageClrDirth(img, 20, 0);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, mask);
}
BENCHMARK(BM_ClrDirth)->Unit(benchmark::kMillisecond);

void BM_Thinning(benchmark::State& state) {
    if (!haveCard(state))
        return;
    const CImage& mask = cardMask();
    CImage img;
    for (auto _ : state) {
        state.PauseTiming();
        // Thinning an already thinned mask would be a different amount of work, hence the untimed
        // restore.
        img = mask;
        state.ResumeTiming();
        ImageThinning(img, 8);
        benchmark::DoNotOptimize(img.GetBits());
    }
    setPixelsProcessed(state, mask);
}
BENCHMARK(BM_Thinning)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
// The library's elements as OpenCV kernels: the centre never takes part.
cv::Mat kernelOf(int size) {
    // Sizes 3 and 4 reach two pixels from the centre and need a 5 x 5 kernel; the others fit in 3
    // x 3. The matrix starts at zero, and no call below switches on the centre.
    cv::Mat k = cv::Mat::zeros(size >= 3 && size <= 4 ? 5 : 3, size >= 3 && size <= 4 ? 5 : 3, CV_8U);
    const int c = k.rows / 2;
    // Takes offsets from the centre, while at() wants the row first, hence dy before dx.
    auto on = [&](int dx, int dy) { k.at<uchar>(c + dy, c + dx) = 1; };
    // Size 1 stops at these four neighbours. Since the centre is left out, eroding a lone dark
    // pixel on paper turns that pixel to paper and its four neighbours dark.
    on(1, 0), on(-1, 0), on(0, 1), on(0, -1);
    // Adds the diagonals, giving all eight neighbours for size 2 and the inner ring for sizes 3
    // and 4.
    if (size >= 2 && size <= 4)
        on(1, 1), on(-1, 1), on(1, -1), on(-1, -1);
    // Size 3 adds the four points two steps along the axes, 12 in total.
    if (size == 3)
        on(2, 0), on(-2, 0), on(0, 2), on(0, -2);
    // Size 4 takes the 5 x 5 square without its centre and its four corners: 25 - 1 - 4 = 20
    // points. The inner eight are set a second time, which changes nothing.
    if (size == 4)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((dx || dy) && !(std::abs(dx) == 2 && std::abs(dy) == 2))
                    on(dx, dy);
    return k;
}

void BM_OpenCVMorphology(benchmark::State& state) {
    if (!haveCard(state))
        return;
    // A process-wide OpenCV setting, so each OpenCV benchmark here sets it before its loop instead
    // of relying on another having run.
    cv::setNumThreads(1);
    const cv::Mat src = toMat(cardBand());
    const cv::Mat kernel = kernelOf(static_cast<int>(state.range(0)));
    // Declared outside the loop so that OpenCV can reuse its buffer; after the first pass no
    // allocation is timed. As src isn't overwritten, nothing has to be restored either.
    cv::Mat dst;
    for (auto _ : state) {
        if (state.range(1) == 0)
            cv::erode(src, dst, kernel);
        else
            cv::dilate(src, dst, kernel);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK(BM_OpenCVMorphology)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"size", "dilate"})
    ->Unit(benchmark::kMillisecond);

// Growing dark ink on the cut band is OpenCV's erode of the mask.
void BM_OpenCVTwoLevelErosion(benchmark::State& state) {
    if (!haveCard(state))
        return;
    cv::setNumThreads(1);
    const cv::Mat src = toMat(cardMask());
    // The kernel is symmetric about its centre, so its orientation has no effect on the result.
    const cv::Mat kernel = kernelOf(static_cast<int>(state.range(0)));
    cv::Mat dst;
    for (auto _ : state) {
        cv::erode(src, dst, kernel);
        benchmark::DoNotOptimize(dst.data);
    }
    setPixelsProcessed(state, src.cols, src.rows);
}
BENCHMARK(BM_OpenCVTwoLevelErosion)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_OpenCVMorphologyOn(benchmark::State& state, std::string role, int op, int size) {
    // Picks the image by the same rule as BM_MorphologyOn, so both sides work on the same pixels
    // for a given role and op.
    const CImage* img = op == 2 ? twoLevel(state, role) : speed_images::image(state, role, false);
    if (!img)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = toMat(*img);
    const cv::Mat kernel = kernelOf(size);
    cv::Mat dst;
    for (auto _ : state) {
        // Ops 0 and 2 both end in erode: on the two-level mask the minimum spreads ink, which is
        // 0, just as it spreads dark grey levels.
        if (op == 1)
            cv::dilate(src, dst, kernel);
        else
            cv::erode(src, dst, kernel);
        benchmark::DoNotOptimize(dst.data);
    }
    speed_images::setPixels(state, *img);
}
#endif

// The initialiser runs during static initialisation, before main, so these benchmarks are
// registered by the time the runner starts. The value true serves just to give the lambda
// something to initialise.
const bool g_registered = [] {
    struct Row {
        const char* name;
        int op, size;
    };
    // Each row is a name suffix, an op as numbered at BM_MorphologyOn, and an element size;
    // twolevel4 is op 2 with size 4. A new row is registered for every role, and for OpenCV too
    // when that is built in.
    const Row rows[] = {{"erode2", 0, 2}, {"dilate2", 1, 2}, {"twolevel2", 2, 2}, {"twolevel4", 2, 4}};
    for (const char* role : speed_images::kRoles)
        for (const Row& r : rows) {
            // The operation comes before the role, so a filter on BM_MorphologyOn/erode2 selects
            // that operation on every role.
            const std::string suffix = std::string(r.name) + "/" + role;
            // The role is passed as a std::string of its own, which the registered benchmark keeps
            // until it runs, long after this loop has ended.
            benchmark::RegisterBenchmark(("BM_MorphologyOn/" + suffix).c_str(), BM_MorphologyOn,
                                         std::string(role), r.op, r.size)
                ->Unit(benchmark::kMillisecond);
#if QUINDLE_BENCH_OPENCV
            benchmark::RegisterBenchmark(("BM_OpenCVMorphologyOn/" + suffix).c_str(), BM_OpenCVMorphologyOn,
                                         std::string(role), r.op, r.size)
                ->Unit(benchmark::kMillisecond);
#endif
        }
    return true;
}();

} // namespace
