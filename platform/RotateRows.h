// Runs of bilinear samples of the two rotations in SIMD, dispatched at run time: positions stepped along
// the row in 32-bit lanes, the two horizontal neighbours of a sample fetched by one gather per source
// row. Each function fills the leading pixels of a run whose samples all lie inside the source (the
// caller's guarantee, below) and returns how many it filled (a multiple of the vector width, 0 on the
// portable fallback); the caller's pixel loop takes the rest. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// The pixels x of a row, 0 <= x < n, whose fixed-point coordinate start + x step (shift fraction bits)
// has its whole part, rounded down, in [lo, hi]: the coordinate is monotone along the row, so they form
// one run [first, last] (empty when first > last), found by bisection.
struct Run {
    int first, last;
};

inline Run linearRun(int64_t start, int64_t step, int shift, int64_t lo, int64_t hi, int n) {
    auto whole = [&](int x) { return (start + x * step) >> shift; };
    if (step == 0)
        return whole(0) >= lo && whole(0) <= hi ? Run{0, n - 1} : Run{1, 0};
    // The first x with pred(x) where pred is false then true; n when none.
    auto firstWhere = [n](auto&& pred) {
        int a = 0, b = n;
        while (a < b) {
            const int m = a + (b - a) / 2;
            if (pred(m))
                b = m;
            else
                a = m + 1;
        }
        return a;
    };
    auto below = [&](int x) { return whole(x) < lo; };
    auto above = [&](int x) { return whole(x) > hi; };
    // With a positive step the coordinate first lies below lo, then inside, then above hi; with a
    // negative step the other way round.
    if (step > 0)
        return Run{firstWhere([&](int x) { return !below(x); }), firstWhere(above) - 1};
    return Run{firstWhere([&](int x) { return !above(x); }), firstWhere(below) - 1};
}

// The common part of two runs.
inline Run intersect(Run a, Run b) {
    return Run{a.first > b.first ? a.first : b.first, a.last < b.last ? a.last : b.last};
}

// The source: bottom is its lowest stored row (the last row of the picture) and span the bytes of a row;
// picture row y lies at bottom + (height - 1 - y) span. bpp is 1 or 3; width in pixels (0 when unknown,
// which keeps the runs from reading past a sample's four bytes).
struct RotateSource {
    const uint8_t* bottom;
    ptrdiff_t span;
    int height;
    int bpp;
    int width = 0;
};

// RotateImage2Image's samples: pixel k of the run at 16.16 position (sx + k dx, sy + k dy), whose pixel
// (sx >> 16, sy >> 16) has row at least 1 and column and row at most width - 2 and height - 2 for every
// k < count, all positions below 2^31.
int rotate16Run(const RotateSource& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint8_t* out,
                int count);

// CImage::Rotate's samples: pixel k at the 20-bit fraction position (bx 2^20 + fx + k ax, by 2^20 + fy +
// k ay) plus half a weight step, fx and fy in [0, 2^20); every sample's pixel and its right and lower
// neighbours inside the image without clamping, the pixel's row at least 1, |ax|, |ay| below 2^27.
int rotate20Run(const RotateSource& src, int32_t bx, int32_t fx, int32_t by, int32_t fy, int32_t ax,
                int32_t ay, uint8_t* out, int count);

} // namespace quindle::simd
