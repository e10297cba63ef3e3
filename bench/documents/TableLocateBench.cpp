// The table location run on a drawn 2550 x 3300 form of 18 rows by 5 columns with text (clean, and
// scanned: blur, noise and a 1.5-degree tilt, which makes the run go twice), its steps' times taken from
// the run's own trace, beside OpenCV's line segment detector and probabilistic Hough transform over Canny
// edges of the same page; and the block grey levels in pixels per second. One thread each.
#include "documents/Quindle_Tables.h"

#include "support/TableForms.h"
#include "support/TraceLog.h"

#include "QuindleDocuments.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times the table location and its level search on a drawn form, and two OpenCV line finders on
// the scanned variant of that form. Each benchmark draws its form before its loop, so drawing and
// grey conversion stay out of the times. The location run writes its step times as trace text,
// which is caught per pass and turned into counters after the loop. Rates are in pixels, 2550 *
// 3300 = 8,415,000 per pass.
CImage preparedForm(bool scanned) {
    table_forms::FormLayout s;
    if (scanned) {
        s.blurPasses = 1;
        s.noise = 12;
        s.seed = 3;
        s.tiltDeg = 1.5f;
    }
    table_forms::Form f = table_forms::drawForm(s);
    fnOCR_TablesCol2Gray(f.img);
    return f.img;
}

// The step times of the last run, in milliseconds, as counters.
void stepCounters(benchmark::State& state, const std::string& trace) {
    // Each pair is a trace label and its counter name. The label must match the trace byte for
    // byte, runs of spaces and the tab included, or the step gets no counter.
    static const char* kSteps[][2] = {{"Canny                  Time =", "canny"},
                                      {"FindLowHighThresholds  Time =", "levels"},
                                      {"Locate Table Lines\t   Time =", "segments"},
                                      {"ConnectVerticalLines   Time =", "verticals"},
                                      {"Clear Image Lines      Time =", "clear"}};
    for (const auto& step : kSteps) {
        // The search goes from the end, so when a step is traced twice in one run the later time
        // is reported. atof skips blanks after the label and stops at the first character that is
        // not part of a number.
        const std::string::size_type at = trace.rfind(step[0]);
        if (at != std::string::npos)
            state.counters[step[1]] = std::atof(trace.c_str() + at + std::strlen(step[0]));
    }
}

void runLocate(benchmark::State& state, bool scanned) {
    const CImage form = preparedForm(scanned);
    CImage grad, edges;
    int hist[256];
    std::string trace;
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass starts from an untouched copy, since the location run is handed the page
        // itself; grad, edges and hist are reused between passes.
        CImage page(form);
        state.ResumeTiming();
        TraceLog log;
        float angle = 0.0f;
        benchmark::DoNotOptimize(fnOCR_LocateTablesStructure(page, grad, edges, hist, angle));
        // The text is copied out because log ends with the pass; only the last pass reaches
        // stepCounters.
        trace = log.text;
    }
    stepCounters(state, trace);
    state.SetItemsProcessed(state.iterations() * form.GetWidth() * form.GetHeight());
}

void BM_LocateTablesClean(benchmark::State& state) {
    runLocate(state, false);
}
BENCHMARK(BM_LocateTablesClean)->Unit(benchmark::kMillisecond);

void BM_LocateTablesScannedTilted(benchmark::State& state) {
    runLocate(state, true);
}
BENCHMARK(BM_LocateTablesScannedTilted)->Unit(benchmark::kMillisecond);

void BM_FindLowHighThresholds(benchmark::State& state) {
    const CImage form = preparedForm(true);
    Quindle_Tables& t = GlobalTables();
    CImage page(form);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.FindLowHighThresholds(page, false));
    state.SetItemsProcessed(state.iterations() * form.GetWidth() * form.GetHeight());
}
BENCHMARK(BM_FindLowHighThresholds)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
// Copies one byte per pixel, so the image must be 8-bit grey, as preparedForm leaves it. Going row
// by row keeps any row padding out, and the Mat owns its data, so a temporary image may be passed.
cv::Mat asMat(const CImage& img) {
    cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC1);
    for (int y = 0; y < img.GetHeight(); ++y)
        std::memcpy(m.ptr(y), img.GetPtrXY(0, y), static_cast<size_t>(img.GetWidth()));
    return m;
}

void BM_OpenCvHoughLinesP(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat page = asMat(preparedForm(true));
    cv::Mat edges;
    std::vector<cv::Vec4i> lines;
    for (auto _ : state) {
        cv::Canny(page, edges, 50, 150);
        // The angle step of pi / 720 is a quarter of a degree, so the 1.5-degree tilt lies six
        // steps off the axis. A segment needs 200 votes and a length of 300 pixels, and gaps up to
        // 10 are bridged.
        cv::HoughLinesP(edges, lines, 1, CV_PI / 720, 200, 300, 10);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetItemsProcessed(state.iterations() * page.cols * page.rows);
}
BENCHMARK(BM_OpenCvHoughLinesP)->Unit(benchmark::kMillisecond);

void BM_OpenCvLineSegmentDetector(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat page = asMat(preparedForm(true));
    // Created once outside the loop, so its construction is not timed. It takes the grey page
    // directly, without the Canny step that the Hough benchmark includes in its time.
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector();
    std::vector<cv::Vec4f> lines;
    for (auto _ : state) {
        lsd->detect(page, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetItemsProcessed(state.iterations() * page.cols * page.rows);
}
BENCHMARK(BM_OpenCvLineSegmentDetector)->Unit(benchmark::kMillisecond);
#endif

} // namespace
