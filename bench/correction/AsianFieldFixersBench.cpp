// The Malaysian, Singaporean, Indonesian and Qatari field fixers on a 400 x 60 field of 16 letter-sized
// hollow blocks, every block read as a digit or letter that the fixer's shape tests look at.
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

constexpr int kBlocks = 16;

// Hollow blocks 14 wide every 24 columns from column 10, rows 12..47, on a light ground.
CImage blockField() {
    CImage f(400, 60, 8);
    quindle::imaging::RowTable<BYTE> rows(f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const int k = (x - 10) / 24, dx = (x - 10) % 24;
            const bool inBlock = x >= 10 && k < kBlocks && dx < 14 && y >= 12 && y < 48;
            const bool edge = dx < 3 || dx >= 11 || y < 15 || y >= 45;
            rows[y][x] = static_cast<BYTE>(inBlock && edge ? 30 : 235);
        }
    return f;
}

std::vector<OCR_RES> blockGlyphs(const wchar_t* codes) {
    std::vector<OCR_RES> g(512);
    for (int k = 0; k < kBlocks; ++k)
        g[static_cast<size_t>(k)] =
            OCR_RES{static_cast<uint16_t>(codes[k]),        0.8f, static_cast<int16_t>(10 + 24 * k), 12,
                    static_cast<int16_t>(10 + 24 * k + 13), 47};
    return g;
}

using Fixer = void (*)(CImage&, wchar_t*, const wchar_t*, CString&, OCR_RES*, int&, AOI_OperationMasks);

void runFixer(benchmark::State& state, Fixer fixer, const wchar_t* fieldName, const wchar_t* codes) {
    const CImage source = blockField();
    const std::vector<OCR_RES> glyphs = blockGlyphs(codes);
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
