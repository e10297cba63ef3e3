// The Philippine fixers on a 400 x 60 field of 16 letter-sized blocks: the field fixer with both stages
// (every block read as a digit that its shape tests look at), and the licence-number fixer on a 13-place
// number that needs no re-read.
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"
#include "support/BlockFields.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench_images::setPixelsProcessed;

void BM_PhilippineFieldFixer(benchmark::State& state) {
    CImage field = block_fields::blockField(16);
    const wchar_t* codes = L"0815340815349081";
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(16, codes);
    wchar_t name[] = L"Number";
    for (auto _ : state) {
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = 16;
        fnQuindle_FixPhilippines_Results(field, name, L"0123456789", text, g.data(), count, 0x400 | 0x800);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, field);
}
BENCHMARK(BM_PhilippineFieldFixer);

void BM_PhilippineLicenceFixer(benchmark::State& state) {
    const CImage source = block_fields::blockField(13);
    const wchar_t* codes = L"N012345678901";
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(13, codes);
    wchar_t name[] = L"License";
    for (auto _ : state) {
        CImage field = source;
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = 13;
        fnQuindle_Fix_DL_Philippines_Results(field, name, L"0123456789-", text, g.data(), count, 0);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, source);
}
BENCHMARK(BM_PhilippineLicenceFixer);

} // namespace
