// A field under correction for the field-fixer tests: its text, glyph records with room for 512 and the
// count, built from boxes drawn in code or from letters rendered with FreeType (DejaVu Sans), each glyph
// boxed round all its ink, marks included, and read as the letters given.
#pragma once

#include "QuindleOcr.h"
#include "support/GlyphBitmaps.h"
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
    std::vector<CImage> cells(drawn.size());
    int width = 0, height = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const wchar_t one[2] = {drawn[i], 0};
        if (!RenderText(one, kDejaVuSansFont, pixelSize, cells[i], 4))
            return false;
        width += cells[i].GetWidth();
        height = std::max(height, cells[i].GetHeight());
    }
    image = whiteField(width, height);
    f = Field{};
    int x = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        int l = 100000, t = 100000, r = -1, b = -1;
        for (int y = 0; y < cells[i].GetHeight(); ++y)
            for (int cx = 0; cx < cells[i].GetWidth(); ++cx) {
                const BYTE v = *cells[i].GetPtrXY(cx, y);
                *image.GetPtrXY(x + cx, y) = v;
                if (v < 128) {
                    l = std::min(l, x + cx);
                    r = std::max(r, x + cx);
                    t = std::min(t, y);
                    b = std::max(b, y);
                }
            }
        if (r < 0) // a space: the cell itself
            l = x, r = x + cells[i].GetWidth() - 1, t = 0, b = height - 1;
        f.add(read[i], l, t, r, b);
        x += cells[i].GetWidth();
    }
    return true;
}

} // namespace fixer_fields
