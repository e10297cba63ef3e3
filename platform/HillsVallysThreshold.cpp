// Two-level threshold of an 8-bit image between its darkest and brightest values.
#include "HillsVallysThreshold.h"

#include "ImageAccess.h"

#include <algorithm>

// Reads every pixel once for the value range, then rewrites the image in place in a second pass
// against the threshold fixed between them.
void HillsVallysThreshold(CImage& img, int minContrast) {
    if (img.GetBitCount() != 8 || img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits())
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    quindle::imaging::RowTable<BYTE> rows(img);
    int lo = 255, hi = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            lo = std::min<int>(lo, rows[y][x]);
            hi = std::max<int>(hi, rows[y][x]);
        }
    // No byte is <= -1, so low contrast gives all 200; with minContrast 50, range 40 to 101 gives
    // 70, and 70 itself becomes 0.
    const int t = hi - lo < minContrast ? -1 : (lo + hi) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = rows[y][x] <= t ? 0 : 200;
}
