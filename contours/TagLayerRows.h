// The contour collection's tag layer in SIMD, dispatched at run time: the dark-pixel mask of every 2 x 2
// window and its code from the 16-entry table, sixteen or thirty-two windows at a time. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// Tag rows 0 .. pixelRows - 2 of an 8-bit image of pixelRows rows of windows + 1 pixels, row y starting at
// src + y srcStep, into out + y outStep: out[x] = codes[mask(x)] for x < windows, mask bit 0 pixel
// (x + 1, y) < t, bit 1 (x, y) < t, bit 2 (x + 1, y + 1) < t, bit 3 (x, y + 1) < t. With inPlace, out
// is src itself: the rows are then taken top-down, each tag row written after both its pixel rows were
// read; otherwise in the order of memory, which the cache streams follow best.
void tagLayer(const uint8_t* src, ptrdiff_t srcStep, uint8_t* out, ptrdiff_t outStep, int windows,
              int pixelRows, uint8_t t, const uint8_t codes[16], bool inPlace);

} // namespace quindle::simd
