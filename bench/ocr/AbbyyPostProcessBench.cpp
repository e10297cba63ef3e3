// Per-field cost of the ABBYY driver's own treatment of what the engine read: line order and space
// repair of a Hebrew line given right to left, and the Hebrew glyph verification (padded grey copy of
// the field, line model, the shape tests of each letter) on a drawn field of card width, 1011 x 80,
// holding 48 letters in strokes: fillers the rules leave alone beside het, he, vav, resh, yod and
// final nun, which the rules examine on the image. Reported in field pixels per second.
#include "ocr/ABBYY_Analyse.h"

#include "CImage.h"
#include "QuindleOcr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1011, kHeight = 80;
constexpr int kTop = 20, kBase = 50;
constexpr int kLetterWidth = 14, kPitch = 20;
constexpr uint16_t kAlef = 0x05D0, kBet = 0x05D1, kHe = 0x05D4, kVav = 0x05D5, kHet = 0x05D7, kYod = 0x05D9,
                   kFinalNun = 0x05DF, kResh = 0x05E8;

struct Field {
    CImage image{kWidth, kHeight, 8};
    std::vector<OCR_RES> records;

    void stroke(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            std::fill_n(image.GetPtrXY(x0, y), x1 - x0 + 1, BYTE{0});
    }
    void add(uint16_t code, int left, int top, int right, int bottom) {
        records.push_back(OCR_RES{code, 0.9f, static_cast<int16_t>(left), static_cast<int16_t>(top),
                                  static_cast<int16_t>(right), static_cast<int16_t>(bottom)});
    }
    // One letter at x in strokes 3 pixels wide.
    void letter(uint16_t code, int x) {
        const int r = x + kLetterWidth - 1;
        switch (code) {
        case kHet:
            stroke(x, kTop, r, kTop + 2);
            stroke(x, kTop, x + 2, kBase);
            stroke(r - 2, kTop, r, kBase);
            add(code, x, kTop, r, kBase);
            break;
        case kHe:
            stroke(x, kTop, r, kTop + 2);
            stroke(r - 2, kTop, r, kBase);
            stroke(x, kTop + 8, x + 2, kBase);
            add(code, x, kTop, r, kBase);
            break;
        case kResh:
            stroke(x, kTop, r, kTop + 2);
            stroke(r - 2, kTop, r, kBase);
            add(code, x, kTop, r, kBase);
            break;
        case kVav:
            stroke(r - 6, kTop, r, kTop + 2);
            stroke(r - 2, kTop, r, kBase);
            add(code, r - 6, kTop, r, kBase);
            break;
        case kYod:
            stroke(r - 6, kTop, r, kTop + 2);
            stroke(r - 2, kTop, r, kTop + 10);
            add(code, r - 6, kTop, r, kTop + 10);
            break;
        case kFinalNun:
            stroke(r - 6, kTop, r, kTop + 2);
            stroke(r - 2, kTop, r, kBase + 14);
            add(code, r - 6, kTop, r, kBase + 14);
            break;
        default:
            stroke(x, kTop, r, kBase);
            add(code, x, kTop, r, kBase);
            break;
        }
    }

    Field() {
        image.Set(255);
        const uint16_t pattern[] = {kAlef, kHet,  kBet,  kHe,  kAlef, kVav,
                                    kBet,  kResh, kAlef, kYod, kBet,  kFinalNun};
        for (int k = 0; k < 48; ++k)
            letter(pattern[k % 12], 10 + kPitch * k);
    }
};

std::wstring hebrewAllowed() {
    std::wstring s = L" ";
    for (wchar_t c = 0x05D0; c <= 0x05EA; ++c)
        s += c;
    return s + L"\u05F3\u05F4";
}

void BM_AbbyyVerifyHebrewField(benchmark::State& state) {
    const Field field;
    const std::wstring allowed = hebrewAllowed();
    ABBYY_Analyse driver(CString(L""));
    driver.m_hebrew = true;
    std::vector<OCR_RES> records(512);
    for (auto _ : state) {
        std::copy(field.records.begin(), field.records.end(), records.begin());
        driver.m_count = static_cast<int>(field.records.size());
        driver.m_capacity = static_cast<int>(records.size());
        driver.GlyphStatistics(records.data());
        driver.VerifyHebrewGlyphs(field.image, records.data(), allowed.c_str());
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(driver.m_count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
    // The letters left after the verification, and how many of them it changed.
    int changed = 0;
    for (int i = 0; i < driver.m_count && i < static_cast<int>(field.records.size()); ++i)
        changed += records[i].code != field.records[i].code;
    state.counters["records"] = driver.m_count;
    state.counters["changed"] = changed;
}
BENCHMARK(BM_AbbyyVerifyHebrewField);

// Eight lines of the field's 48 letters, each given right to left with a space over every sixth gap.
void BM_AbbyyOrderHebrewLines(benchmark::State& state) {
    const Field field;
    std::vector<OCR_RES> given;
    for (int line = 0; line < 8; ++line) {
        const int dy = line * (kHeight + 10);
        for (int k = static_cast<int>(field.records.size()) - 1; k >= 0; --k) {
            OCR_RES r = field.records[k];
            r.top = static_cast<int16_t>(r.top + dy);
            r.bottom = static_cast<int16_t>(r.bottom + dy);
            given.push_back(r);
            if (k % 6 == 0 && k > 0)
                given.push_back(OCR_RES{' ', 1.0f, static_cast<int16_t>(field.records[k - 1].right),
                                        static_cast<int16_t>(kTop + dy), r.left,
                                        static_cast<int16_t>(kBase + dy)});
        }
        given.push_back(OCR_RES{'\r', 1.0f, 0, 0, 0, 0});
    }
    ABBYY_Analyse driver(CString(L""));
    std::vector<OCR_RES> records(given.size());
    for (auto _ : state) {
        std::copy(given.begin(), given.end(), records.begin());
        driver.m_count = static_cast<int>(given.size());
        driver.m_capacity = static_cast<int>(given.size()) + 1;
        driver.OrderLines(records.data());
        driver.GlyphStatistics(records.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(given.size()));
}
BENCHMARK(BM_AbbyyOrderHebrewLines);

} // namespace
