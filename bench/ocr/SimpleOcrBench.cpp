// The simple font reader on the shared page phototest.tif as an 8-bit image: a whole run (tilt, edges,
// holes and the classification of every glyph spot against the database built from the eight rendered
// font sheets), reported per recognised glyph ("us_per_glyph"; the alignments of ClassifyGlyph against
// every glyph of every font are most of it); beside it Tesseract in process on the same page, per
// character read ("us_per_char"), one thread (run with OMP_THREAD_LIMIT=1). Without the page or a font
// of the sheets the benchmarks are skipped.
#include "ocr/CSimpleOCR.h"

#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "ocr/SheetFolder.h"
#include "tools/render/TextRender.h"
#include "tools/sheets/FontSheets.h"

#include "CImage.h"
#include "TextCodec.h"

#include <benchmark/benchmark.h>

#include <cwctype>
#include <filesystem>
#include <memory>
#include <string>

#if QUINDLE_BENCH_TESSERACT
#include <tesseract/baseapi.h>
#endif

namespace {

const std::string kPage = std::string(QUINDLE_SHARED_DATA_DIR) + "/pages/phototest.tif";

// The page as an 8-bit grey image; empty without it.
const CImage& page() {
    static const CImage img = [] {
        CImage p;
        if (std::filesystem::exists(kPage) && p.ImportFile(Utf8ToWide(kPage).c_str()))
            p.ColorToGray(0);
        return p;
    }();
    return img;
}

// The folder holding the database built from the rendered sheets; null without a font.
const SheetFolder* database() {
    static const std::unique_ptr<SheetFolder> folder = []() -> std::unique_ptr<SheetFolder> {
        for (const ocr_sheets::FontSheet& s : ocr_sheets::kBasicEngSheets)
            if (!FontAvailable(s.fontFile))
                return nullptr;
        auto f = std::make_unique<SheetFolder>();
        for (const ocr_sheets::FontSheet& s : ocr_sheets::kBasicEngSheets) {
            CImage sheet;
            if (!ocr_sheets::MakeFontSheet(s.fontFile, ocr_sheets::kFontCellHeight, sheet) ||
                !f->putSheet(sheet, s.file))
                return nullptr;
        }
        fnOCR_Create_SimpleOcr_DataBase(f->path("EngOcrDB.bin"));
        return f->exists("EngOcrDB.bin") ? std::move(f) : nullptr;
    }();
    return folder.get();
}

int recognisedGlyphs() {
    int n = 0;
    for (int k = 0; k < mainContours.nSpots[0]; ++k)
        n += mainContours.pSpots[0][k].OcrScore > 0;
    return n;
}

void BM_SimpleOcrPage(benchmark::State& state) {
    if (page().GetWidth() == 0 || !database()) {
        state.SkipWithError("no shared page or no font of the sheets");
        return;
    }
    fnQuindle_Set_OcrDB_FullName(database()->path("EngOcrDB.bin"));
    int glyphs = 0;
    for (auto _ : state) {
        CImage img(page());
        fnQuindle_Do_Simple_Ocr(img, false, false, false);
        glyphs = recognisedGlyphs();
        benchmark::DoNotOptimize(glyphs);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * page().GetWidth() *
                            page().GetHeight());
    state.counters["glyphs"] = glyphs;
    state.counters["us_per_glyph"] =
        benchmark::Counter(static_cast<double>(glyphs) * state.iterations() / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimpleOcrPage)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QUINDLE_BENCH_TESSERACT
void BM_TesseractPage(benchmark::State& state) {
    if (page().GetWidth() == 0) {
        state.SkipWithError("no shared page");
        return;
    }
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        state.SkipWithError("no English model");
        return;
    }
    const CImage& img = page();
    std::vector<uint8_t> grey(static_cast<size_t>(img.GetWidth()) * img.GetHeight());
    for (int y = 0; y < img.GetHeight(); ++y)
        std::copy_n(img.GetPtrXY(0, y), img.GetWidth(),
                    grey.data() + static_cast<size_t>(y) * img.GetWidth());
    int chars = 0;
    for (auto _ : state) {
        api.SetImage(grey.data(), img.GetWidth(), img.GetHeight(), 1, img.GetWidth());
        api.SetSourceResolution(img.GetDPI());
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        const std::wstring wide = text ? Utf8ToWide(text.get()) : std::wstring();
        chars = 0;
        for (wchar_t c : wide)
            chars += !std::iswspace(static_cast<wint_t>(c));
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * img.GetWidth() * img.GetHeight());
    state.counters["chars"] = chars;
    state.counters["us_per_char"] =
        benchmark::Counter(static_cast<double>(chars) * state.iterations() / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    api.End();
}
BENCHMARK(BM_TesseractPage)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
