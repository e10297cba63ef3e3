// The Portuguese letter fixer and the French field fixer on a 400 x 60 field of 16 letter-sized hollow
// blocks, every block read as a letter that one of their shape rules looks at (marks searched above and
// below for the Portuguese area).
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench_images::setPixelsProcessed;

CImage blockField(int blocks) {
    CImage f(400, 60, 8);
    quindle::imaging::RowTable<BYTE> rows(f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const int k = (x - 10) / 24, dx = (x - 10) % 24;
            const bool inBlock = x >= 10 && k < blocks && dx < 14 && y >= 12 && y < 48;
            const bool edge = dx < 3 || dx >= 11 || y < 15 || y >= 45;
            rows[y][x] = static_cast<BYTE>(inBlock && edge ? 30 : 235);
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

void BM_PortugueseLetterFixer(benchmark::State& state) {
    CImage field = blockField(16);
    fnQuindle_Init_AOIs();
    CImage img(4, 4, 8), colour(4, 4, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 399, 59}, 0, 0x6000, L"/tmp/bench.bmp", L"Name", L"", 0, 3, 0.0f, img,
                      colour, 1.0f, 0, nullptr);
    const wchar_t* codes = L"baeoEgdhOcn8UR1t";
    const std::vector<OCR_RES> glyphs = blockGlyphs(16, codes);
    wchar_t name[] = L"Name";
    for (auto _ : state) {
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = 16;
        fnQuindle_FixPortugal_OcrResults(0, field, name, L"", text, g.data(), count, 0);
        benchmark::DoNotOptimize(count);
    }
    fnQuindle_Init_AOIs();
    setPixelsProcessed(state, field);
}
BENCHMARK(BM_PortugueseLetterFixer);

void BM_FrenchFieldFixer(benchmark::State& state) {
    CImage field = blockField(16);
    const wchar_t* codes = L"QgEe BS(I3LJDOTC";
    const std::vector<OCR_RES> glyphs = blockGlyphs(16, codes);
    wchar_t name[] = L"Address2";
    for (auto _ : state) {
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = 16;
        fnQuindle_FixFrance_Results(field, name, text, g.data(), count, 0.0f);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, field);
}
BENCHMARK(BM_FrenchFieldFixer);

} // namespace
