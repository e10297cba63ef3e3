// The receipt locator on a drawn receipt (DejaVu Sans Mono, 560 x 820) beside Tesseract's page layout
// (text-line boxes) on the same page, the bank-check preparation on a drawn 1500 x 680 check, and the
// car-plate locate and glyph preparation (no OCR) on a 900 x 230 photo of one seven-digit plate.
#include "QuindleDocuments.h"

#include "QuindleOcr.h"
#include "documents/BankChecks.h"
#include "documents/CarPlates.h"
#include "identify/AoiTable.h"
#include "support/BenchImages.h"
#include "support/DrawnCard.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_TESSERACT
#include "support/TesseractLayout.h"
#endif

#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws its own test pages, so the benchmarks need the DejaVu fonts but no shared images; one
// whose font is missing reports it with SkipWithError before its loop starts. The receipt is drawn
// once and shared, so the locator and the Tesseract layout work on the same pixels. The receipt
// and check calls take their settings from quiet() and a fresh copy of the page in every pass, and
// the plate steps pass their results on through one handle.
constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ANALYSE_PARAMS quiet() {
    ANALYSE_PARAMS o;
    std::memset(o.flags, 0, sizeof(o.flags));
    o.flags[4] = true;
    o.value1 = 0;
    o.factor1 = o.factor2 = 1.5f;
    o.value2 = 0;
    o.value3 = 0.0f;
    return o;
}

const drawn_card::Card& receipt() {
    // Drawn on the first call and kept for the process. The result of draw is not looked at here,
    // so a missing font shows only as an image less than one pixel wide, which callers must test
    // for.
    static const drawn_card::Card card = [] {
        std::vector<drawn_card::Line> runs = {{L"CORNER MARKET", 30, 90, 40, 0},
                                              {L"12 HIGH STREET", 26, 100, 95, 0}};
        const wchar_t* items[] = {L"MILK 2L",     L"BREAD WHOLE", L"EGGS X12",    L"APPLES 1KG",
                                  L"COFFEE 250G", L"RICE 1KG",    L"TEA BAGS 80", L"BUTTER"};
        // Eight items at a pitch of 58, from y = 170 to 170 + 7 * 58 = 576, each as two runs (name
        // and price) on one y. With the two headings that makes 18 runs on 10 printed lines.
        int y = 170;
        for (const wchar_t* item : items) {
            runs.push_back({item, 26, 30, y, 0});
            runs.push_back({L"2.45", 26, 440, y, 0});
            y += 58;
        }
        drawn_card::Card c;
        drawn_card::draw(560, 820, runs, c, kMonoFont, 240, 4);
        return c;
    }();
    return card;
}

void BM_LocateLines4Receipt(benchmark::State& state) {
    const drawn_card::Card& card = receipt();
    if (card.img.GetWidth() < 1) {
        state.SkipWithError("DejaVu Sans Mono not installed");
        return;
    }
    ANALYSE_PARAMS o = quiet();
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CImage img(card.img);
        state.ResumeTiming();
        fnQuindle_LocateLines4Receipt(img, &o);
        // The result is read from the global area count, so it must be taken before
        // fnQuindle_Init_AOIs is called below.
        lines = g_nAoiCount - 3;
    }
    bench_images::setPixelsProcessed(state, card.img);
    state.counters["lines"] = lines;
    fnQuindle_Init_AOIs();
}
BENCHMARK(BM_LocateLines4Receipt)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_TESSERACT
void BM_TesseractLayoutOfReceipt(benchmark::State& state) {
    const drawn_card::Card& card = receipt();
    if (card.img.GetWidth() < 1) {
        state.SkipWithError("DejaVu Sans Mono not installed");
        return;
    }
    // There is no loop here because state is handed to timedLayoutLines.
    const int lines = bench_tesseract::timedLayoutLines(state, card.img);
    bench_images::setPixelsProcessed(state, card.img);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_TesseractLayoutOfReceipt)->Unit(benchmark::kMillisecond);
#endif

void BM_PrepareCheck(benchmark::State& state) {
    drawn_card::Card card;
    if (!drawn_card::draw(1500, 680,
                          {{L"PAY TO THE ORDER OF JOHN SMITH", 32, 60, 200, 0x202020},
                           {L"$ 125.00", 34, 1150, 200, 0x202020},
                           {L"ONE HUNDRED TWENTY FIVE", 30, 60, 310, 0x202020}},
                          card, kDejaVuSansFont, 228, 4)) {
        state.SkipWithError("DejaVu Sans not installed");
        return;
    }
    ANALYSE_PARAMS o = quiet();
    for (auto _ : state) {
        state.PauseTiming();
        // Both images are built with the clock stopped, but they are destroyed at the end of the
        // pass, with the clock running.
        CImage img(card.img), full;
        state.ResumeTiming();
        benchmark::DoNotOptimize(PrepareCheck(img, full, &o));
    }
    bench_images::setPixelsProcessed(state, card.img);
}
BENCHMARK(BM_PrepareCheck)->Unit(benchmark::kMillisecond);

void BM_CarPlateLocateAndGlyphs(benchmark::State& state) {
    CImage text;
    if (!RenderText(L"1234567", kBoldFont, 60, text, 20)) {
        state.SkipWithError("DejaVu Sans Bold not installed");
        return;
    }
    CImage photo(900, 230, 24);
    photo.Set(110);
    // Pastes the text at (150, 40), so it must fit in 750 x 190 pixels. Grey levels are squeezed
    // from 0..255 into 20..235: 128 becomes 20 + 27520 / 255 = 127.
    for (int y = 0; y < text.GetHeight(); ++y)
        for (int x = 0; x < text.GetWidth(); ++x) {
            BYTE* p = photo.GetPtrXY(150 + x, 40 + y);
            p[0] = p[1] = p[2] = static_cast<BYTE>(20 + (*text.GetPtrXY(x, y) * 215) / 255);
        }
    CarPlatesHandle h;
    int plates = 0;
    for (auto _ : state) {
        // This copy is part of the measured time, as the clock is not paused here.
        CImage img(photo);
        LocateCarPlates(h, img, false);
        PrepareCarPlateGlyphs(h);
        plates = h.count;
    }
    bench_images::setPixelsProcessed(state, photo);
    state.counters["plates"] = plates;
}
BENCHMARK(BM_CarPlateLocateAndGlyphs)->Unit(benchmark::kMillisecond);

} // namespace
