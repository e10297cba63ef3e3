// One mark-to-letter pass over a 20-glyph field under a tag store of 40 marks (two per glyph: one above,
// one below), the German pass (capital lowering, two-dot and height tests) and the French pass (up to
// six mark questions per glyph); each iteration restores the field first.
#include "OCR_CdetectTags.h"
#include "QuindleDiacritics.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kGlyphs = 20;
const wchar_t kGermanText[] = L"MULLER GROSSE AUSSEN";
const wchar_t kFrenchText[] = L"HELENE DESIREE ETIEN";

struct BenchField {
    RECT rect{14, 14, 400, 100};
    CString text;
    std::vector<OCR_RES> glyphs;
    std::vector<OCR_RES> original;
    CString originalText;

    explicit BenchField(const wchar_t* t) : text(t), originalText(t) {
        for (int i = 0; i < kGlyphs; ++i) {
            const int16_t left = static_cast<int16_t>(20 + 12 * i);
            glyphs.push_back(
                OCR_RES{static_cast<uint16_t>(t[i]), 1.0f, left, 30, static_cast<int16_t>(left + 9), 49});
        }
        original = glyphs;
    }
    void reset() {
        glyphs = original;
        text = originalText;
    }
};

// Two marks per glyph, their kinds cycling through the mark kinds.
void fillStore() {
    g_detectTags.ClearTags();
    static const uint8_t kinds[] = {kTagCaron, kTagHat, kTagDiaeresis, kTagRing, kTagDot, kTagCircumflex};
    for (int i = 0; i < kGlyphs; ++i) {
        const LONG left = 20 + 12 * i;
        const RECT above{left + 1, 24, left + 8, 31};
        const RECT below{left + 2, 47, left + 7, 54};
        g_detectTags.AddTag(0, &above, 1, 0, kinds[i % 6], 0, -1, -1);
        g_detectTags.AddTag(0, &below, 0, 1, kTagNone, 0, -1, -1);
    }
}

void BM_MarkPassGerman20(benchmark::State& state) {
    fillStore();
    BenchField f(kGermanText);
    AOI_OperationMasks mask = kAoiOpMarksAbove | kAoiOpMarksBelow;
    wchar_t name[] = L"Name";
    for (auto _ : state) {
        f.reset();
        fnQuindle_AddGETags_2_Results(-1, f.rect, f.text, f.glyphs.data(), kGlyphs, mask, 1.0f,
                                      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ", name);
        benchmark::DoNotOptimize(f.glyphs.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    g_detectTags.ClearTags();
}
BENCHMARK(BM_MarkPassGerman20);

void BM_MarkPassFrench20(benchmark::State& state) {
    fillStore();
    BenchField f(kFrenchText);
    AOI_OperationMasks mask = kAoiOpMarksAbove | kAoiOpMarksBelow;
    for (auto _ : state) {
        f.reset();
        fnQuindle_AddFranceTags_2_Results(-1, f.rect, f.text, f.glyphs.data(), kGlyphs, mask, 1.0f);
        benchmark::DoNotOptimize(f.glyphs.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    g_detectTags.ClearTags();
}
BENCHMARK(BM_MarkPassFrench20);

} // namespace
