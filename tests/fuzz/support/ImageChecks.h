// Checks of what the image class promises of every image it holds, for fuzz targets that make images
// from outside bytes: depth, span, palette, row addressing, and every pixel byte readable.
#pragma once

#include "CImage.h"

#include "support/FuzzCheck.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace fuzz {

// Depth, a span of the row's bits rounded up to 32, a palette of 2^bits entries up to 8 bits and none
// above, GetPtrXY inside each row and null outside the image; every pixel byte is read, so that a
// buffer shorter than it claims meets the sanitizer. Returns a sum of the bytes, for the caller to use.
inline uint32_t checkImage(const CImage& img) {
    const int width = img.GetWidth(), height = img.GetHeight(), bits = img.GetBitCount();
    FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    FUZZ_CHECK(width > 0 && height > 0);
    const int64_t span = (int64_t(width) * bits + 31) / 32 * 4;
    FUZZ_CHECK(img.GetSpan() == span);
    FUZZ_CHECK(int64_t(img.GetSize()) == span * height);
    FUZZ_CHECK(img.GetBits() != nullptr);
    FUZZ_CHECK(img.GetNumColors() == (bits <= 8 ? 1 << bits : 0));
    FUZZ_CHECK((img.GetColors() != nullptr) == (bits <= 8));

    const BYTE* bitsStart = img.GetBits();
    uint32_t sum = 0;
    for (int y = 0; y < height; ++y) {
        int step = 0;
        const BYTE* row = img.GetPtrXY(0, y, &step);
        FUZZ_CHECK(row == bitsStart + int64_t(height - 1 - y) * span);
        FUZZ_CHECK(step == -span);
        FUZZ_CHECK(img.GetPtrXY(width - 1, y) == row + ((int64_t(width - 1) * bits) >> 3));
        FUZZ_CHECK(img.GetPtrXY(-1, y) == nullptr && img.GetPtrXY(width, y) == nullptr);
        for (int64_t i = 0; i < span; ++i)
            sum += row[i];
    }
    for (int x : {0, width - 1}) {
        FUZZ_CHECK(img.GetPtrXY(x, -1) == nullptr && img.GetPtrXY(x, height) == nullptr);
    }
    FUZZ_CHECK(img.GetPtrXY(INT_MIN, INT_MIN) == nullptr && img.GetPtrXY(INT_MAX, INT_MAX) == nullptr);
    for (int i = 0; i < img.GetNumColors(); ++i)
        sum += img.GetColors()[i].rgbRed;
    return sum;
}

// The colour of a pixel as 0xRRGGBB (through the palette up to 8 bits), or its raw value at 16 and 32
// bits.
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

} // namespace fuzz
