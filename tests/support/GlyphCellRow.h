// Characters drawn one by one with FreeType (DejaVu Sans) into cells side by side on one 8-bit image, for
// the fixture fields of the letter-fixer tests: each character in a cell of its own (the pen line box at
// pixelSize with 4 white pixels round it), so every glyph's ink is known apart from its neighbours'.
#pragma once

#include "CImage.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glyph_cells {

// Draws drawn left to right, with lead white columns before the first cell, gap between cells and tail
// after the last. cells receives each cell's rectangle on the image (inclusive bounds). A space is drawn as
// the font draws it, or, with blankAsX, as a blank cell as wide as an 'x'. False when the font or a
// character is missing.
inline bool drawRow(const std::wstring& drawn, int pixelSize, CImage& image, std::vector<RECT>& cells,
                    int lead = 0, int gap = 0, int tail = 0, bool blankAsX = false) {
    std::vector<CImage> drawnCells(drawn.size());
    int width = lead + tail, height = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const bool blank = blankAsX && drawn[i] == L' ';
        const wchar_t one[2] = {blank ? L'x' : drawn[i], 0};
        if (!RenderText(one, kDejaVuSansFont, pixelSize, drawnCells[i], 4))
            return false;
        if (blank)
            drawnCells[i].Set(255);
        width += drawnCells[i].GetWidth() + (i ? gap : 0);
        height = std::max(height, drawnCells[i].GetHeight());
    }
    image = CImage(width, height, 8);
    image.Set(255);
    cells.clear();
    int x = lead;
    for (const CImage& cell : drawnCells) {
        for (int y = 0; y < cell.GetHeight(); ++y)
            for (int cx = 0; cx < cell.GetWidth(); ++cx)
                *image.GetPtrXY(x + cx, y) = *const_cast<CImage&>(cell).GetPtrXY(cx, y);
        cells.push_back(RECT{x, 0, x + cell.GetWidth() - 1, cell.GetHeight() - 1});
        x += cell.GetWidth() + gap;
    }
    return true;
}

// The box of the ink (pixels below 128) inside the inclusive rectangle r of image; right and bottom are
// -1 when r holds no ink.
inline RECT inkBox(const CImage& image, const RECT& r) {
    RECT box{1 << 20, 1 << 20, -1, -1};
    CImage& img = const_cast<CImage&>(image);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (*img.GetPtrXY(x, y) < 128) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    return box;
}

} // namespace glyph_cells
