// The Philippine fixers on a 400 x 60 field of 16 letter-sized blocks: the field fixer with both stages
// (every block read as a digit that its shape tests look at), and the licence-number fixer on a 13-place
// number that needs no re-read.
#include "CImage.h"
#include "QuindleCorrection.h"
#include "QuindleOcr.h"
#include "support/BenchImages.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench_images::setPixelsProcessed;

// Hollow blocks 14 wide every 24 columns from column 10, rows 12..47, on a light ground.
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

void BM_PhilippineFieldFixer(benchmark::State& state) {
    CImage field = blockField(16);
    const wchar_t* codes = L"0815340815349081";
    const std::vector<OCR_RES> glyphs = blockGlyphs(16, codes);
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
    const CImage source = blockField(13);
    const wchar_t* codes = L"N012345678901";
    const std::vector<OCR_RES> glyphs = blockGlyphs(13, codes);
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
