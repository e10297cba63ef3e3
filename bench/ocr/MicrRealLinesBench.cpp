// The magnetic-ink reader on real E-13B lines (../shared/data/micr/real: crops of scanned and photographed
// checks, 6 to 50 px of ink per character). The database is built through the exported builder from the
// sheet of the tools (real print of the tuning part with the rendered lines); the figures are those of
// the measuring part, which neither the sheet nor the reader was tuned on. The part of a line is the
// parity of the FNV-1a hash of its text, so that every capture of one check stays on one side (even:
// tuning, odd: measuring; tools/sheets/RealLineSets.h).
// Each crop is read through fnOCR_Read_Micr on a page of its border's grey 100 pixels wider on every side
// (the reader's band reaches 90 columns and 10 rows beyond the box it is given), beside Tesseract's
// English model on the crop as it is. Counters: "cer" (character error rate against the texts, symbols
// mapped; the texts hold no spaces, so spaces are left out), "exact" (share of lines read exactly),
// "lines"; the time is per pass over the lines, "ms_per_line" per line. Run with
// OMP_THREAD_LIMIT=1 so that Tesseract keeps to one thread too. The reader is tuned on the tuning part
// held out by bank halves (Arg 2), its misreads printed with QUINDLE_MICR_BENCH_MISREADS set.
#include "ocr/CChecksOCR.h"

#include "support/BenchImages.h"
#include "support/EditDistance.h"
#include "tools/sheets/OcrSheets.h"
#include "tools/sheets/RealLineSets.h"

#include "CImage.h"
#include "QuindleOcrReaders.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractMicrLine.h"

#include <tesseract/baseapi.h>
#endif

namespace {

constexpr int kPaper = 100;

// Which lines are read, with which database: the measuring part with a database sampled from the whole
// tuning part (the figure that counts), the tuning part with that same database, or the tuning part held
// out by bank halves (each half read with a database sampled from the other half's real lines and the
// rendered lines: the honest figure to tune on).
enum Mode { kMeasuring = 0, kTuningOwn = 1, kTuningHeldOut = 2 };

struct RealMicrLines {
    struct Line {
        std::string name;
        CImage crop;        // 8-bit, as stored
        CImage page;        // the crop with its edges continued
        RECT box{};         // the crop's box at half the page's resolution
        std::wstring truth; // comparable form
        int sheet = 0;      // the database it is read with
    };
    std::vector<Line> lines;
    std::vector<CImage> sheets;

