// The magnetic-ink reader on the shared E-13B lines (../shared/data/micr): the template match of every
// cell of one band (CChecksOCR::RecognizeChar: 14 templates at every window position round the cell, sum
// of absolute differences) beside OpenCV's matchTemplate (TM_SQDIFF) over the same windows with the same
// templates, one thread each; and the read of each line not cut for the glyph sheet (sampled from the
// rendered lines alone, whose glyphs are three quarters of their pitch) through
// fnOCR_Read_Micr, with Tesseract's default English model on the same lines as the anchor (time per line,
// "cer": character error rate against the line texts, symbols mapped, a run of spaces counted as one).
// Run with OMP_THREAD_LIMIT=1 so that Tesseract keeps to one thread too.
#include "ocr/CChecksOCR.h"

#include "support/BenchImages.h"
#include "support/EditDistance.h"
#include "tools/sheets/OcrSheets.h"

#include "CImage.h"
#include "QuindleOcrReaders.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractMicrLine.h"

#include <tesseract/baseapi.h>
#endif

namespace {

constexpr int kPaper = 100; // white round each line, as a check gives the reader room for its band

struct MicrLines {
    struct Line {
        CImage line;        // as stored, 8-bit
        CImage page;        // the line on white paper
        RECT box{};         // the line's box at half the page's resolution
        std::wstring truth; // comparable form
    };
    std::vector<Line> lines;
    CImage sheet;

    MicrLines() {
        const std::string dir = bench_images::sharedFile("micr");
        std::vector<std::string> used;
        if (!std::filesystem::exists(dir) ||
            !ocr_sheets::MakeE13BSheet(dir, sheet, used, ocr_sheets::MicrSamples::RenderedOnly))
            return;
        for (const ocr_sheets::MicrLine& l : ocr_sheets::ListMicrLines(dir)) {
            if (std::find(used.begin(), used.end(), l.name) != used.end())
                continue;
            Line line;
            if (!line.line.ImportFile(Utf8ToWide(l.imagePath).c_str()) || line.line.GetBitCount() != 8)
                continue;
            line.box = ocr_sheets::PlaceLineOnPaper(line.line, 255, kPaper, line.page);
            line.truth = ocr_sheets::ComparableMicrText(l.text);
            lines.push_back(std::move(line));
        }
    }
};

const MicrLines& micrLines() {
    static const MicrLines set;
    return set;
}

bool haveLines(benchmark::State& state) {
    if (!micrLines().lines.empty())
        return true;
    state.SkipWithError("micr/ lines not found in the shared material");
    return false;
}

// One band as the reader cuts it for the longest line, stretched and smoothed by the reading, with the
// cells the reading kept; the templates come from the sheet.
struct BandCells {
    std::unique_ptr<CChecksOCR> reader = std::make_unique<CChecksOCR>();
    CImage band;
    std::vector<CChecksOCR::Cell> cells;

    BandCells() {
        const auto& all = micrLines().lines;
        if (all.empty() || !reader->BuildFromSheet(micrLines().sheet))
            return;
        const auto longest = std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return a.line.GetWidth() < b.line.GetWidth();
        });
        RECT r;
        if (!CChecksOCR::BandRect(longest->box, longest->page.GetWidth(), longest->page.GetHeight(), r))
            return;
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        band.Reallocate(w, h, 8);
        for (int y = 0; y < h; ++y) {
            const int sy = std::clamp(int(r.top) + y, 0, longest->page.GetHeight() - 1);
            std::memcpy(band.GetPtrXY(0, y), longest->page.GetPtrXY(r.left, sy), size_t(w));
        }
        std::vector<wchar_t> chars(CChecksOCR::kMaxLineChars + 1);
        std::vector<int> scores(CChecksOCR::kMaxLineChars);
        std::vector<RECT> boxes(CChecksOCR::kMaxLineChars);
        reader->AllocColumnsMem(w);
        const int n =
            reader->ReadMicrLine(band, chars.data(), scores.data(), boxes.data(), CChecksOCR::kMaxLineChars);
        reader->FreeColumnsMem();
        cells.assign(reader->m_cells, reader->m_cells + n);
    }
};

const BandCells& bandCells() {
    static const BandCells b;
    return b;
}

