// Glyphs drawn from "0101" bitmaps for the glyph tests: each string is one row, '1' ink (0), '0' or '.'
// paper (255), 'g' a mid grey (180) that continues a run without starting one. The bitmap can be scaled
// up and placed anywhere in a white 8-bit field.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace glyph_bitmaps {

using Bitmap = std::vector<std::string>;

inline BYTE greyOf(char c) {
    return c == '1' ? 0 : c == 'g' ? 180 : 255;
}

// Every character of the bitmap becomes a scale x scale block.
inline Bitmap scaled(const Bitmap& rows, int scale) {
    Bitmap out;
    for (const std::string& r : rows) {
        std::string wide;
        for (char c : r)
            wide.append(static_cast<size_t>(scale), c);
        for (int k = 0; k < scale; ++k)
            out.push_back(wide);
    }
    return out;
}

// Draws the bitmap with its top-left corner at (x0, y0) into field (8-bit).
inline void draw(CImage& field, const Bitmap& rows, int x0, int y0) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            BYTE* p = field.GetPtrXY(x0 + static_cast<int>(x), y0 + static_cast<int>(y));
            if (p)
                *p = greyOf(rows[y][x]);
        }
}

// A white field of width x height with the bitmap at (x0, y0).
inline CImage field(const Bitmap& rows, int width, int height, int x0, int y0) {
    CImage img(width, height, 8);
    img.Set(255);
    draw(img, rows, x0, y0);
    return img;
}

// The bitmap alone, with margin white pixels around it.
inline CImage field(const Bitmap& rows, int margin = 0) {
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    return field(rows, w + 2 * margin, static_cast<int>(rows.size()) + 2 * margin, margin, margin);
}

inline OCR_RES record(int code, int left, int top, int right, int bottom) {
    return OCR_RES{static_cast<uint16_t>(code), 0.9f,
                   static_cast<int16_t>(left),  static_cast<int16_t>(top),
                   static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
}

// The record whose box is the bitmap drawn at (x0, y0).
inline OCR_RES recordOver(int code, const Bitmap& rows, int x0 = 0, int y0 = 0) {
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    return record(code, x0, y0, x0 + w - 1, y0 + static_cast<int>(rows.size()) - 1);
}

} // namespace glyph_bitmaps
