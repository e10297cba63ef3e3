// A field image of DejaVu Sans letters drawn side by side, one cell per letter on a common baseline,
// with the glyph records a reading would give: each glyph boxed round all its ink (or, on request, round
// its ink below the mark), its code taken from the text read, which may differ from the text drawn.
#pragma once

#include "QuindleOcr.h"

#include "support/GlyphBitmaps.h"
#include "support/GlyphCellRow.h"
#include "tools/render/TextRender.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glyph_cell_field {

struct Field {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs; // sized for insertions (512 records); n of them are the reading
    int n = 0;

    std::wstring str() const { return std::wstring(text.GetString()); }
    std::wstring codes() const {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(glyphs[static_cast<size_t>(i)].code);
        return s;
    }
};

// drawn and read have the same length. Glyph i is boxed round the ink of cell i; where baseOnly[i] is
// true (baseOnly may be shorter), the box keeps only the last run of inked rows, leaving out a mark
// standing apart above the letter. `lead` white columns come before the first cell. False when the font
// is missing.
inline bool render(const std::wstring& drawn, const std::wstring& read, Field& f, int pixelSize = 40,
                   const std::vector<bool>& baseOnly = {}, int lead = 0) {
    if (!FontAvailable(kDejaVuSansFont) || drawn.size() != read.size())
        return false;
    std::vector<RECT> cells;
    if (!glyph_cells::drawRow(drawn, pixelSize, f.image, cells, lead))
        return false;
    f.text = CString(read.c_str());
    f.glyphs.assign(512, OCR_RES{});
    f.n = static_cast<int>(drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const RECT& cell = cells[i];
        int left = 1 << 20, right = -1;
        std::vector<bool> inkedRow(static_cast<size_t>(cell.bottom + 1), false);
        for (int y = 0; y <= cell.bottom; ++y)
            for (int x = cell.left; x <= cell.right; ++x)
                if (*f.image.GetPtrXY(x, y) < 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    inkedRow[static_cast<size_t>(y)] = true;
                }
        int bottom = cell.bottom;
        while (bottom > 0 && !inkedRow[static_cast<size_t>(bottom)])
            --bottom;
        int top = 0;
        while (top < bottom && !inkedRow[static_cast<size_t>(top)])
            ++top;
        if (i < baseOnly.size() && baseOnly[i]) {
            int t = bottom;
            while (t > top && inkedRow[static_cast<size_t>(t - 1)])
                --t;
            top = t;
        }
        f.glyphs[i] = glyph_bitmaps::record(read[i], left, top, right, bottom);
    }
    return true;
}

} // namespace glyph_cell_field