    explicit RealMicrLines(Mode mode) {
        const std::string micr = bench_images::sharedFile("micr");
        std::vector<std::string> used;
        if (mode == kTuningHeldOut) {
            for (int half = 0; half < 2; ++half) {
                CImage sheet;
                if (!ocr_sheets::MakeE13BSheet(
                        micr, sheet, used, ocr_sheets::MicrSamples::RenderedAndReal,
                        [half](const std::string& text) { return real_lines::micrBankHalf(text) != half; }))
                    return;
                sheets.push_back(std::move(sheet));
            }
        } else {
            CImage sheet;
            if (!ocr_sheets::MakeE13BSheet(micr, sheet, used))
                return;
            sheets.push_back(std::move(sheet));
        }
        const real_lines::Part part =
            mode == kMeasuring ? real_lines::Part::Measuring : real_lines::Part::Tuning;
        for (const real_lines::Line& l : real_lines::ListLines(micr + "/real", part, false)) {
            Line line;
            line.name = l.name;
            if (!line.crop.ImportFile(Utf8ToWide(l.imagePath).c_str()) || !line.crop.ColorToGray() ||
                line.crop.GetBitCount() != 8)
                continue;
            line.box =
                ocr_sheets::PlaceLineOnPaper(line.crop, ocr_sheets::BorderGrey(line.crop), kPaper, line.page);
            line.truth = ocr_sheets::ComparableMicrText(Utf8ToWide(l.text));
            line.sheet = mode == kTuningHeldOut ? real_lines::micrBankHalf(l.text) : 0;
            lines.push_back(std::move(line));
        }
        // Lines of one database together, so that it is built once per pass.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const Line& a, const Line& b) { return a.sheet < b.sheet; });
    }
};

const RealMicrLines& realLines(Mode mode = kMeasuring) {
    static const RealMicrLines measuring(kMeasuring);
    if (mode == kMeasuring)
        return measuring;
    static const RealMicrLines own(kTuningOwn);
    if (mode == kTuningOwn)
        return own;
    static const RealMicrLines heldOut(kTuningHeldOut);
    return heldOut;
}

bool haveLines(benchmark::State& state, Mode mode = kMeasuring) {
    if (!realLines(mode).lines.empty())
        return true;
    state.SkipWithError("micr/real lines or the sheet's lines not found in the shared material");
    return false;
}

std::wstring withoutSpaces(std::wstring s) {
    s.erase(std::remove(s.begin(), s.end(), L' '), s.end());
    return s;
}

// Character error rate and share of exact lines of read over the lines; read gives the comparable text.
// With QUINDLE_MICR_BENCH_MISREADS set, every line of the tuning part not read exactly is printed with
// its text (never a line of the measuring part).
template <typename Read> void countErrors(benchmark::State& state, Mode mode, Read read) {
    size_t errors = 0, length = 0, exact = 0;
    const bool print = mode != kMeasuring && std::getenv("QUINDLE_MICR_BENCH_MISREADS");
    for (const RealMicrLines::Line& l : realLines(mode).lines) {
        // The real lines' texts have no spaces: the comparison leaves them out.
        const std::wstring got = withoutSpaces(read(l)), truth = withoutSpaces(l.truth);
        const size_t edits = text_distance::editDistance(truth, got);
        errors += edits;
        length += truth.size();
        exact += got == truth;
        if (print && edits > 0)
            std::printf("%-40s %2zu  %s\n%-40s     %s\n", l.name.c_str(), edits, WideToUtf8(truth).c_str(),
                        "", WideToUtf8(got).c_str());
    }
    const double n = double(realLines(mode).lines.size());
    state.counters["cer"] = length ? double(errors) / double(length) : 0.0;
    state.counters["exact"] = double(exact) / n;
    state.counters["lines"] = n;
}

// Arg: the Mode (0 measuring, 1 tuning with its own database, 2 tuning held out by bank halves).
void BM_MicrReadRealLines(benchmark::State& state) {
    const Mode mode = Mode(state.range(0));
    if (!haveLines(state, mode))
        return;
    const RealMicrLines& set = realLines(mode);
    int built = -1;
    const auto useSheet = [&](int k) {
        if (k != built && g_checksOCR.BuildFromSheet(set.sheets[size_t(k)]))
            built = k;
        return built == k;
    };
    if (!useSheet(0)) {
        state.SkipWithError("the glyph sheet does not fit");
        return;
    }
    std::vector<CImage> pages;
    for (const RealMicrLines::Line& l : set.lines)
        pages.push_back(l.page);
    const auto read = [&](const RealMicrLines::Line& l, CImage& page) {
        useSheet(l.sheet);
        wchar_t text[CChecksOCR::kMaxLineChars + 1];
        const int n = fnOCR_Read_Micr(page, l.box, 0, text, CChecksOCR::kMaxLineChars);
        return ocr_sheets::ComparableMicrText(n > 0 ? std::wstring(text, size_t(n)) : std::wstring());
    };
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < pages.size(); ++i)
            benchmark::DoNotOptimize(read(set.lines[i], pages[i]));
        ++passes;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(passes * int64_t(pages.size()));
    size_t i = 0;
    countErrors(state, mode, [&](const RealMicrLines::Line& l) { return read(l, pages[i++]); });
    state.counters["ms_per_line"] = ms / double(passes * int64_t(pages.size()));
}
BENCHMARK(BM_MicrReadRealLines)
    ->Arg(kMeasuring)
    ->Arg(kTuningOwn)
    ->Arg(kTuningHeldOut)
    ->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_TESSERACT
void BM_MicrRealTesseractEnglish(benchmark::State& state) {
    if (!haveLines(state))
        return;
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        state.SkipWithError("no English model");
        return;
    }
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    const auto read = [&](const RealMicrLines::Line& l) {
        return bench_tesseract::micrLineText(api, l.crop);
    };
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        for (const RealMicrLines::Line& l : realLines().lines)
            benchmark::DoNotOptimize(read(l));
        ++passes;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(passes * int64_t(realLines().lines.size()));
    countErrors(state, kMeasuring, read);
    state.counters["ms_per_line"] = ms / double(passes * int64_t(realLines().lines.size()));
    api.End();
}
BENCHMARK(BM_MicrRealTesseractEnglish)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace
