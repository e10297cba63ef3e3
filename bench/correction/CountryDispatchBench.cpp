// The country rows of the field correction: one 16-glyph field of a 200 x 40 image through the dispatcher
// under TOCR (no OCR call: the engine is the last working type only), one representative row each, and
// the same field with no matching row as the base.
#include "CImage.h"
#include "DocumentGlobals.h"
#include "QuindleCorrection.h"
#include "correction/LinkedFieldList.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "state/OcrFrontState.h"

#include "ImageAccess.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Sends one field for each table row through the correction dispatcher and times the call. The
// row's group, state, template name, field name and mask are the inputs that select a country's
// rules. Most of them reach the dispatcher as process-wide state, so the benchmark sets that
// state, registers the field's area, runs the loop on fresh copies of the glyphs and text, and
// then restores or clears what it set.
struct RowBench {
    const char* name;
    int group, state;
    const wchar_t* passport; // last passport template name
    const wchar_t* field;
    AOI_OperationMasks mask;
    // Each reading has 16 characters. The fixture draws 12 columns per character into a 200-column
    // image, so a 17th would span columns 194 to 202 and run past the edge.
    const wchar_t* read;
};

// Letters as dark blocks with a notch, 12 columns a cell, on a light ground.
const RowBench kRows[] = {
    {"NoRow", 1, 0, L"", L"Name", 0x400, L"JOHN SMITH 1773Z"},
    {"California+Shapes", 0, 4, L"", L"Address", 0x400, L"1773 SUNNYUALE S"},
    {"Germany", 3, 15, L"", L"Name", 0x2400, L"MUELLER GROSS 3Z"},
    {"FrancePassport", 10, 0, L"PASS_FRANCE_1", L"PlaceOfBirth", 0x2000, L"PARIS (75) EVRY "},
    {"Czech", 3, 9, L"", L"Name", 0x2000, L"NOVAK DVORAK SUL"},
    {"Romania", 3, 37, L"", L"Address", 0x6400, L"STR MIHAI VITEAZ"},
    {"Turkey", 3, 45, L"", L"Name", 0x6000, L"OZTURK SAHIN TES"},
    {"Philippines", 5, 30, L"", L"Name", 0xC00, L"DELA CRUZ JUAN 7"},
    {"Malaysia", 5, 27, L"", L"Address", 0xC00, L"JALAN 15/7 SHAH "},
};

struct FieldFixture {
    CImage image;
    OCR_RES glyphs[512] = {};
    int count = 0;
    explicit FieldFixture(const wchar_t* read) : image(200, 40, 8) {
        quindle::imaging::RowTable<BYTE> rows(image);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                rows[y][x] = 235;
        const std::wstring t(read);
        count = static_cast<int>(t.size());
        for (int i = 0; i < count; ++i) {
            // Glyph 2 covers columns 26 to 34, and glyph 15, the last, covers 182 to 190.
            const int left = 12 * i + 2, right = left + 8;
            glyphs[i] = OCR_RES{static_cast<uint16_t>(t[i]), 0.8f, static_cast<int16_t>(left), 8,
                                static_cast<int16_t>(right), 31};
            // A space keeps its glyph record and box but gets no ink.
            if (t[i] == L' ')
                continue;
            // The block is left light in a 3 x 7 hole that moves down with i % 3: rows 13 to 19
            // for glyph 0, 17 to 23 for glyph 1, 21 to 27 for glyph 2. Neighbouring letters thus
            // differ in shape.
            for (int y = 8; y <= 31; ++y)
                for (int x = left; x <= right; ++x)
                    if (!(x > left + 2 && x < right - 2 && y > 12 + (i % 3) * 4 && y < 20 + (i % 3) * 4))
                        rows[y][x] = 25;
        }
    }
};

void BM_CountryRow(benchmark::State& state) {
    const RowBench& row = kRows[state.range(0)];
    state.SetLabel(row.name);
    // Other rows and benchmarks run in the same process, so the old values are kept and written
    // back after the loop.
    const int typeBefore = g_nOcrType, lastBefore = g_nLastWorkingOcrType;
    const int groupBefore = g_docGroup, stateBefore = g_docState;
    g_nOcrType = 0;
    g_nLastWorkingOcrType = 1;
    g_docGroup = row.group;
    g_docState = row.state;
    SetLastPassportTemplateName(row.passport);
    fnQuindle_Init_AOIs();
    FieldFixture fixture(row.read);
    CImage colour(200, 40, 24);
    // The box is inclusive and matches the 200 x 40 image: 249 - 50 + 1 = 200 and 89 - 50 + 1 =
    // 40. The dispatcher is given the same box and mask below.
    fnQuindle_Add_AOI(RECT{50, 50, 249, 89}, 0, row.mask, L"/nonexistent/Field.bmp", row.field,
                      L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ", 0, 0, 0.0f, fixture.image, colour, 1.0f, 0,
                      nullptr);
    std::wstring name(row.field);
    OCR_RES glyphs[512];
    unsigned char extra[16] = {};
    const std::wstring read(row.read);
    for (auto _ : state) {
        CString text(read.c_str());
        int count = fixture.count;
        // The fixture's records stay untouched as the source; the dispatcher works on this copy,
        // whose cost is timed too.
        std::copy(fixture.glyphs, fixture.glyphs + count, glyphs);
        fnQuindle_FixFldText_AddDiacritics(0, name.data(), text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ",
                                           glyphs, count, RECT{50, 50, 249, 89}, row.mask, 0, extra);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
    // The field lists are global as well, so they are cleared before another row runs.
    ClearLinkedFieldList();
    fnQuindle_Init_AOIs();
    SetLastPassportTemplateName(L"");
    g_nOcrType = typeBefore;
    g_nLastWorkingOcrType = lastBefore;
    g_docGroup = groupBefore;
    g_docState = stateBefore;
}
// DenseRange includes both ends, hence the - 1: nine rows give arguments 0 to 8, and a row added
// to the table is picked up without a change here.
BENCHMARK(BM_CountryRow)->DenseRange(0, static_cast<int>(sizeof(kRows) / sizeof(kRows[0])) - 1);

} // namespace
