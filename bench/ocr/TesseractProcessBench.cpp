// Per-field cost of engine type 6, Tesseract run as a process (TESS_Analyse: whitelist file, process
// start with its model load, output files read back), beside Tesseract in process (TessBaseAPI loaded
// once, the same whitelist and single-line mode, the field handed over in memory), on the eight text
// lines of the shipped page. Each reports its character error rate against the page's text
// ("cer", edit distance over the reference length, all eight lines). The process runs one thread by
// itself; run the benchmark with OMP_THREAD_LIMIT=1 so the in-process engine does too.
#include "ocr/TESS_Analyse.h"

#include "support/BenchImages.h"
#include "support/EditDistance.h"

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

namespace fs = std::filesystem;

constexpr const wchar_t* kAllowed = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,";
constexpr int kMargin = 12;

struct Field {
    CImage image; // 8-bit grey, the line with a white margin
    CString file; // the same, written as a bitmap
    std::wstring truth;
};

// The page's text lines: runs of rows holding ink (gaps of up to two rows inside a line), each cut
// between its first and last inked column.
std::vector<RECT> lineBands(const CImage& grey) {
    std::vector<RECT> bands;
    const int w = grey.GetWidth(), h = grey.GetHeight();
    int start = -1, last = -1, left = w, right = -1;
    for (int y = 0; y <= h; ++y) {
        int l = w, r = -1;
        if (y < h) {
            const BYTE* row = grey.GetPtrXY(0, y);
            for (int x = 0; x < w; ++x)
                if (row[x] < 128) {
                    l = std::min(l, x);
                    r = x;
                }
        }
        if (r >= 0) {
            if (start < 0)
                start = y;
            last = y;
            left = std::min(left, l);
            right = std::max(right, r);
        } else if (start >= 0 && (y - last > 2 || y == h)) {
            if (last - start >= 8)
                bands.push_back(RECT{left, start, right, last});
            start = -1;
            left = w;
            right = -1;
        }
    }
    return bands;
}

struct Fields {
    fs::path dir;
    std::vector<Field> lines;
    Fields() {
        CImage page;
        std::ifstream text(bench_images::sharedFile("pages/phototest.txt"));
        if (!bench_images::importShared(page, "pages/phototest.tif") || !text || !page.ColorToGray())
            return;
        std::vector<std::wstring> truth;
        for (std::string l; std::getline(text, l);)
            if (!l.empty())
                truth.push_back(Utf8ToWide(l));
        const std::vector<RECT> bands = lineBands(page);
        if (bands.size() != truth.size())
            return;
        dir = fs::temp_directory_path() / ("quindle_tess_bench_" + std::to_string(getpid()));
        fs::create_directories(dir / "configs");
        fs::create_symlink(std::string(QUINDLE_ENGINES_DIR) + "/tesseract.exe", dir / "tesseract.exe");
        for (size_t i = 0; i < bands.size(); ++i) {
            const RECT& b = bands[i];
            Field f;
            page.Crop(RECT{b.left - kMargin, b.top - kMargin, b.right + kMargin, b.bottom + kMargin}, 255,
                      &f.image);
            f.file = CString((dir / ("Line" + std::to_string(i + 1) + ".bmp")).c_str());
            f.image.ExportFile(f.file);
            f.truth = truth[i];
            lines.push_back(std::move(f));
        }
    }
    ~Fields() {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
    CString folder() const { return CString(dir.c_str()); }
};

const Fields& fields() {
    static const Fields f;
    return f;
}

// Edit distance of all lines read over their reference length.
template <typename ReadLine> double errorRate(ReadLine read) {
    size_t errors = 0, length = 0;
    for (const Field& f : fields().lines) {
        errors += text_distance::editDistance(read(f), f.truth);
        length += f.truth.size();
    }
    return length ? static_cast<double>(errors) / static_cast<double>(length) : 0.0;
}

bool haveFields(benchmark::State& state) {
    if (!fields().lines.empty())
        return true;
    state.SkipWithError("pages/phototest.tif and its text not found in the shared material");
    return false;
}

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
        std::wstring wide = text ? Utf8ToWide(text.get()) : std::wstring();
        wide.erase(
            std::remove_if(wide.begin(), wide.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }),
            wide.end());
        return wide;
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
