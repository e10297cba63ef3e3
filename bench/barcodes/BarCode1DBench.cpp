// The linear reader on cut barcode fields (a 20-character Code 128 and an EAN-13 at 3 px modules, drawn
// from libzint's modules) beside ZXing::ReadBarcode told the format and that the image holds only the
// symbol, one thread; and the reader's construction for a 1000 x 600 crop alone.
#include "CBarCode1D.h"

#include "support/ZintSymbols.h"

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstring>
#include <vector>

namespace {

// The Code 128 and EAN-13 fields share this scale and blur, so their figures differ by symbol and
// not by drawing.
CImage field(int symbology, const char* data) {
    zint_symbols::Drawing d;
    d.modulePx = 3;
    d.blurSigma = 0.6f;
    return zint_symbols::drawSymbol({symbology, data}, d);
}

const CImage& code128Field() {
    // Drawn on the first call and kept. The callers fetch it as an argument, before the timed loop
    // starts, so the drawing is never measured.
    static const CImage img = field(BARCODE_CODE128, "QUINDLE-64/2024-0042");
    return img;
}

const CImage& ean13Field() {
    // Twelve digits go in and libzint appends the check digit: the weighted sum (weights 1, 3, 1,
    // ...) is 89, so the thirteenth digit is 1.
    static const CImage img = field(BARCODE_EANX, "400638133393");
    return img;
}

void readOurs(benchmark::State& state, const CImage& img, const wchar_t* type) {
    CBarCode1D reader(img);
    const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
    // An untimed trial read: the answer must be 2 and the type must match, or the loop would time
    // a failing read. The call stands left of || because m_Type is compared after it has run.
    if (reader.BarCode1D_exist(img, all, true) != 2 || reader.m_Type != type) {
        state.SkipWithError("the field does not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.BarCode1D_exist(img, all, true));
    // Items are pixels, so the rate compares across image sizes. The 64-bit iteration count comes
    // first, which keeps the whole product in 64 bits.
    state.SetItemsProcessed(state.iterations() * img.GetWidth() * img.GetHeight());
}

void readZxing(benchmark::State& state, const CImage& img, ZXing::BarcodeFormat format) {
    // ZXing reads rows top-down; the copy is made once.
    const int w = img.GetWidth(), h = img.GetHeight();
    // Tightly packed, w bytes to a row, which is the layout ImageView assumes when it is given no
    // row stride.
    std::vector<uint8_t> rows(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + size_t(y) * w, img.GetPtrXY(0, y), size_t(w));
    // The view points into rows without owning them, so rows must outlive the loop below.
    const ZXing::ImageView view(rows.data(), w, h, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setIsPure(true);
    if (!ZXing::ReadBarcode(view, hints).isValid()) {
        state.SkipWithError("ZXing does not read the field");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ZXing::ReadBarcode(view, hints).isValid());
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_BarCode1D_Code128(benchmark::State& state) {
    readOurs(state, code128Field(), L"Code 128");
}
void BM_ZXing_Code128(benchmark::State& state) {
    readZxing(state, code128Field(), ZXing::BarcodeFormat::Code128);
}
void BM_BarCode1D_EAN13(benchmark::State& state) {
    readOurs(state, ean13Field(), L"EAN13");
}
void BM_ZXing_EAN13(benchmark::State& state) {
    readZxing(state, ean13Field(), ZXing::BarcodeFormat::EAN13);
}

void BM_BarCode1D_Construction(benchmark::State& state) {
    // Built once outside the loop. The reader is local to the loop body, so its destruction is
    // timed along with its construction.
    const CImage crop(1000, 600, 8);
    for (auto _ : state) {
        CBarCode1D reader(crop);
        benchmark::DoNotOptimize(reader.m_pWork);
    }
}

BENCHMARK(BM_BarCode1D_Code128);
BENCHMARK(BM_ZXing_Code128);
BENCHMARK(BM_BarCode1D_EAN13);
BENCHMARK(BM_ZXing_EAN13);
BENCHMARK(BM_BarCode1D_Construction)->Unit(benchmark::kMicrosecond);

} // namespace
