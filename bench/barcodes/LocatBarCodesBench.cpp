// The whole-image barcode location on the card back with a Code 128 and a PDF417 pasted (libzint's
// modules), armed (every symbol read into the store) and not (the store emptied, nothing read), beside
// ZXing::ReadBarcodes (tryHarder, the seven formats the library reads) on the same grey buffer; and the
// scan-line PDF417 reader's Reed-Solomon error correction alone (level 5, 60 data codewords, 8 errors).
// One thread.
#include "barcodes/CPdf417Reader.h"

#include "QuindleBarcodes.h"
#include "support/BarcodeScenes.h"
#include "support/Pdf417ReaderGrids.h"
#include "support/ZintSymbols.h"

#include <benchmark/benchmark.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include <vector>

namespace {

const CImage& cardScene() {
    static const CImage scene = [] {
        CImage card = barcode_scenes::cardBackGrey();
        zint_symbols::Drawing d;
        d.modulePx = 3;
        d.barHeightPx = 90;
        const CImage linear = zint_symbols::drawSymbol({BARCODE_CODE128, "RP-0042-XY"}, d);
        zint_symbols::MatrixDrawing m;
        m.modulePx = 3;
        m.rowHeightPx = 9;
        m.quietModules = 10;
        const CImage pdf = zint_symbols::drawMatrixSymbol(
            {BARCODE_PDF417, "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890 and some more", 8}, m);
        barcode_scenes::paste(card, linear, 40, card.GetHeight() - linear.GetHeight() - 20);
        barcode_scenes::paste(card, pdf, card.GetWidth() - pdf.GetWidth() - 30,
                              card.GetHeight() - pdf.GetHeight() - 140);
        return card;
    }();
    return scene;
}

void BM_LocatBarCodes(benchmark::State& state, bool armed) {
    CImage img = cardScene();
    int stored = 0;
    for (auto _ : state) {
        fnQuindle_SetAutoComputeBarcodes(armed);
        fnQuindle_LocatBarCodes(img, 0, false);
        stored = fnQuindle_GetNumOfResultBarcodes();
    }
    state.counters["stored"] = stored;
}
BENCHMARK_CAPTURE(BM_LocatBarCodes, armed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocatBarCodes, unarmed, false)->Unit(benchmark::kMillisecond);

void BM_ZXing_ReadBarcodes(benchmark::State& state, int maxSymbols) {
    const CImage& img = cardScene();
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<unsigned char> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        std::copy(row, row + w, rows.begin() + long(y) * w);
    }
    const ZXing::ImageView view(rows.data(), w, h, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setFormats(ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::Code39 |
                     ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA |
                     ZXing::BarcodeFormat::Codabar | ZXing::BarcodeFormat::PDF417);
    hints.setMaxNumberOfSymbols(maxSymbols);
    size_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = ZXing::ReadBarcodes(view, hints).size());
    state.counters["found"] = double(found);
}
// ZXing 1.4 stops on an assertion while merging the multi-line results of several symbols with tryHarder
// on this scene; one symbol per call is what it can measure here.
BENCHMARK_CAPTURE(BM_ZXing_ReadBarcodes, one_symbol, 1)->Unit(benchmark::kMillisecond);

void BM_Pdf417CorrectErrors(benchmark::State& state) {
    CPdf417Reader reader(CImage(), 0, nullptr);
    const std::vector<UINT16> all = pdf417_test::fillReader(reader, std::vector<UINT16>(60, 17), 5, 10);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < reader.m_Data.size(); ++i)
            *reader.m_Data[i] = all[i];
        for (int i = 0; i < 8; ++i)
            *reader.m_Data[size_t(7 * i + 3)] = UINT16((all[size_t(7 * i + 3)] + 1) % 929);
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.CorrectErrors());
    }
}
BENCHMARK(BM_Pdf417CorrectErrors)->Unit(benchmark::kMicrosecond);

} // namespace
