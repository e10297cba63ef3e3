// A field for the field-fixer tests built from boxes: a white 8-bit image, the text and up to 512 glyph
// records read as the codes given (confidence 0.8), and the count a fixer takes and changes. Tests paint
// the ink they need into the boxes.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace boxed_field {

// Paints columns x0..x1 of rows y0..y1 (inclusive) with grey.
inline void fill(CImage& img, int x0, int x1, int y0, int y1, BYTE grey = 0) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            *img.GetPtrXY(x, y) = grey;
}

struct Field {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;

    explicit Field(int width = 240, int height = 40) : image(width, height, 8) { image.Set(255); }
    // Appends a glyph read as code with the box (left, top) to (right, bottom).
    OCR_RES& add(int code, int left, int right, int top = 10, int bottom = 29) {
        OCR_RES& g = glyphs[static_cast<size_t>(count++)];
        g = OCR_RES{static_cast<uint16_t>(code), 0.8f,
                    static_cast<int16_t>(left),  static_cast<int16_t>(top),
                    static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
        text += static_cast<wchar_t>(code);
        return g;
    }
    // Blank glyphs of 8 x 20 every 12 columns from column 10.
    void read(const wchar_t* s) {
        for (int x = 10; *s; ++s, x += 12)
            add(*s, x, x + 7);
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
};

} // namespace boxed_field