void BM_ChecksRecognizeChar(benchmark::State& state) {
    if (!haveLines(state))
        return;
    const BandCells& b = bandCells();
    wchar_t code = 0;
    int score = 0;
    for (auto _ : state)
        for (const CChecksOCR::Cell& c : b.cells) {
            b.reader->RecognizeChar(b.band, c, code, score);
            benchmark::DoNotOptimize(code);
            benchmark::DoNotOptimize(score);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b.cells.size()));
    state.counters["cells"] = double(b.cells.size());
}
BENCHMARK(BM_ChecksRecognizeChar)->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV
// The same windows: template tops from the reader's first to its last row, lefts from 2 columns before
// the cell to 25 before its right side; the class of the smallest squared difference.
void BM_ChecksMatchTemplateOpenCV(benchmark::State& state) {
    if (!haveLines(state))
        return;
    const BandCells& b = bandCells();
    const cv::Mat band = bench_images::toMat(b.band);
    std::vector<cv::Mat> templates;
    for (const CChecksOCR::ClassRecord& r : b.reader->m_records)
        templates.emplace_back(CChecksOCR::kTemplateHeight, CChecksOCR::kTemplateWidth, CV_8UC1,
                               const_cast<BYTE*>(r.pixels));
    struct Window {
        cv::Rect rect;
    };
    std::vector<Window> windows;
    const int w = band.cols, h = band.rows;
    for (const CChecksOCR::Cell& c : b.cells) {
        const int y0 = std::max(c.top - 2, 0);
        const int y1 =
            std::min(c.bottom + 3 - CChecksOCR::kTemplateHeight, h - 1 - CChecksOCR::kTemplateHeight);
        const int x0 = std::max(c.left - 2, 0);
        const int x1 = std::min(c.right - 25, w - 1 - CChecksOCR::kTemplateWidth);
        if (y1 >= y0 && x1 >= x0)
            windows.push_back({cv::Rect(x0, y0, x1 - x0 + CChecksOCR::kTemplateWidth,
                                        y1 - y0 + CChecksOCR::kTemplateHeight)});
    }
    cv::Mat result;
    for (auto _ : state)
        for (const Window& win : windows) {
            const cv::Mat roi = band(win.rect);
            double best = 1e30;
            int bestClass = 0;
            for (int k = 0; k < CChecksOCR::kClasses; ++k) {
                cv::matchTemplate(roi, templates[size_t(k)], result, cv::TM_SQDIFF);
                double minValue = 0;
                cv::minMaxLoc(result, &minValue);
                if (minValue < best) {
                    best = minValue;
                    bestClass = k;
                }
            }
            benchmark::DoNotOptimize(bestClass);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(windows.size()));
    state.counters["cells"] = double(windows.size());
}
BENCHMARK(BM_ChecksMatchTemplateOpenCV)->Unit(benchmark::kMicrosecond);
#endif

template <typename ReadLine> double errorRate(ReadLine read) {
    size_t errors = 0, length = 0;
    for (const MicrLines::Line& l : micrLines().lines) {
        errors += text_distance::editDistance(l.truth, read(l));
        length += l.truth.size();
    }
    return length ? double(errors) / double(length) : 0.0;
}

void BM_MicrReadLine(benchmark::State& state) {
    if (!haveLines(state))
        return;
    if (!g_checksOCR.BuildFromSheet(micrLines().sheet)) {
        state.SkipWithError("the glyph sheet does not fit");
        return;
    }
    std::vector<CImage> pages;
    for (const MicrLines::Line& l : micrLines().lines)
        pages.push_back(l.page);
    const auto read = [&](const MicrLines::Line& l, CImage& page) {
        wchar_t text[CChecksOCR::kMaxLineChars + 1];
        const int n = fnOCR_Read_Micr(page, l.box, 0, text, CChecksOCR::kMaxLineChars);
        return ocr_sheets::ComparableMicrText(n > 0 ? std::wstring(text, size_t(n)) : std::wstring());
    };
    for (auto _ : state)
        for (size_t i = 0; i < pages.size(); ++i)
            benchmark::DoNotOptimize(read(micrLines().lines[i], pages[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pages.size()));
    size_t i = 0;
    state.counters["cer"] = errorRate([&](const MicrLines::Line& l) { return read(l, pages[i++]); });
    state.counters["lines"] = double(pages.size());
}
BENCHMARK(BM_MicrReadLine)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_TESSERACT
void BM_MicrTesseractEnglish(benchmark::State& state) {
    if (!haveLines(state))
        return;
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        state.SkipWithError("no English model");
        return;
    }
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    const auto read = [&](const MicrLines::Line& l) { return bench_tesseract::micrLineText(api, l.line); };
    for (auto _ : state)
        for (const MicrLines::Line& l : micrLines().lines)
            benchmark::DoNotOptimize(read(l));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(micrLines().lines.size()));
    state.counters["cer"] = errorRate(read);
    state.counters["lines"] = double(micrLines().lines.size());
    api.End();
}
BENCHMARK(BM_MicrTesseractEnglish)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace
