// The straightened cut of every field of the rendered UK V5 page at 600 DPI (2400 x 1700, the full-size
// page whose half the template search works on), as the glyph cutting takes it: each field's line box
// scaled by 2 and widened by DVLAFieldCutBox, sampled along a slope of 0.3 degrees into a 24-bit field
// image by RotateImage2Image, beside OpenCV's bilinear warpAffine of the same mapping into the same
// sizes. One thread each; the time is per page (all eight fields), the items per second are fields.
#include "QuindleFilters.h"
#include "documents/VehicleGlyphs.h"

#include "CImage.h"

#include "support/BenchImages.h"
#include "support/VehiclePages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr float kSlopeDeg = 0.3f;

const CImage& fullPage() {
    static CImage page;
    static const bool drawn = vehicle_pages::ukV5Page(page) &&
                              page.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight);
    (void)drawn;
    return page;
}

// The field cuts of the page: each template field box taken as its line box on the half-size page.
const std::vector<DvlaFieldCut>& cuts() {
    static std::vector<DvlaFieldCut> all;
    if (all.empty() && fullPage().GetWidth() > 1)
        for (const vehicle_pages::PageField& f : vehicle_pages::ukV5Fields()) {
            DvlaFieldCut cut;
            if (DVLAFieldCutBox(RECT{f.left, f.top, f.right, f.bottom}, 2, fullPage().GetWidth(),
                                fullPage().GetHeight(), cut))
                all.push_back(cut);
        }
    return all;
}

void BM_RotateImage2ImagePerField(benchmark::State& state) {
    if (cuts().empty()) {
        state.SkipWithError("page not available");
        return;
    }
    CImage page = fullPage();
    std::vector<CImage> fields;
    for (const DvlaFieldCut& c : cuts())
        fields.emplace_back(c.w, c.h, 24);
    for (auto _ : state) {
        for (size_t k = 0; k < fields.size(); ++k)
            RotateImage2Image(page, cuts()[k].cx, cuts()[k].cy, fields[k], kSlopeDeg);
        benchmark::DoNotOptimize(fields.back().GetBits());
    }
    state.counters["fields"] = static_cast<double>(fields.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fields.size()));
}
BENCHMARK(BM_RotateImage2ImagePerField)->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV
// The mapping of RotateImage2Image: target pixel (x, y) samples the source at
// (cx + (x - w / 2) cos a - (y - h / 2) sin a, cy + (x - w / 2) sin a + (y - h / 2) cos a).
cv::Mat inverseMap(const DvlaFieldCut& cut) {
    const double a = kSlopeDeg * 0.017453292, c = std::cos(a), s = std::sin(a);
    const double halfW1 = cut.w * 0.5 + 1.0, halfH = cut.h * 0.5;
    cv::Mat m = (cv::Mat_<double>(2, 3) << c, -s, cut.cx - halfW1 * c + halfH * s + c, s, c,
                 cut.cy - halfH * c - halfW1 * s + s);
    return m;
}

void BM_OpenCVWarpAffinePerField(benchmark::State& state) {
    if (cuts().empty()) {
        state.SkipWithError("page not available");
        return;
    }
    cv::setNumThreads(1);
    const cv::Mat page = bench_images::toMat(fullPage());
    std::vector<cv::Mat> maps, fields(cuts().size());
    for (const DvlaFieldCut& c : cuts())
        maps.push_back(inverseMap(c));
    for (auto _ : state) {
        for (size_t k = 0; k < fields.size(); ++k)
            cv::warpAffine(page, fields[k], maps[k], cv::Size(cuts()[k].w, cuts()[k].h),
                           cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                           cv::Scalar(250, 250, 250));
        benchmark::DoNotOptimize(fields.back().data);
    }
    state.counters["fields"] = static_cast<double>(fields.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fields.size()));
}
BENCHMARK(BM_OpenCVWarpAffinePerField)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
