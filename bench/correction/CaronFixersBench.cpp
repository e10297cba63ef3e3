// The Czech, Slovak and Slovenian field fixers on a 400 x 60 field of 16 letter-sized hollow blocks, each
// read as a letter that several of the fixer's rules look at, with marks above searched.
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <cwchar>
#include <vector>

namespace {

using bench_images::setPixelsProcessed;

// Hollow blocks 14 wide every 24 columns from column 10, rows 12..47, with a small mark 6 rows above
// every other block.
CImage blockField(int blocks) {
    CImage f(400, 60, 8);
    quindle::imaging::RowTable<BYTE> rows(f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const int k = (x - 10) / 24, dx = (x - 10) % 24;
            const bool inBlock = x >= 10 && k < blocks && dx < 14 && y >= 12 && y < 48;
            const bool edge = dx < 3 || dx >= 11 || y < 15 || y >= 45;
            const bool mark = x >= 10 && k < blocks && (k & 1) && dx >= 5 && dx < 9 && y >= 3 && y < 6;
            rows[y][x] = static_cast<BYTE>((inBlock && edge) || mark ? 30 : 235);
        }
    return f;
}

std::vector<OCR_RES> blockGlyphs(int blocks, const wchar_t* codes) {
    std::vector<OCR_RES> g(512);
    for (int k = 0; k < blocks; ++k)
        g[static_cast<size_t>(k)] =
            OCR_RES{static_cast<uint16_t>(codes[k]),        0.8f, static_cast<int16_t>(10 + 24 * k), 12,
                    static_cast<int16_t>(10 + 24 * k + 13), 47};
    return g;
}

constexpr AOI_OperationMasks kMarksAbove = 0x2000;

template <typename Fix>
void runFixer(benchmark::State& state, const wchar_t* codes, const wchar_t* fieldName, Fix fix) {
    CImage field = blockField(16);
    const std::vector<OCR_RES> glyphs = blockGlyphs(16, codes);
    std::vector<wchar_t> name(fieldName, fieldName + wcslen(fieldName) + 1);
    for (auto _ : state) {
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
                 fnQuindle_FixCzech_Results1(f, name, text, g, mask, n);
                 fnQuindle_FixCzech_Results(f, name, text, g, mask, n);
             });
}
BENCHMARK(BM_CzechFixers);

void BM_SlovakFixer(benchmark::State& state) {
    runFixer(state, L"tflbEYSAciyStbfl", L"LastName",
             [](CImage& f, wchar_t* name, CString& text, OCR_RES* g, int& n, AOI_OperationMasks& mask) {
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
