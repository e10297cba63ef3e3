// Rotation of a turned rectangle of a source image into a target image: the target's centre samples a
// given source point and its rows run along a given angle; bilinear in 16.16 fixed point, two integer
// additions per pixel.
#include "QuindleFilters.h"

#include "EntryGuard.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

constexpr BYTE kUncovered = 250;

// Pixel x of a row that starts one step before its first pixel at (sx, sy) samples position
// (sx + (x + 1) dx, sy + (x + 1) dy): each coordinate is monotone along the row, so the pixels whose four
// source pixels lie inside the sampled part of the source (columns 0 .. w - 1, rows 1 .. h - 2; the
// source's first row is never sampled) form one run [first, last], found by bisection.
struct Run {
    int first, last; // empty when first > last
};

// [first, last] of x in [0, n) where lo <= ((start + (x + 1) step) >> 16) <= hi.
Run coveredRun(int64_t start, int64_t step, int64_t lo, int64_t hi, int n) {
    auto inside = [&](int x) {
        const int64_t i = (start + (x + 1) * step) >> 16;
        return i >= lo && i <= hi;
    };
    auto below = [&](int x) { return ((start + (x + 1) * step) >> 16) < lo; };
    auto above = [&](int x) { return ((start + (x + 1) * step) >> 16) > hi; };
    if (step == 0)
        return inside(0) ? Run{0, n - 1} : Run{1, 0};
    // With a positive step the position first lies below lo, then inside, then above hi; with a negative
    // step the other way round. Bisect the two turning points.
    auto firstWhere = [n](auto&& pred) { // first x with pred(x), pred false then true; n when none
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
    if (step > 0) {
        const int first = firstWhere([&](int x) { return !below(x); });
        const int end = firstWhere([&](int x) { return above(x); });
        return Run{first, end - 1};
    }
    const int first = firstWhere([&](int x) { return !above(x); });
    const int end = firstWhere([&](int x) { return below(x); });
    return Run{first, end - 1};
}

// One target row over its covered run; the rest of the row is 250. Positions are 16.16 fixed point held
// in 64 bits, so a source point however far off cannot overflow; within the source they are the values
// a 32-bit position would hold.
template <int Bpp>
void rotateRow(const RowTable<const BYTE>& src, int srcW, int srcH, BYTE* __restrict out, int outW,
               int64_t sx, int64_t sy, int64_t dx, int64_t dy) {
    const Run byX = coveredRun(sx, dx, 0, srcW - 2, outW);
    const Run byY = coveredRun(sy, dy, 1, srcH - 2, outW);
    const int first = std::max(byX.first, byY.first), last = std::min(byX.last, byY.last);
    if (first > last) {
        std::memset(out, kUncovered, static_cast<size_t>(Bpp) * outW);
        return;
    }
    std::memset(out, kUncovered, static_cast<size_t>(Bpp) * first);
    std::memset(out + Bpp * (last + 1), kUncovered, static_cast<size_t>(Bpp) * (outW - 1 - last));
    sx += (first + 1) * dx;
    sy += (first + 1) * dy;
    for (int x = first; x <= last; ++x, sx += dx, sy += dy) {
        const int ix = static_cast<int>(sx >> 16), iy = static_cast<int>(sy >> 16);
        const int fx = static_cast<int>(sx & 0xFFFF), fy = static_cast<int>(sy & 0xFFFF);
        const int gx = (65536 - fx) >> 1, gy = (65536 - fy) >> 1;
        const int hx = fx >> 1, hy = fy >> 1;
        // Halved factors keep every product within 31 bits.
        const int w00 = (gx * gy) >> 14, w10 = (hx * gy) >> 14, w01 = (gx * hy) >> 14, w11 = (hx * hy) >> 14;
        const BYTE* p0 = src[iy] + Bpp * ix;
        const BYTE* p1 = src[iy + 1] + Bpp * ix;
        BYTE* o = out + Bpp * x;
        for (int c = 0; c < Bpp; ++c)
            o[c] = static_cast<BYTE>(
                (w00 * p0[c] + w10 * p0[Bpp + c] + w01 * p1[c] + w11 * p1[Bpp + c] + 32768) >> 16);
    }
}

// (int)(v * 65536 + 0.5) of a position, kept far inside the 64-bit range.
int64_t toFixed(double v) {
    const double f = v * 65536.0 + 0.5;
    if (!(f > -4.0e15))
        return static_cast<int64_t>(-4.0e15);
    if (!(f < 4.0e15))
        return static_cast<int64_t>(4.0e15);
    return static_cast<int64_t>(f);
}

} // namespace

void RotateImage2Image(CImage& src, float srcX, float srcY, CImage& dst, float angleDeg) {
    QUINDLE_GUARDED_ENTRY_VOID("RotateImage2Image", [&] {
        const int bits = src.GetBitCount();
        if (bits != dst.GetBitCount() || (bits != 8 && bits != 24))
            return;
        const int outW = dst.GetWidth(), outH = dst.GetHeight();
        if (outH < 1 || outW < 1 || !dst.GetBits())
            return;
        const int srcW = src.GetWidth(), srcH = src.GetHeight();
        const RowTable<const BYTE> in(src);
        const RowTable<BYTE> out(dst);

        const float a = angleDeg * 0.017453292f;
        // An angle that is not a number (or infinite) names no direction: no source pixel is sampled.
        if (!std::isfinite(a)) {
            for (int y = 0; y < outH; ++y)
                std::memset(out[y], kUncovered, static_cast<size_t>(bits / 8) * outW);
            return;
        }
        const float s = std::sin(a), c = std::cos(a);
        const int64_t dx = static_cast<int64_t>(c * 65536.0f), dy = static_cast<int64_t>(s * 65536.0f);
        const double halfW1 = outW * 0.5 + 1.0, halfH = outH * 0.5;
        for (int y = 0; y < outH; ++y) {
            // One step before the row's first pixel.
            const int64_t sx = toFixed(srcX - halfW1 * c - (y - halfH) * s);
            const int64_t sy = toFixed((y - halfH) * c + srcY - halfW1 * s);
            if (bits == 8)
                rotateRow<1>(in, srcW, srcH, out[y], outW, sx, sy, dx, dy);
            else
                rotateRow<3>(in, srcW, srcH, out[y], outW, sx, sy, dx, dy);
        }
    });
}
