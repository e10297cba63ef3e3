// A field image of characters drawn one by one with FreeType (DejaVu Sans) side by side, with the true ink
// box of each as its glyph record, read as other characters: what an engine that misread the field would
// hand to a fixer.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"
#include "support/GlyphCellRow.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <string>
#include <vector>

namespace rendered_row {

struct Field {
    CImage image;
    CString text;
    OCR_RES glyphs[512] = {};
    int n = 0;
    std::wstring codes() const {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(glyphs[i].code);
        return s;
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
};

// drawn[i] is drawn in its own cell (pixelSize, 4 white pixels round it) and read as read[i] (same
// length); a space in drawn leaves a blank cell as wide as an 'x' whose record spans the x's columns over
// the cell's rows inside its margin. boxOf, when given, names for each place the character whose ink box
// (drawn alone at the same pen position) the record takes instead, e.g. the 'C' of a 'Ç' read without its
// cedilla; a space there keeps the true box. gap white columns lie between the cells, lead before the
// first and tail after the last. False when the font is missing.
inline bool render(const std::wstring& drawn, const std::wstring& read, Field& f, int pixelSize = 40,
                   const std::wstring& boxOf = L"", int gap = 0, int lead = 0, int tail = 0) {
    std::vector<RECT> cells;
    if (!glyph_cells::drawRow(drawn, pixelSize, f.image, cells, lead, gap, tail, true))
        return false;
    // The ink box of c drawn alone, placed in cell.
    const auto aloneBox = [&](wchar_t c, const RECT& cell, RECT& box) {
        CImage alone;
        const wchar_t one[2] = {c, 0};
        if (!RenderText(one, kDejaVuSansFont, pixelSize, alone, 4))
            return false;
        box = glyph_cells::inkBox(alone, RECT{0, 0, alone.GetWidth() - 1, alone.GetHeight() - 1});
        box.left += cell.left;
        box.right += cell.left;
        return true;
    };
    f.text = CString(read.c_str());
    f.n = static_cast<int>(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        RECT box = glyph_cells::inkBox(f.image, cells[i]);
        if (drawn[i] == L' ') {
            if (!aloneBox(L'x', cells[i], box))
                return false;
            box.top = 4;
            box.bottom = cells[i].bottom - 4;
        }
        if (i < boxOf.size() && boxOf[i] != L' ' && !aloneBox(boxOf[i], cells[i], box))
            return false;
        f.glyphs[i] = OCR_RES{static_cast<uint16_t>(read[i]),  0.9f,
                              static_cast<int16_t>(box.left),  static_cast<int16_t>(box.top),
                              static_cast<int16_t>(box.right), static_cast<int16_t>(box.bottom)};
    }
    return true;
}

inline bool fontAvailable() {
    return FontAvailable(kDejaVuSansFont);
}

} // namespace rendered_row
