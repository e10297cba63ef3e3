// Removal of small dark blobs (dirt) from 8-bit images: blobs of pixels below 32 are collected by flood
// fill over a copy framed with a sentinel border, and those too small or too low are painted 250.
#include "QuindleBinarise.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {
constexpr BYTE kDirtLevel = 32;
constexpr BYTE kErased = 250;
} // namespace

void ImageClrDirth(CImage& img, int minSize, int height) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    // dark[] marks the pixels still to visit; its one-pixel frame stays 0, so the fill needs no bounds
    // checks and blobs end at the image edges.
    const int stride = W + 2;
    std::vector<BYTE> dark(static_cast<size_t>(stride) * static_cast<size_t>(H + 2), 0);
    const RowTable<BYTE> rows(img);
    for (int y = 0; y < H; ++y) {
        const BYTE* __restrict p = rows[y];
        BYTE* __restrict d = dark.data() + static_cast<size_t>(y + 1) * stride + 1;
        for (int x = 0; x < W; ++x)
            d[x] = p[x] < kDirtLevel;
    }

    const bool fourConnected = height > 0;
    const ptrdiff_t s = stride;
    const ptrdiff_t axis[4] = {1, -1, s, -s};
    const ptrdiff_t diag[4] = {s + 1, s - 1, -s + 1, -s - 1};
    // The queue holds one blob at a time, each pixel once, so W x H entries always suffice.
    std::vector<ptrdiff_t> queue(static_cast<size_t>(W) * static_cast<size_t>(H));
    BYTE* const v = dark.data();

    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const ptrdiff_t start = static_cast<ptrdiff_t>(y + 1) * s + x + 1;
            if (!v[start])
                continue;
            size_t head = 0, tail = 0;
            queue[tail++] = start;
            v[start] = 0;
            // The scan runs from the top, so the blob's highest row is the start pixel's.
            int lowest = y + 1;
            while (head < tail) {
                const ptrdiff_t i = queue[head++];
                if (fourConnected) {
                    lowest = std::max(lowest, static_cast<int>(i / s));
                } else {
                    for (ptrdiff_t o : diag)
                        if (v[i + o]) {
                            v[i + o] = 0;
                            queue[tail++] = i + o;
                        }
                }
                for (ptrdiff_t o : axis)
                    if (v[i + o]) {
                        v[i + o] = 0;
                        queue[tail++] = i + o;
                    }
            }
            const bool tooSmall = static_cast<long long>(tail) < minSize;
            const bool tooLow = fourConnected && lowest - (y + 1) < height - 6;
            if (tooSmall || tooLow)
                for (size_t k = 0; k < tail; ++k) {
                    const ptrdiff_t i = queue[k];
                    rows[static_cast<int>(i / s) - 1][i % s - 1] = kErased;
                }
        }
    }
}
