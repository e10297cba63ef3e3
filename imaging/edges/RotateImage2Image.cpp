// Rotation of a turned rectangle of a source image into a target image: the target's centre samples a
// given source point and its rows run along a given angle; bilinear in 16.16 fixed point, two integer
// additions per pixel.
#include "QuindleFilters.h"

#include "EntryGuard.h"
#include "ImageAccess.h"

#include <cmath>
#include <cstdint>

using quindle::imaging::RowTable;

namespace {

constexpr BYTE kUncovered = 250;

// One target row. Positions are 16.16 fixed point held in 64 bits, so a source point however far off
// cannot overflow; within the source they are the same values a 32-bit position would hold.
template <int Bpp>
void rotateRow(const RowTable<const BYTE>& src, int srcW, int srcH, BYTE* __restrict out, int outW,
               int64_t sx, int64_t sy, int64_t dx, int64_t dy) {
    for (int x = 0; x < outW; ++x) {
        sx += dx;
        sy += dy;
        const int64_t ix = sx >> 16, iy = sy >> 16;
        BYTE* o = out + Bpp * x;
        // The source's first row is never sampled, nor the last row and column (they have no second
        // neighbour).
        if (ix < 0 || ix > srcW - 2 || iy < 1 || iy > srcH - 2) {
            for (int c = 0; c < Bpp; ++c)
                o[c] = kUncovered;
            continue;
        }
        const int fx = static_cast<int>(sx & 0xFFFF), fy = static_cast<int>(sy & 0xFFFF);
        const int gx = (65536 - fx) >> 1, gy = (65536 - fy) >> 1;
        const int hx = fx >> 1, hy = fy >> 1;
        // Halved factors keep every product within 31 bits.
        const int w00 = (gx * gy) >> 14, w10 = (hx * gy) >> 14, w01 = (gx * hy) >> 14, w11 = (hx * hy) >> 14;
        const BYTE* p0 = src[static_cast<int>(iy)] + Bpp * ix;
        const BYTE* p1 = src[static_cast<int>(iy) + 1] + Bpp * ix;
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
