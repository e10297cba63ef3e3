// Internal pixel painter of the image class's drawing: one drawing value turned into pixel bytes once,
// then written at points or over rectangles, always clipped to the image. Not exported.
#pragma once

#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>

namespace quindle::imaging {

struct Painter {
    RowTable<BYTE> rows;
    Pixel pixel;
    int bpp; // 0 for packed depths

    Painter(CImage& img, DWORD value)
        : rows(img), pixel(pixelFromValue(img.GetBitCount(), value)), bpp(bytesPerPixel(img.GetBitCount())) {}

    void plot(int x, int y) const {
        if (x < 0 || y < 0 || x >= rows.width() || y >= rows.height())
            return;
        BYTE* row = rows[y];
        if (bpp == 0) {
            setPacked(row, x, rows.bits(), pixel.value);
        } else if (bpp == 1) {
            row[x] = pixel.bytes[0];
        } else {
            BYTE* p = row + static_cast<std::ptrdiff_t>(x) * bpp;
            for (int c = 0; c < bpp; ++c)
                p[c] = pixel.bytes[c];
        }
    }

    // The inclusive rectangle [x0, x1] x [y0, y1], clipped to the image.
    void fillRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
        const int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
        const int64_t cx1 = std::min<int64_t>(x1, rows.width() - 1),
                      cy1 = std::min<int64_t>(y1, rows.height() - 1);
        for (int64_t y = cy0; y <= cy1; ++y)
            fillSpan(rows[static_cast<int>(y)], static_cast<int>(cx0), static_cast<int>(cx1 + 1), rows.bits(),
                     pixel);
    }
};

} // namespace quindle::imaging
