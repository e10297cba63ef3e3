// Small images made from fuzz input: the pixel bytes of every row, in order, taken from the input and
// repeated when it is shorter (a run of zeros stays dark, 255 stays light).
#pragma once

#include "CImage.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline CImage imageFromBytes(int width, int height, int depth, const uint8_t* data, size_t size) {
    CImage img(width, height, depth);
    if (size == 0)
        return img;
    const int rowBytes = width * depth / 8;
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int i = 0; i < rowBytes; ++i, ++at)
            row[i] = data[at % size];
    }
    return img;
}

} // namespace fuzz
