// The colour of a pixel whatever the image's depth, for comparing images that hold the same picture in
// different layouts (indices and palette against colour, a file read back at another depth).
#pragma once

#include "CImage.h"

#include <cstdint>
#include <cstring>

namespace image_colours {

// 0xRRGGBB, through the palette up to 8 bits; the raw value of a 16- or 32-bit pixel.
inline uint32_t colourAt(const CImage& img, int x, int y) {
    const BYTE* p = img.GetPtrXY(x, y);
    int index = 0;
    switch (img.GetBitCount()) {
    case 1:
        index = (*p >> (7 - x % 8)) & 1;
        break;
    case 4:
        index = (x % 2) ? (*p & 15) : (*p >> 4);
        break;
    case 8:
        index = *p;
        break;
    case 16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 24:
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
    const RGBQUAD q = img.GetPaletteColor(index);
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// The same size and the same colour at every pixel; values of 16 bits compare only with 16 bits.
inline bool sameColours(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        (a.GetBitCount() == 16) != (b.GetBitCount() == 16))
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (colourAt(a, x, y) != colourAt(b, x, y))
                return false;
    return true;
}

} // namespace image_colours
