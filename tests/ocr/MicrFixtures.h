// Drawn fixtures of the magnetic-ink reader: a sheet of 14 block glyphs the size of real E-13B print
// (26 x 32 ink in the 28 x 36 cell, each with its own set of windows), lines set from the sheet's glyphs
// at a given pitch.
#pragma once

#include "ocr/CChecksOCR.h"

#include "CImage.h"
#include "ocr/SheetFolder.h"

#include <string>
#include <vector>

namespace micr_fixtures {

constexpr int kCellW = CChecksOCR::kTemplateWidth;
constexpr int kCellH = CChecksOCR::kTemplateHeight;

// Glyph k: ink in columns 1 to 26 and rows 2 to 33 of the cell, with four 10 x 11 windows whose presence
// spells k + 1 in binary; every column keeps at least 10 ink rows, as the reader's word search needs.
inline bool glyphInk(int k, int x, int y) {
    if (x < 1 || x > 26 || y < 2 || y > 33)
        return false;
    const int bits = k + 1;
    const int wx[4] = {3, 14, 3, 14}, wy[4] = {5, 5, 19, 19};
    for (int w = 0; w < 4; ++w)
        if ((bits >> w) & 1 && x >= wx[w] && x < wx[w] + 10 && y >= wy[w] && y < wy[w] + 11)
            return false;
    return true;
}

// A glyph no class resembles: a 3-pixel frame round a white inside.
inline bool strangerInk(int x, int y) {
    if (x < 1 || x > 26 || y < 2 || y > 33)
        return false;
    return x < 4 || x > 23 || y < 5 || y > 30;
}

// The 8-bit sheet of the 14 drawn glyphs, 512 x 52, glyph k in the cell at (8 + 36k, 8).
inline CImage drawnSheet() {
    CImage sheet(512, 52, 8);
    sheet.Set(255);
    for (int k = 0; k < CChecksOCR::kClasses; ++k)
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x)
                if (glyphInk(k, x, y))
                    sheet.GetPtrXY(8 + 36 * k + x, 8 + y)[0] = 0;
    return sheet;
}

// The class index of a character of "0123456789:;<=", -1 for a space, -2 for the stranger ('?').
inline int classOf(wchar_t c) {
    if (c == L' ')
        return -1;
    if (c == L'?')
        return -2;
    const std::wstring codes = L"0123456789:;<=";
    return int(codes.find(c));
}

// A white 8-bit line image: character i of text in the cell whose left column is x0 + i * pitch and
// whose top row is y0 (a space leaves its cell white).
inline CImage drawnLine(const std::wstring& text, int pitch, int x0 = 120, int width = 0, int height = 56,
                        int y0 = 10) {
    if (width == 0)
        width = x0 + pitch * int(text.size()) + 120;
    CImage img(width, height, 8);
    img.Set(255);
    for (size_t i = 0; i < text.size(); ++i) {
        const int k = classOf(text[i]);
        if (k == -1)
            continue;
        const int left = x0 + pitch * int(i);
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x)
                if (k == -2 ? strangerInk(x, y) : glyphInk(k, x, y))
                    if (BYTE* p = img.GetPtrXY(left + x, y0 + y))
                        *p = 0;
    }
    return img;
}

// The rectangle at half resolution that covers the whole image: what a caller passes for a band that
// is the whole line.
inline RECT halfBox(const CImage& img) {
    return {0, 0, (img.GetWidth() - 1) / 2, (img.GetHeight() - 1) / 2};
}

} // namespace micr_fixtures
