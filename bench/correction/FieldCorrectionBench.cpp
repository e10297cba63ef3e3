// The field correction: the grey three-copy re-do image of a 400 x 60 field beside OpenCV's dilate, erode
// and vconcat with the same cross element (one thread), and the dispatcher on one field without OCR
// (engine type 0: the two-dot split, the generic fixes and the pending linked-field record).
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "correction/FieldReReading.h"
#include "correction/LinkedFieldList.h"
#include "support/BenchImages.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <string>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bench_images::setPixelsProcessed;

// A 400 x 60 field of dark letter blocks on a light, slightly noisy ground.
const CImage& field400x60() {
    static const CImage img = [] {
        CImage f(400, 60, 8);
        quindle::imaging::RowTable<BYTE> rows(f);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x) {
                const bool ink = y >= 12 && y < 48 && (x % 24) >= 4 && (x % 24) < 18 && ((x + y) % 7) != 0;
                rows[y][x] = static_cast<BYTE>(ink ? 20 + (x * 13 + y) % 40 : 220 + (x * 7 + y * 3) % 30);
            }
        return f;
    }();
    return img;
}

void BM_ReDoImageGrey(benchmark::State& state) {
    const CImage& field = field400x60();
    CImage target;
    for (auto _ : state) {
        BuildReDoImage(field, target, false);
        benchmark::DoNotOptimize(target.GetBits());
    }
    setPixelsProcessed(state, field);
}
BENCHMARK(BM_ReDoImageGrey);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCVReDoImageGrey(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat field = bench_images::toMat(field400x60());
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
    cv::Mat dilated, eroded, stacked;
    for (auto _ : state) {
        cv::dilate(field, dilated, cross);
        cv::erode(field, eroded, cross);
        const cv::Mat parts[] = {dilated, field, eroded};
        cv::vconcat(parts, 3, stacked);
        benchmark::DoNotOptimize(stacked.data);
    }
    setPixelsProcessed(state, field.cols, field.rows);
}
BENCHMARK(BM_OpenCVReDoImageGrey);
#endif

// One 24-character field through the dispatcher: option bit 0x1 with gap 6 (space adjustment), mask
// bit 0x400 (the TOCR re-decisions are tried on every '1', '3', '7', 'J' and 'Z').
void BM_DispatcherPerField(benchmark::State& state) {
    fnQuindle_InitOcr(0, CString(L""));
    const std::wstring chars = L"JOHN Q 1773 SMITH  ZZ31B";
    OCR_RES source[512] = {};
    for (size_t i = 0; i < chars.size(); ++i)
        source[i] = OCR_RES{static_cast<uint16_t>(chars[i]),  0.8f, static_cast<int16_t>(12 * i), 10,
                            static_cast<int16_t>(12 * i + 8), 40};
    OCR_RES glyphs[512];
    unsigned char extra[16] = {6};
    wchar_t name[] = L"Name";
    for (auto _ : state) {
        CString text(chars.c_str());
        int count = static_cast<int>(chars.size());
        std::copy(source, source + count, glyphs);
        fnQuindle_FixFldText_AddDiacritics(-1, name, text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", glyphs,
                                           count, RECT{0, 0, 299, 49}, 0x400, 0x1, extra);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
    ClearLinkedFieldList();
}
BENCHMARK(BM_DispatcherPerField);

} // namespace
