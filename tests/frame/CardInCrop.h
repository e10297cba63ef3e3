// The bright card of a synthetic scan inside a cropped image, for the end-to-end frame tests.
#pragma once

#include "CImage.h"

namespace card_in_crop {

// The first and last pixels brighter than the bed on a row and a column at a quarter and three quarters
// of the crop (green channel of 24-bit, the grey of 8-bit images); each edge as the pair of values of
// its two lines.
struct CardInCrop {
    int left[2], top[2], right[2], bottom[2];
};

inline int brightness(const CImage& img, int x, int y) {
    const BYTE* p = img.GetPtrXY(x, y);
    return img.GetBitCount() == 24 ? p[1] : p[0];
}

inline CardInCrop measureCard(const CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    // Bright: well above the bed (about 12) and the rotation's fill of 16; the fill of 255 that a turn
    // leaves in the crop's corners lies outside the measured lines.
    auto bright = [&](int x, int y) { return brightness(img, x, y) > 100; };
    // The first position from `from`, stepping by step, where the pixel is bright; one past the end if none.
    auto walk = [](int from, int step, int n, auto brightAt) {
        int i = from;
        while (i >= 0 && i < n && !brightAt(i))
            i += step;
        return i;
    };
    CardInCrop c{};
    for (int k = 0; k < 2; ++k) {
        const int y = k == 0 ? h / 4 : 3 * h / 4, x = k == 0 ? w / 4 : 3 * w / 4;
        auto alongRow = [&](int i) { return bright(i, y); };
        auto alongColumn = [&](int i) { return bright(x, i); };
        c.left[k] = walk(0, 1, w, alongRow);
        c.right[k] = walk(w - 1, -1, w, alongRow);
        c.top[k] = walk(0, 1, h, alongColumn);
        c.bottom[k] = walk(h - 1, -1, h, alongColumn);
    }
    return c;
}

} // namespace card_in_crop
