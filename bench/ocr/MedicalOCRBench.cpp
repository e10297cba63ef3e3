// Template preparation of the medical-card reader at the base resolution (565 x 570 DPI: minima-zone
// binarisation of each template) and at 300 DPI (templates scaled), with the ring-search distance maps
// and the letters' enclosed runs; the distance maps alone; and OpenCV's distanceTransform (L2, precise
// mask) on the same 32 binarised masks, one thread each. The templates are cut from the sheets rendered
// with DejaVu Sans Mono Bold; without the font the benchmarks are skipped. Items are template pixels.
//
// The ring search is not a Euclidean transform: it samples 8r points on the ring of radius r and takes
// the first ring meeting ink, which is what the cell matcher's penalties were tuned to; OpenCV gives the
// exact distance.
#include "ocr/CMedicalOCR.h"

#include "tools/render/GlyphCells.h"
#include "tools/render/TextRender.h"
#include "tools/sheets/OcrSheets.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A reader holding the templates of the rendered sheets; null without the font.
const CMedicalOCR* renderedReader() {
    static const std::unique_ptr<CMedicalOCR> reader = []() -> std::unique_ptr<CMedicalOCR> {
        CImage numbers, letters;
        if (!FontAvailable(kDejaVuSansMonoBoldFont) || !ocr_sheets::MakeMedicalSheets(numbers, letters))
            return nullptr;
        auto r = std::make_unique<CMedicalOCR>();
        if (r->BuildFromSheets(numbers, letters) != 0)
            return nullptr;
        return r;
    }();
    return reader.get();
}

// A reader with the templates prepared for the benchmark's resolution (its argument: 565 or 300 DPI
// across, 570 or 300 down).
std::unique_ptr<CMedicalOCR> preparedReader(benchmark::State& state, int& dpiX, int& dpiY) {
    const CMedicalOCR* base = renderedReader();
    if (!base) {
        state.SkipWithError("DejaVu Sans Mono Bold not found");
        return nullptr;
    }
    dpiX = int(state.range(0));
    dpiY = dpiX == CMedicalOCR::kDpiX ? CMedicalOCR::kDpiY : dpiX;
    auto r = std::make_unique<CMedicalOCR>();
    std::memcpy(r->m_digits, base->m_digits, sizeof(r->m_digits));
    std::memcpy(r->m_letters, base->m_letters, sizeof(r->m_letters));
    r->PrepareTemplates(dpiX, dpiY);
    return r;
}

int64_t templatePixels(const CMedicalOCR& r) {
    int64_t n = 0;
    for (const CMedicalOCR::Prepared& p : r.m_prepared)
        n += int64_t(p.width) * p.height;
    return n;
}

void BM_MedicalPrepareTemplates(benchmark::State& state) {
    int dpiX = 0, dpiY = 0;
    const std::unique_ptr<CMedicalOCR> r = preparedReader(state, dpiX, dpiY);
    if (!r)
        return;
    for (auto _ : state) {
        r->PrepareTemplates(dpiX, dpiY);
        benchmark::DoNotOptimize(r->m_prepared[0].distance.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * templatePixels(*r));
}
BENCHMARK(BM_MedicalPrepareTemplates)->Arg(565)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_MedicalDistanceMaps(benchmark::State& state) {
    int dpiX = 0, dpiY = 0;
    const std::unique_ptr<CMedicalOCR> r = preparedReader(state, dpiX, dpiY);
    if (!r)
        return;
    for (auto _ : state)
        for (CMedicalOCR::Prepared& p : r->m_prepared) {
            CMedicalOCR::DistanceMap(p);
            benchmark::DoNotOptimize(p.distance.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * templatePixels(*r));
}
BENCHMARK(BM_MedicalDistanceMaps)->Arg(565)->Arg(300)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
void BM_MedicalDistanceTransformOpenCV(benchmark::State& state) {
    int dpiX = 0, dpiY = 0;
    const std::unique_ptr<CMedicalOCR> r = preparedReader(state, dpiX, dpiY);
    if (!r)
        return;
    // Background (250) is non-zero, ink 0: the transform gives each background pixel its distance to ink.
    std::vector<cv::Mat> masks;
    for (CMedicalOCR::Prepared& p : r->m_prepared)
        masks.emplace_back(p.height, p.width, CV_8UC1, p.mask.data());
    cv::Mat dist;
    for (auto _ : state)
        for (const cv::Mat& m : masks) {
            cv::distanceTransform(m, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
            benchmark::DoNotOptimize(dist.data);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * templatePixels(*r));
}
BENCHMARK(BM_MedicalDistanceTransformOpenCV)->Arg(565)->Arg(300)->Unit(benchmark::kMillisecond);
#endif

} // namespace
