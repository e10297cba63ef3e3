// Small 24-bit images drawn in code for the colour tests: plain fills, rectangles and a chart of colours.
#pragma once

#include "CImage.h"
#include "imaging/ImageFixtures.h"

#include <array>
#include <cstdlib>

namespace colour_fixtures {

struct Rgb {
    int r, g, b;
};

inline void setRgb(CImage& img, int x, int y, Rgb c) {
    BYTE* p = img.GetPtrXY(x, y);
    p[0] = static_cast<BYTE>(c.b), p[1] = static_cast<BYTE>(c.g), p[2] = static_cast<BYTE>(c.r);
}

inline Rgb rgbAt(const CImage& img, int x, int y) {
    const BYTE* p = img.GetPtrXY(x, y);
    return {p[2], p[1], p[0]};
}

// The inclusive rectangle (x0, y0) .. (x1, y1) takes colour c.
inline void fillRgb(CImage& img, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            setRgb(img, x, y, c);
}

inline CImage plain(int w, int h, Rgb c) {
    CImage img(w, h, 24);
    fillRgb(img, 0, 0, w - 1, h - 1, c);
    return img;
}

// One pixel per colour of the grid of channel values from, from + step, ... (and 255), in rows of 64.
inline CImage chart(int step, int from = 0) {
    std::array<int, 64> levels{};
    int n = 0;
    for (int v = from; v < 255; v += step)
        levels[static_cast<size_t>(n++)] = v;
    levels[static_cast<size_t>(n++)] = 255;
    const int count = n * n * n;
    CImage img(64, (count + 63) / 64, 24);
    for (int i = 0; i < count; ++i)
        setRgb(img, i % 64, i / 64,
               {levels[static_cast<size_t>(i / (n * n))], levels[static_cast<size_t>(i / n % n)],
                levels[static_cast<size_t>(i % n)]});
    return img;
}

// The largest difference of one channel between two images of one size.
inline int maxChannelDifference(const CImage& a, const CImage& b) {
    int worst = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.GetPtrXY(x, y)[c] - b.GetPtrXY(x, y)[c]));
    return worst;
}

} // namespace colour_fixtures
