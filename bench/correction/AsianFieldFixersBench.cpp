// The Malaysian, Singaporean, Indonesian and Qatari field fixers on a 400 x 60 field of 16 letter-sized
// hollow blocks, every block read as a digit or letter that the fixer's shape tests look at.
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

constexpr int kBlocks = 16;

using Fixer = void (*)(CImage&, wchar_t*, const wchar_t*, CString&, OCR_RES*, int&, AOI_OperationMasks);

void runFixer(benchmark::State& state, Fixer fixer, const wchar_t* fieldName, const wchar_t* codes) {
    const CImage source = block_fields::blockField(kBlocks);
    const std::vector<OCR_RES> glyphs = block_fields::blockGlyphs(kBlocks, codes);
    wchar_t name[32];
    std::wcsncpy(name, fieldName, 31);
    name[31] = 0;
    for (auto _ : state) {
        CImage field = source; // the 1-or-I test paints the field
        std::vector<OCR_RES> g = glyphs;
        CString text(codes);
        int count = kBlocks;
        fixer(field, name, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ,.-#", text, g.data(), count, 0x400 | 0x800);
        benchmark::DoNotOptimize(count);
    }
    setPixelsProcessed(state, source);
}

void BM_MalaysiaFixer(benchmark::State& state) {
    runFixer(state, fnQuindle_FixMalaysia_Results, L"Number", L"A1O786A1O786A1O7");
}
BENCHMARK(BM_MalaysiaFixer);

void BM_SingaporeFixer(benchmark::State& state) {
    runFixer(state, fnQuindle_FixSingapore_Results, L"Number", L"D0O786D1O786D0O7");
}
BENCHMARK(BM_SingaporeFixer);

void BM_IndonesiaLicenceFixer(benchmark::State& state) {
    runFixer(state, fnQuindle_FixIndonesia_Results, L"License", L"0980980980980981");
}
BENCHMARK(BM_IndonesiaLicenceFixer);

void BM_QatarLicenceFixer(benchmark::State& state) {
    runFixer(state, fnQuindle_FixQatar_Results, L"License", L"5031503150315031");
}
BENCHMARK(BM_QatarLicenceFixer);

} // namespace
