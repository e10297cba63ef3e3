// The colour card of the colour benchmarks: the first 24-bit card front of the shared material, or a
// drawn ID-1 card at 300 DPI when there is none.
#pragma once

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/CardImages.h"

#include <string>

namespace colour_bench {

// An ID-1 card at 300 DPI when no sample card is there: a tinted ground, a photo box of mixed colours,
// blue text blocks and a red rule, so every hue sector of the conversions is visited.
inline CImage drawnCard() {
    const int w = 1011, h = 638;
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x) {
            int r = 225 - 20 * y / h, g = 215 + 20 * x / w, b = 200;
            if (x > 60 && x < 330 && y > 150 && y < 520)
                r = (x * 7 + y * 3) % 256, g = (x * 3 + y * 5) % 256, b = (x + 2 * y) % 256;
            else if (x > 380 && x < 960 && y > 120 && (y % 60) > 20 && (y % 60) < 44 && (x % 22) < 15)
                r = 30, g = 40, b = 150;
            else if (y > 570 && y < 575)
                r = 200, g = 30, b = 30;
            row[3 * x] = static_cast<BYTE>(b);
            row[3 * x + 1] = static_cast<BYTE>(g);
            row[3 * x + 2] = static_cast<BYTE>(r);
        }
    }
    return img;
}

// The first card front of the shared material that reads as 24 bits, else the drawn card.
inline const CImage& card() {
    static const CImage img =
        bench_images::sharedCard().GetBitCount() == 24 ? bench_images::sharedCard() : drawnCard();
    return img;
}

} // namespace colour_bench
