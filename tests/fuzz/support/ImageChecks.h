// Checks of what the image class promises of every image it holds, for fuzz targets that make images
// from outside bytes: depth, span, palette, row addressing, and every pixel byte readable.
#pragma once

#include "CImage.h"

#include "fuzz/support/FuzzCheck.h"

#include <climits>
#include <cstdint>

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

} // namespace fuzz
