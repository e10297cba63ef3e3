// The Portuguese letter fixer and the French field fixer on a 400 x 60 field of 16 letter-sized hollow
// blocks, every block read as a letter that one of their shape rules looks at (marks searched above and
// below for the Portuguese area).
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"
#include "support/BlockFields.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench_images::setPixelsProcessed;

void BM_PortugueseLetterFixer(benchmark::State& state) {
    CImage field = block_fields::blockField(16);
    fnQuindle_Init_AOIs();
    CImage img(4, 4, 8), colour(4, 4, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 399, 59}, 0, 0x6000, L"/tmp/bench.bmp", L"Name", L"", 0, 3, 0.0f, img,
                      colour, 1.0f, 0, nullptr);
    const wchar_t* codes = L"baeoEgdhOcn8UR1t";
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(16, codes);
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
    CImage field = block_fields::blockField(16);
    const wchar_t* codes = L"QgEe BS(I3LJDOTC";
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(16, codes);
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
