// The ruling-line search of vehicle-document fields on a drawn grey field (text blocks in a ruled box
// with a light noise, 600 x 80 and 1200 x 120: a field of a V5 page at 300 and 600 DPI), beside OpenCV's
// horizontal morphological open of the Otsu-binarised field and its probabilistic Hough transform over
// Canny edges. One thread each.
#include "QuindleDocuments.h"

#include "CVector.h"

#include "CImage.h"
#include "CRect.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

CImage ruledField(int w, int h) {
    CImage img(w, h, 8);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = static_cast<BYTE>(225 + (seed >> 28));
        }
    }
    const auto fill = [&](int l, int t, int r, int b, BYTE v) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                *img.GetPtrXY(x, y) = v;
    };
    const int line = h / 40 + 1;
    fill(0, h / 8, w - 1, h / 8 + line, 40);
    fill(0, h - h / 8 - line, w - 1, h - h / 8, 40);
    const int glyph = h / 4;
    for (int x = glyph; x + glyph < w - glyph; x += glyph + glyph / 2)
        fill(x, h / 3, x + glyph - 1, h - h / 4, 30);
    return img;
}

void BM_LocateHLines(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CImage img = ruledField(w, h);
    CVector<CPoint> lines;
    float angle = 0.0f;
    for (auto _ : state) {
        fnQuindle_LocateHLines(img, 0, lines, angle, false);
        benchmark::DoNotOptimize(lines.count);
    }
    state.counters["lines"] = lines.count;
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_LocateHLines)->Args({600, 80})->Args({1200, 120})->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV
cv::Mat asMat(const CImage& img) {
    cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC1);
    for (int y = 0; y < img.GetHeight(); ++y)
        std::memcpy(m.ptr(y), img.GetPtrXY(0, y), static_cast<size_t>(img.GetWidth()));
    return m;
}

// Otsu, then an open with a w / 4 x 1 bar: the rows left with ink are the ruling lines.
void BM_OpenCV_HorizontalOpen(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const cv::Mat field = asMat(ruledField(w, h));
    const cv::Mat bar = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w / 4, 1));
    cv::Mat bin, open, rows;
    for (auto _ : state) {
        cv::threshold(field, bin, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::morphologyEx(bin, open, cv::MORPH_OPEN, bar);
        cv::reduce(open, rows, 1, cv::REDUCE_MAX);
        benchmark::DoNotOptimize(cv::countNonZero(rows));
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCV_HorizontalOpen)->Args({600, 80})->Args({1200, 120})->Unit(benchmark::kMicrosecond);

void BM_OpenCV_CannyHoughLinesP(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const cv::Mat field = asMat(ruledField(w, h));
    cv::Mat edges;
    std::vector<cv::Vec4i> segments;
    for (auto _ : state) {
        cv::Canny(field, edges, 50, 150);
        cv::HoughLinesP(edges, segments, 1, CV_PI / 180, w / 4, w / 4, 5);
        benchmark::DoNotOptimize(segments.size());
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCV_CannyHoughLinesP)->Args({600, 80})->Args({1200, 120})->Unit(benchmark::kMicrosecond);
#endif

} // namespace
