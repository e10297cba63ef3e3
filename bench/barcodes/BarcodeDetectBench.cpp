// Row smoothing of the eurotext page; barcode location on the card back with a Code 128 and a PDF417 pasted
// (libzint's modules): the possible sections from the 1/16 pyramid level, the crop detection of the whole
// card, and the 5-level Gaussian pyramid beside four cv::pyrDown on the same grey image; the whole-image
// linear detection on the eurotext page with a pasted Code 128. One thread.
#include "CBarCode1D.h"
#include "barcodes/CPossibleBarcodes.h"

#include "CPyramid.h"
#include "QuindleBarcodes.h"
#include "support/BarcodeScenes.h"
#include "support/BenchImages.h"
#include "support/ZintSymbols.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <vector>

namespace {

// Pasted into both scenes below, so the card and the page carry the same linear symbol.
CImage code128() {
    zint_symbols::Drawing d;
    d.modulePx = 2;
    d.barHeightPx = 70;
    d.quietModules = 10;
    d.marginPx = 6;
    return zint_symbols::drawSymbol({BARCODE_CODE128, "RP-0042-QUINDLE"}, d);
}

// The card back (grey) with a Code 128 right of the chip and a PDF417 over the machine-readable lines.
const CImage& cardScene() {
    static const CImage scene = [] {
        CImage card = barcode_scenes::cardBackGrey();
        barcode_scenes::paste(card, code128(), 180, 240);
        zint_symbols::MatrixDrawing m;
        m.modulePx = 2;
        m.rowHeightPx = 6;
        const CImage pdf = zint_symbols::drawMatrixSymbol(
            {BARCODE_PDF417, "IDBIRDYLAND<<DOE<<JANE<<<<<<<<<<<<1234567890", 6}, m);
        barcode_scenes::paste(card, pdf, 420, 420);
        return card;
    }();
    return scene;
}

const CImage& pageScene() {
    static const CImage page = [] {
        CImage img;
        // A failed import yields an empty image, which callers must recognise by its zero width.
        if (!bench_images::importSharedGrey(img, "pages/eurotext.tif"))
            return CImage();
        barcode_scenes::paste(img, code128(), 300, 650);
        return img;
    }();
    return page;
}

void BM_Smooth4BarCodes(benchmark::State& state, bool vertical) {
    // Without the page the card is smoothed instead, so the benchmark still runs. The pixel count
    // below is taken from the image actually used.
    CImage page(pageScene().GetWidth() ? pageScene() : cardScene());
    CImage out;
    for (auto _ : state) {
        fnQuindle_Smooth4BarCodes(page, out, vertical);
        benchmark::DoNotOptimize(out.GetBits());
    }
    bench_images::setPixelsProcessed(state, page);
}
BENCHMARK_CAPTURE(BM_Smooth4BarCodes, rows, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Smooth4BarCodes, columns, true)->Unit(benchmark::kMicrosecond);

void BM_GetPossibleBarcodesSections(benchmark::State& state) {
    CImage card(cardScene());
    for (auto _ : state) {
        // Fresh in each iteration, so sections from earlier passes cannot pile up; creating and
        // freeing the vector is part of the time.
        std::vector<CImage> sections;
        benchmark::DoNotOptimize(GetPossibleBarcodesSections(card, sections));
    }
    bench_images::setPixelsProcessed(state, card);
}
BENCHMARK(BM_GetPossibleBarcodesSections)->Unit(benchmark::kMillisecond);

void BM_BarcodesDetectAndMap(benchmark::State& state) {
    for (auto _ : state) {
        // The copy and the reader's construction lie inside the loop and are timed. Each pass thus
        // starts from an unchanged card, whatever the detection does to its crop.
        CImage crop(cardScene());
        CBarCode1D reader(crop);
        benchmark::DoNotOptimize(reader.BarcodesDetectAndMap(crop));
    }
    bench_images::setPixelsProcessed(state, cardScene());
}
BENCHMARK(BM_BarcodesDetectAndMap)->Unit(benchmark::kMillisecond);

void BM_DetectBarcodesPage(benchmark::State& state) {
    CImage page(pageScene());
    // There is no fallback to the card here: a missing page skips the benchmark.
    if (page.GetWidth() == 0) {
        state.SkipWithError("no pages/eurotext.tif under shared/data");
        return;
    }
    CBarCode1D reader(page);
    // An untimed first detection, so that a page on which nothing is found reports an error and
    // not a time. The same reader then serves the whole loop.
    if (!reader.DetectBarcodes(page, page, false)) {
        state.SkipWithError("the pasted Code 128 is not detected");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.DetectBarcodes(page, page, false));
    bench_images::setPixelsProcessed(state, page);
}
BENCHMARK(BM_DetectBarcodesPage)->Unit(benchmark::kMillisecond);

void BM_SectionPyramid(benchmark::State& state) {
    const CImage& card = cardScene();
    for (auto _ : state) {
        // The pyramid is built anew in each pass, so its setup counts. Index 4 is the last of the
        // five levels, four halvings below the full size.
        CPyramid pyramid(5, card);
        benchmark::DoNotOptimize(pyramid.MakeGaussian());
        benchmark::DoNotOptimize(pyramid[4].GetBits());
    }
    bench_images::setPixelsProcessed(state, card);
}
BENCHMARK(BM_SectionPyramid)->Unit(benchmark::kMicrosecond);

#if QUINDLE_BENCH_OPENCV
void BM_OpenCV_FourPyrDown(benchmark::State& state) {
    // Keeps OpenCV from spreading the work over several threads, which would spoil the comparison
    // with the single-threaded pyramid.
    cv::setNumThreads(1);
    const cv::Mat src = bench_images::toMat(cardScene());
    // Declared outside the loop: pyrDown reuses a destination whose size and type already fit, so
    // passes after the first allocate no new images. Each step rounds up when halving, so a width
    // of 1000 would go 500, 250, 125, 63.
    cv::Mat a, b, c, d;
    for (auto _ : state) {
        cv::pyrDown(src, a);
        cv::pyrDown(a, b);
        cv::pyrDown(b, c);
        cv::pyrDown(c, d);
        benchmark::DoNotOptimize(d.data);
    }
    bench_images::setPixelsProcessed(state, cardScene());
}
BENCHMARK(BM_OpenCV_FourPyrDown)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
