// A field under correction for the field-fixer tests: its text, glyph records with room for 512 and the
// count, built from boxes drawn in code or from letters rendered with FreeType (DejaVu Sans), each glyph
// boxed round all its ink, marks included, and read as the letters given.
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

namespace fixer_fields {

struct Field {
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int n = 0;

    // Appends a glyph read as code with the given box (text and record).
    void add(wchar_t code, int left, int top, int right, int bottom) {
        glyphs[static_cast<size_t>(n++)] = glyph_bitmaps::record(code, left, top, right, bottom);
        text += CString(std::wstring(1, code).c_str());
    }
    OCR_RES* data() { return glyphs.data(); }
    const OCR_RES& at(int i) const { return glyphs[static_cast<size_t>(i)]; }
    std::wstring str() const { return std::wstring(text.GetString()); }
    std::wstring codes() const {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(glyphs[static_cast<size_t>(i)].code);
        return s;
    }
};

// A white 8-bit field image.
inline CImage whiteField(int width, int height) {
    CImage img(width, height, 8);
    img.Set(255);
    return img;
}

// Paints the inclusive rectangle black (clipped to the image).
inline void ink(CImage& img, int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y <= std::min(bottom, img.GetHeight() - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, img.GetWidth() - 1); ++x)
            *img.GetPtrXY(x, y) = 0;
}

// A field image of DejaVu Sans letters drawn side by side (`drawn`, one cell per letter) and read as the
// letters of `read`. False when the font or a letter is missing.
inline bool renderedField(const std::wstring& drawn, const std::wstring& read, CImage& image, Field& f,
                          int pixelSize = 32) {
    std::vector<RECT> cells;
    if (!glyph_cells::drawRow(drawn, pixelSize, image, cells))
        return false;
    f = Field{};
    for (size_t i = 0; i < drawn.size(); ++i) {
        RECT box = glyph_cells::inkBox(image, cells[i]);
        if (box.right < 0) // a space: the cell itself
            box = RECT{cells[i].left, 0, cells[i].right, image.GetHeight() - 1};
        f.add(read[i], box.left, box.top, box.right, box.bottom);
    }
    return true;
}

} // namespace fixer_fields
