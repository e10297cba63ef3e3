// Thresholding and collecting every contour of card-sized and page-sized 8-bit images: the tag layer
// and boundary follower of the contour store against OpenCV's threshold + findContours (RETR_LIST,
// CHAIN_APPROX_NONE) on the same pixels and threshold, and the tag layer alone against threshold on the
// three comparison images, OpenCV held to one thread.
#include "CContours.h"

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/SpeedImages.h"
#include "support/StoreSizing.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kThreshold = 128;

using bench_images::setPixelsProcessed;
using bench_images::sharedFile;

// A card-like grey picture (1011 x 638, an ID-1 card at 300 DPI): a shaded background with rows of
// dark letter-sized blocks, some with holes, and a frame line.
CImage syntheticCard() {
    constexpr int w = 1011, h = 638;
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y) {
        BYTE* p = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            const bool frame = x < 6 || y < 6 || x >= w - 6 || y >= h - 6;
            const bool inLine = (y % 40) >= 12 && (y % 40) < 32 && x > 40 && x < w - 40;
            const int cx = x % 18, cy = (y % 40) - 12;
            const bool letter =
                inLine && cx < 12 && !(cx > 3 && cx < 8 && cy > 5 && cy < 14 && (x / 18) % 3 == 0);
            p[x] = frame || letter ? static_cast<BYTE>(30 + (x + y) % 40)
                                   : static_cast<BYTE>(170 + (x ^ y) % 60);
        }
    }
    return img;
}

// The named images, loaded once; null (the benchmark skipped) when the file is missing or unreadable.
// "page" is the composed 300-DPI page of the comparisons.
const CImage* benchImage(benchmark::State& state, const std::string& name) {
    if (name == "page")
        return speed_images::image(state, "page", false);
    static std::map<std::string, std::unique_ptr<CImage>> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second.get();
    std::unique_ptr<CImage> img;
    if (name == "synthetic_card") {
        img = std::make_unique<CImage>(syntheticCard());
    } else {
        img = std::make_unique<CImage>();
        if (!bench_images::importSharedGrey(*img, name))
            img.reset();
    }
    const CImage* found = (cache[name] = std::move(img)).get();
    if (!found)
        state.SkipWithError("image not readable");
    return found;
}

// One store for all images, sized for each before it is collected.
CContours& store() {
    static std::unique_ptr<CContours> s = std::make_unique<CContours>();
    return *s;
}

void BM_CollectContours(benchmark::State& state, std::string name) {
    const CImage* grey = benchImage(state, name);
    if (!grey)
        return;
    CContours& contours = store();
    const int w = grey->GetWidth(), h = grey->GetHeight();
    bench_stores::sizeFor(contours, w, h);
    CImage framed(w, h, 8), tags(w, h, 8);
    for (auto _ : state) {
        std::memcpy(framed.GetBits(), grey->GetBits(), grey->GetSize());
        contours.Fill_Frame(framed, 1);
        contours.Build_Countours_TagLayyer(framed, tags, kThreshold);
        contours.Collect_Contours(0, tags, 1, kThreshold, 0, 0, 0, true);
        benchmark::DoNotOptimize(contours.nSpots[0]);
        benchmark::DoNotOptimize(contours.heapInd[0]);
    }
    if (bench_stores::filled(contours, 0))
        state.SkipWithError("the store filled up: the run measured part of the image");
    state.counters["spots"] = contours.nSpots[0];
    state.counters["codes"] = contours.heapInd[0];
    setPixelsProcessed(state, w, h);
}

// The tag layer alone on the three comparison images (the framed source and the layer are separate
// images, so nothing is restored between runs).
void BM_TagLayerOn(benchmark::State& state, std::string role, bool) {
    const CImage* grey = speed_images::image(state, role, false);
    if (!grey)
        return;
    CContours& contours = store();
    bench_stores::sizeFor(contours, grey->GetWidth(), grey->GetHeight());
    CImage framed(*grey), tags(grey->GetWidth(), grey->GetHeight(), 8);
    contours.Fill_Frame(framed, 1);
    for (auto _ : state) {
        contours.Build_Countours_TagLayyer(framed, tags, kThreshold);
        benchmark::DoNotOptimize(tags.GetBits());
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, *grey);
}

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVFindContours(benchmark::State& state, std::string name) {
    const CImage* grey = benchImage(state, name);
    if (!grey)
        return;
    cv::setNumThreads(1);
    const int w = grey->GetWidth(), h = grey->GetHeight();
    const cv::Mat src = bench_images::toMat(*grey);
    cv::Mat bin;
    std::vector<std::vector<cv::Point>> contours;
    size_t points = 0;
    for (auto _ : state) {
        // Pixels below the threshold are the foreground, as the dark pixels of the tag layer.
        cv::threshold(src, bin, kThreshold - 1, 255, cv::THRESH_BINARY_INV);
        cv::findContours(bin, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        points = 0;
        for (const auto& c : contours)
            points += c.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["spots"] = static_cast<double>(contours.size());
    state.counters["codes"] = static_cast<double>(points);
    setPixelsProcessed(state, w, h);
}

void BM_OpenCVThresholdOn(benchmark::State& state, std::string role, bool) {
    const CImage* grey = speed_images::image(state, role, false);
    if (!grey)
        return;
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(*grey);
    cv::Mat bin;
    for (auto _ : state) {
        cv::threshold(src, bin, kThreshold - 1, 255, cv::THRESH_BINARY_INV);
        benchmark::DoNotOptimize(bin.data);
        benchmark::ClobberMemory();
    }
    speed_images::setPixels(state, *grey);
}
#endif

// The synthetic card always; the shared cards and the page when the shared folder holds them.
const bool g_registered = [] {
    std::vector<std::string> names = {"synthetic_card"};
    for (const char* file : {"cards/id_card_td1_a_front.png", "cards/pp_td3_a_front.png",
                             "cards/rp_card_td1_front.png", "pages/eurotext.tif"})
        if (std::filesystem::exists(sharedFile(file)))
            names.emplace_back(file);
    names.emplace_back("page");
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("BM_CollectContours/" + name).c_str(), BM_CollectContours, name)
            ->Unit(benchmark::kMillisecond);
#if QUINDLE_BENCH_OPENCV
        benchmark::RegisterBenchmark(("BM_OpenCVFindContours/" + name).c_str(), BM_OpenCVFindContours, name)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    speed_images::registerOnRoles("BM_TagLayerOn", BM_TagLayerOn, false, benchmark::kMicrosecond);
#if QUINDLE_BENCH_OPENCV
    speed_images::registerOnRoles("BM_OpenCVThresholdOn", BM_OpenCVThresholdOn, false,
                                  benchmark::kMicrosecond);
#endif
    return true;
}();

} // namespace
