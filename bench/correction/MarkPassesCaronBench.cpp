// The Croatian mark-to-letter pass over a 20-glyph field (DejaVu Sans letters with carons, acutes and
// bars, read as their base letters, half of them under tags, the rest settled by the glyph probes), and
// the C/S/Z classifier on one glyph.
#include "CImage.h"
#include "OCR_CdetectTags.h"
#include "QuindleDiacritics.h"
#include "QuindleOcr.h"
#include "correction/MarkGlyphProbes.h"
#include "identify/AoiTable.h"
#include "tools/render/TextRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Renders a word into a grey image with one letter box per character, then times mark code on
// those boxes. Both benchmarks build their field once through makeField and test ok before
// touching the glyphs. The boxes carry the plain base letters as read codes while the pixels show
// the marked ones. The pass benchmark also fills the global area table and tag store before its
// loop and resets both afterwards.
struct BenchField {
    CImage image;
    std::vector<OCR_RES> glyphs;
    std::wstring read;
    bool ok = false;
};

// The letters drawn side by side at 32 px, each boxed round its ink.
BenchField makeField(const std::wstring& drawn, const std::wstring& read) {
    // ok is still false here, so a failed render below hands back a field that callers must skip.
    BenchField f;
    std::vector<CImage> cells(drawn.size());
    int width = 0, height = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const wchar_t text[2] = {drawn[i], 0};
        if (!RenderText(text, kDejaVuSansFont, 32, cells[i], 4))
            return f;
        width += cells[i].GetWidth();
        height = std::max(height, cells[i].GetHeight());
    }
    f.image = CImage(width, height, 8);
    // Cells are copied from row 0 down, so white must already fill the rows below a cell shorter
    // than the tallest.
    f.image.Set(255);
    int x = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // The start values lie outside the picture: the first ink pixel replaces all four, and r
        // still at -1 afterwards means the cell held no ink.
        int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
        for (int y = 0; y < cells[i].GetHeight(); ++y)
            for (int cx = 0; cx < cells[i].GetWidth(); ++cx) {
                const BYTE v = *cells[i].GetPtrXY(cx, y);
                *f.image.GetPtrXY(x + cx, y) = v;
                if (v < 128) {
                    l = std::min(l, x + cx), r = std::max(r, x + cx);
                    t = std::min(t, y), b = std::max(b, y);
                }
            }
        if (r < 0) { // a space: its whole cell
            l = x, r = x + cells[i].GetWidth() - 1, t = 0, b = cells[i].GetHeight() - 1;
        }
        // read is indexed by the position in drawn, so it must be at least as long. A mark is part
        // of the ink, so the box of a marked capital starts at the mark's top.
        f.glyphs.push_back(OCR_RES{static_cast<uint16_t>(read[i]), 0.9f, static_cast<int16_t>(l),
                                   static_cast<int16_t>(t), static_cast<int16_t>(r),
                                   static_cast<int16_t>(b)});
        x += cells[i].GetWidth();
    }
    f.read = read;
    f.ok = true;
    return f;
}

void BM_CroatianPass20Glyphs(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the letters are drawn only on the first call.
    static const BenchField field =
        makeField(L"\u017DELJKO \u010COLI\u0106 \u0110UR\u0110EVI", L"ZELJKO COLIC DURDEVI");
    if (!field.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    fnQuindle_Init_AOIs();
    CImage image = field.image, colour(1, 1, 24);
    fnQuindle_Add_AOI(RECT{14, 14, 600, 120}, 0, 0x2000, L"", L"Name", L"", 0, 0, 1.0f, image, colour, 1.0f,
                      0, nullptr);
    // Carons and acutes over the marked capitals that have them, in field coordinates (origin 14 cancels
    // the border).
    g_detectTags.ClearTags();
    // Of the twenty letters only indexes 0, 7 and 11 (Z, C, C) get a tag; both D go in without
    // one. A box with top 10 gets a tag from row 9 to row 15.
    for (size_t i = 0; i < field.glyphs.size(); ++i) {
        const OCR_RES& g = field.glyphs[i];
        if (field.read[i] != 'Z' && field.read[i] != 'C')
            continue;
        const RECT caron{g.left + 1, g.top - 1, g.right - 1, g.top + 5};
        g_detectTags.AddTag(0, &caron, 1, 0, kTagCaron, 0, -1, -1);
    }
    RECT rect{14, 14, 600, 120};
    AOI_OperationMasks mask = 0x2000;
    std::vector<OCR_RES> glyphs = field.glyphs;
    for (auto _ : state) {
        // Puts the base letters back into the same buffer, so a pass never starts from the codes
        // an earlier one left, and no vector is allocated in the timed loop.
        std::copy(field.glyphs.begin(), field.glyphs.end(), glyphs.begin());
        CString text(field.read.c_str());
        fnQuindle_AddCroatiaTags_2_Results(0, rect, text, glyphs.data(), static_cast<int>(glyphs.size()),
                                           mask, 1.0f);
        benchmark::DoNotOptimize(glyphs.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(glyphs.size()));
    g_detectTags.ClearTags();
    fnQuindle_Init_AOIs();
}
BENCHMARK(BM_CroatianPass20Glyphs);

void BM_ClassifyCSZWithMark(benchmark::State& state) {
    static const BenchField field = makeField(L"\u0160", L"S");
    if (!field.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    CImage image = field.image;
    // The box takes in the caron as well as the letter, since both are ink in the one cell.
    const OCR_RES& g = field.glyphs[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(ClassifyCSZWithMark(image, g.left, g.top, g.right, g.bottom, 'S'));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyCSZWithMark);

} // namespace
