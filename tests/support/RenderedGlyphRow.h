// A field image of characters drawn one by one with FreeType (DejaVu Sans) side by side, with the true ink
// box of each as its glyph record, read as other characters: what an engine that misread the field would
// hand to a fixer.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"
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

inline RECT inkBox(const CImage& cell) {
    RECT box{10000, 10000, -1, -1};
    for (int y = 0; y < cell.GetHeight(); ++y)
        for (int x = 0; x < cell.GetWidth(); ++x)
            if (*cell.GetPtrXY(x, y) < 128) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    return box;
}

// drawn[i] is drawn in its own cell (pixelSize, 4 white pixels round it) and read as read[i] (same
// length); a space in drawn leaves a blank cell whose record spans it. boxOf, when given, names for each
// place the character whose ink box (drawn alone at the same pen position) the record takes instead, e.g.
// the 'C' of a 'Ç' read without its cedilla; a space there keeps the true box. gap white columns lie
// between the cells, lead before the first and tail after the last. False when the font is missing.
inline bool render(const std::wstring& drawn, const std::wstring& read, Field& f, int pixelSize = 40,
                   const std::wstring& boxOf = L"", int gap = 0, int lead = 0, int tail = 0) {
    const size_t n = drawn.size();
    std::vector<CImage> cells(n);
    std::vector<RECT> boxes(n);
    int width = lead + tail, height = 0;
    for (size_t i = 0; i < n; ++i) {
        const wchar_t one[2] = {drawn[i] == L' ' ? L'x' : drawn[i], 0};
        if (!RenderText(one, kDejaVuSansFont, pixelSize, cells[i], 4))
            return false;
        boxes[i] = inkBox(cells[i]);
        if (drawn[i] == L' ') {
            cells[i].Set(255);
            boxes[i].top = 4;
            boxes[i].bottom = cells[i].GetHeight() - 5;
        }
        if (i < boxOf.size() && boxOf[i] != L' ') {
            CImage alone;
            const wchar_t b[2] = {boxOf[i], 0};
            if (!RenderText(b, kDejaVuSansFont, pixelSize, alone, 4))
                return false;
            boxes[i] = inkBox(alone);
        }
        width += cells[i].GetWidth() + (i ? gap : 0);
        height = std::max(height, cells[i].GetHeight());
    }
    f.image = CImage(width, height, 8);
    f.image.Set(255);
    f.text = CString(read.c_str());
    f.n = static_cast<int>(n);
    int x = lead;
    for (size_t i = 0; i < n; ++i) {
        for (int y = 0; y < cells[i].GetHeight(); ++y)
            for (int cx = 0; cx < cells[i].GetWidth(); ++cx)
                *f.image.GetPtrXY(x + cx, y) = *cells[i].GetPtrXY(cx, y);
        f.glyphs[i] =
            OCR_RES{static_cast<uint16_t>(read[i]),           0.9f,
                    static_cast<int16_t>(x + boxes[i].left),  static_cast<int16_t>(boxes[i].top),
                    static_cast<int16_t>(x + boxes[i].right), static_cast<int16_t>(boxes[i].bottom)};
        x += cells[i].GetWidth() + gap;
    }
    return true;
}

inline bool fontAvailable() {
    return FontAvailable(kDejaVuSansFont);
}

} // namespace rendered_row
