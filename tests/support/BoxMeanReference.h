// A slow, plainly written box mean with the border rules of the contour store's local means: along
// each axis r = min(i, half, n - 1 - i), the sum runs over lo + 1 .. hi with lo = max(i - r - 1, 0)
// and hi = i + r raised to lo + 1 (so the first row and column take the window of the second), and
// an axis of one pixel takes the pixel itself.
#pragma once

#include "CImage.h"

#include <algorithm>

namespace reference {

inline void boxAxis(int i, int half, int n, int& first, int& last) {
    if (n == 1) {
        first = last = 0;
        return;
    }
    const int r = std::min({i, half, n - 1 - i});
    const int lo = std::max(i - r - 1, 0);
    int hi = i + r;
    if (hi <= lo)
        hi = lo + 1;
    first = lo + 1;
    last = hi;
}

// The mean at (x, y) of an 8-bit image for the window size (half = size >> 1, at least 0).
inline float boxMean(const CImage& src, int x, int y, int size) {
    const int half = std::max(size >> 1, 0);
    int x0, x1, y0, y1;
    boxAxis(x, half, src.GetWidth(), x0, x1);
    boxAxis(y, half, src.GetHeight(), y0, y1);
    long long sum = 0;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx)
            sum += *src.GetPtrXY(xx, yy);
    return static_cast<float>(sum) / static_cast<float>((x1 - x0 + 1) * (y1 - y0 + 1));
}

} // namespace reference
