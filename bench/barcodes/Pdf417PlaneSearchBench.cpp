// PDF417 through the contour store over the planes (the direct fnQuindle_Locat2DBarCode) on a zint field
// of 10 data columns and 3 px modules, beside ZXing::ReadBarcode (PDF417 only, pure) and the scan-line
// reader (fnQuindle_Locat2DBarCode2 direct) on the same field.
#include "QuindleBarcodes.h"

#include "CContours.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/Pdf417Grids.h"

#include <benchmark/benchmark.h>

#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include <algorithm>
#include <vector>

namespace {

// Built on first use and then shared by the three benchmarks, so all read the same pixels. The 80
// extra pixels each way leave a margin of 40 on every side of the drawn symbol.
const CImage& field() {
    static const CImage page = [] {
        const zint_symbols::Symbol s = pdf417_grids::symbolWithRows(10, 2, 12);
        zint_symbols::MatrixDrawing how;
        how.modulePx = 3;
        how.rowHeightPx = 9;
        CImage symbol = zint_symbols::drawMatrixSymbol(s, how);
        CImage img(symbol.GetWidth() + 80, symbol.GetHeight() + 80, 8);
        img.Set(235);
        img.SetDPI(200, 200);
        for (int y = 0; y < symbol.GetHeight(); ++y)
            std::copy(symbol.GetPtrXY(0, y), symbol.GetPtrXY(0, y) + symbol.GetWidth(),
                      img.GetPtrXY(40, 40 + y));
        return img;
    }();
    return page;
}

void BM_Locat2DBarCodeDirect(benchmark::State& state) {
    std::vector<wchar_t> out(4097);
    int flags = 0, length = 0;
    bool read = false;
    // The flag belongs to the global store and could otherwise carry over from a benchmark run
    // earlier in the same process.
    mainContours.bBarEdgesReady = 0;
    for (auto _ : state) {
        // Each pass reads a fresh copy, so changes the reader makes to its image cannot reach the
        // next pass or the shared field. The copy is inside the measured time.
        CImage img = field();
        // Reset before each call, so that the length of an earlier result does not become the
        // limit of the next; it stays one below the buffer's size.
        length = 4096;
        benchmark::DoNotOptimize(read = fnQuindle_Locat2DBarCode(img, out.data(), length, flags, true));
    }
    if (!read || flags != 1)
        state.SkipWithError("the field was not read");
}
BENCHMARK(BM_Locat2DBarCodeDirect)->Unit(benchmark::kMillisecond);

void BM_Locat2DBarCode2ScanLines(benchmark::State& state) {
    std::vector<wchar_t> out(4097);
    int flags = 0, length = 0;
    bool read = false;
    for (auto _ : state) {
        CImage img = field();
        length = 4096;
        benchmark::DoNotOptimize(
            read = fnQuindle_Locat2DBarCode2(img, out.data(), length, flags, 0, true, nullptr));
    }
    // A miss is reported as a counter of 0 and does not fail the run, unlike in the other two
    // benchmarks, so read the time together with this value.
    state.counters["read"] = read ? 1 : 0;
}
BENCHMARK(BM_Locat2DBarCode2ScanLines)->Unit(benchmark::kMillisecond);

void BM_ZXing_ReadPdf417(benchmark::State& state) {
    const CImage& img = field();
    const int w = img.GetWidth(), h = img.GetHeight();
    // Packs the rows without padding, because the view below is given no stride and takes each row
    // to be exactly w bytes. This happens once, outside the timing, whereas the other two readers
    // pay for an image copy in every pass.
    std::vector<unsigned char> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* p = const_cast<CImage&>(img).GetPtrXY(0, y);
        std::copy(p, p + w, rows.begin() + ptrdiff_t(y) * w);
    }
    const ZXing::ImageView view(rows.data(), w, h, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    // Pure mode expects a single upright symbol on a plain ground, which the field provides.
    hints.setIsPure(true);
    bool valid = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(valid = ZXing::ReadBarcode(view, hints).isValid());
    if (!valid)
        state.SkipWithError("ZXing read nothing");
}
BENCHMARK(BM_ZXing_ReadPdf417)->Unit(benchmark::kMillisecond);

} // namespace
