// Per-field cost of engine type 6, Tesseract run as a process (TESS_Analyse: whitelist file, process
// start with its model load, output files read back), beside Tesseract in process (TessBaseAPI loaded
// once, the same whitelist and single-line mode, the field handed over in memory), on the eight text
// lines of the shipped page. Each reports its character error rate against the page's text
// ("cer", edit distance over the reference length, all eight lines). The process runs one thread by
// itself; run the benchmark with OMP_THREAD_LIMIT=1 so the in-process engine does too.
#include "ocr/TESS_Analyse.h"

#include "support/PageFields.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if QUINDLE_BENCH_TESSERACT
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#endif

namespace {

using namespace page_fields;

constexpr const wchar_t* kAllowed = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,";
void BM_TesseractProcessField(benchmark::State& state) {
    if (!haveFields(state))
        return;
    TESS_Analyse driver(fields().folder());
    OCR_RES records[256];
    CImage image;
    const auto read = [&](const Field& f) {
        CString text;
        driver.Analyse(f.file, kAllowed, text, records, image, false, 256, true);
        return std::wstring(text.GetString());
    };
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(read(fields().lines[i++ % fields().lines.size()]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["cer"] = errorRate(read);
}
BENCHMARK(BM_TesseractProcessField)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QUINDLE_BENCH_TESSERACT
void BM_TessBaseApiField(benchmark::State& state) {
    if (!haveFields(state))
        return;
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        state.SkipWithError("no English model");
        return;
    }
    api.SetVariable("tessedit_char_whitelist", WideToUtf8(kAllowed, std::wcslen(kAllowed)).c_str());
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    const auto read = [&](const Field& f) {
        const CImage& img = f.image;
        std::vector<uint8_t> grey(static_cast<size_t>(img.GetWidth()) * img.GetHeight());
        for (int y = 0; y < img.GetHeight(); ++y)
            std::copy_n(img.GetPtrXY(0, y), img.GetWidth(),
                        grey.data() + static_cast<size_t>(y) * img.GetWidth());
        api.SetImage(grey.data(), img.GetWidth(), img.GetHeight(), 1, img.GetWidth());
        api.SetSourceResolution(img.GetDPI());
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        return withoutLineEnds(text ? Utf8ToWide(text.get()) : std::wstring());
    };
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(read(fields().lines[i++ % fields().lines.size()]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["cer"] = errorRate(read);
    api.End();
}
BENCHMARK(BM_TessBaseApiField)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
