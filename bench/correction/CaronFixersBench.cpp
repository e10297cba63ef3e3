// The Czech, Slovak and Slovenian field fixers on a 400 x 60 field of 16 letter-sized hollow blocks, each
// read as a letter that several of the fixer's rules look at, with marks above searched.
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"
#include "support/BlockFields.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <cwchar>
#include <vector>

namespace {

using bench_images::setPixelsProcessed;

// Times the Czech, Slovak and Slovenian fixers on one drawn field, with the glyph readings taken
// from each benchmark's code string. A shared runner owns the data and the loop, and a small
// lambda per country adapts the fixer's own argument order to the runner's single call.
constexpr AOI_OperationMasks kMarksAbove = 0x2000;

// The code string needs 16 characters, one for each block and for the count passed to the fixer.
template <typename Fix>
void runFixer(benchmark::State& state, const wchar_t* codes, const wchar_t* fieldName, Fix fix) {
    CImage field = block_fields::blockField(16, true);
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(16, codes);
    // The fixers take a writable name, so the literal is copied with its terminator: "Surname"
    // gives 8 elements.
    std::vector<wchar_t> name(fieldName, fieldName + wcslen(fieldName) + 1);
    for (auto _ : state) {
        // Glyphs, text, count and mask are made anew each time, so corrections from one iteration
        // never feed the next; this copying is included in the time.
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = 16;
        AOI_OperationMasks mask = kMarksAbove;
        fix(field, name.data(), text, g.data(), count, mask);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, field);
}

void BM_CzechFixers(benchmark::State& state) {
    runFixer(state, L"SReACOahEBPaUeiS", L"Surname",
             [](CImage& f, wchar_t* name, CString& text, OCR_RES* g, int& n, AOI_OperationMasks& mask) {
                 // Both calls work on the same text, glyphs and count, so the second sees the
                 // changes of the first and the time covers the pair.
                 fnQuindle_FixCzech_Results1(f, name, text, g, mask, n);
                 fnQuindle_FixCzech_Results(f, name, text, g, mask, n);
             });
}
BENCHMARK(BM_CzechFixers);

void BM_SlovakFixer(benchmark::State& state) {
    runFixer(state, L"tflbEYSAciyStbfl", L"LastName",
             [](CImage& f, wchar_t* name, CString& text, OCR_RES* g, int& n, AOI_OperationMasks& mask) {
                 // Here the count comes before the mask, the reverse of the Czech and Slovenian
                 // calls.
                 fnQuindle_FixSlovakia_Results(f, name, text, g, n, mask);
             });
}
BENCHMARK(BM_SlovakFixer);

void BM_SlovenianFixer(benchmark::State& state) {
    runFixer(state, L"CaSdleOtZgnsAr8o", L"LastName",
             [](CImage& f, wchar_t* name, CString& text, OCR_RES* g, int& n, AOI_OperationMasks& mask) {
                 fnQuindle_FixSlovenia_Results(41, f, name, text, g, mask, n);
             });
}
BENCHMARK(BM_SlovenianFixer);

} // namespace
