// Images drawn in code for the file tests and the fuzz seeds: a pattern at every depth and the
// palettes that files carry differently.
#pragma once

#include "CImage.h"

#include <cstdint>
#include <cstring>

namespace image_patterns {

// A pattern that differs between neighbouring pixels and rows, at every depth.
inline CImage makePattern(int bits, int width = 37, int height = 23) {
    CImage img(width, height, bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            // Exceeds 255 within the default size: the last pixel (36, 22) gives 252 + 286 + 2 =
            // 540, which the 8-bit case wraps to 28.
            const int v = x * 7 + y * 13 + (x * y) % 5;
            switch (bits) {
            case 1:
                // Eight pixels share a byte, leftmost in the top bit, so bits are OR-ed in and
                // must start at zero.
                if ((x + y) % 3 == 0 || x == y)
                    *p |= BYTE(0x80 >> (x % 8));
                break;
            // Even x takes the high nibble, odd x the low one.
            case 4:
                *p |= BYTE((v & 15) << ((x % 2) ? 0 : 4));
                break;
            case 8:
                *p = BYTE(v);
                break;
            case 16: {
                const uint16_t w = uint16_t(v * 331 + y);
                std::memcpy(p, &w, 2);
                break;
            }
            case 24:
                p[0] = BYTE(v);
                p[1] = BYTE(255 - x * 5);
                p[2] = BYTE(y * 11);
                break;
            case 32: {
                // Quarter steps are exact in a float, so values can be compared without tolerance.
                const float f = float(v) * 0.25f;
                std::memcpy(p, &f, 4);
                break;
            }
            }
        }
    }
    return img;
}

enum class Palette { Default, Colour, WhiteBlack, PermutedGrey };

// Rewrites only the palette; pixel indices stay, so the visible colours change. With no palette
// entries the loop never runs.
inline void setPalette(CImage& img, Palette kind) {
    RGBQUAD* pal = img.GetColors();
    const int n = img.GetNumColors();
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case Palette::Default:
            break;
        case Palette::Colour:
            // RGBQUAD order is blue, green, red: entry 1 becomes blue 3, green 254, red 8.
            pal[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7 + 1), 0};
            break;
        case Palette::WhiteBlack: {
            const BYTE v = i == 0 ? 255 : 0;
            pal[i] = RGBQUAD{v, v, v, 0};
            break;
        }
        case Palette::PermutedGrey: {
            // A falling ramp from 255; 16 entries end at 240, not black.
            const BYTE v = BYTE(255 - i);
            pal[i] = RGBQUAD{v, v, v, 0};
            break;
        }
        }
    }
}

} // namespace image_patterns
