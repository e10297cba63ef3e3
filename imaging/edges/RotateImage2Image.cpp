// Rotation of a turned rectangle of a source image into a target image: the target's centre samples a
// given source point and its rows run along a given angle; bilinear in 16.16 fixed point, two integer
// additions per pixel.
#include "QuindleFilters.h"

#include "EntryGuard.h"
#include "ImageAccess.h"
#include "RotateRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

constexpr BYTE kUncovered = 250;

// Pixel x of a row that starts one step before its first pixel at (sx, sy) samples position
// (sx + (x + 1) dx, sy + (x + 1) dy): the pixels whose four source pixels lie inside the sampled part of
// the source (columns 0 .. w - 1, rows 1 .. h - 2; the source's first row is never sampled) form one run.
using quindle::simd::Run;

// One target row over its covered run; the rest of the row is 250. Positions are 16.16 fixed point held
// in 64 bits, so a source point however far off cannot overflow; within the source they are the values
// a 32-bit position would hold.
template <int Bpp>
void rotateRow(const RowTable<const BYTE>& src, int srcW, int srcH, BYTE* __restrict out, int outW,
               int64_t sx, int64_t sy, int64_t dx, int64_t dy) {
    const Run run = quindle::simd::intersect(quindle::simd::linearRun(sx + dx, dx, 16, 0, srcW - 2, outW),
                                             quindle::simd::linearRun(sy + dy, dy, 16, 1, srcH - 2, outW));
    const int first = run.first, last = run.last;
    if (first > last) {
        std::memset(out, kUncovered, static_cast<size_t>(Bpp) * outW);
        return;
    }
    std::memset(out, kUncovered, static_cast<size_t>(Bpp) * first);
    std::memset(out + Bpp * (last + 1), kUncovered, static_cast<size_t>(Bpp) * (outW - 1 - last));
    sx += (first + 1) * dx;
    sy += (first + 1) * dy;
    int x = first;
    // Inside the source the positions are below 2^31 when the source is below 32768 pixels a side.
    if (srcW < 32768 && srcH < 32768) {
        const quindle::simd::RotateSource rs{src[srcH - 1], -src.step(), srcH, Bpp, srcW};
        const int done = quindle::simd::rotate16Run(rs, static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                                                    static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                                                    out + Bpp * first, last - first + 1);
        x += done;
        sx += done * dx;
        sy += done * dy;
    }
    for (; x <= last; ++x, sx += dx, sy += dy) {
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
