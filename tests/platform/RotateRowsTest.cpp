// The rotations in SIMD runs against the pixel loops they replaced, kept here as slow references:
// RotateImage2Image and CImage::Rotate on grey and colour images of awkward sizes, at angles and scales
// that put the image edges, the fill and the interior runs in every place, and on the shared card.
#include "CImage.h"
#include "QuindleFilters.h"

#include "ImageAccess.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using equality::sameImage;
using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::copyPixel;
using quindle::imaging::isPacked;
using quindle::imaging::Pixel;
using quindle::imaging::pixelFromFill;
using quindle::imaging::RowTable;
using quindle::imaging::setPacked;
using ConstRows = RowTable<const BYTE>;
using Rows = RowTable<BYTE>;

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
void referenceRotateRow(const RowTable<const BYTE>& src, int srcW, int srcH, BYTE* __restrict out, int outW,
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
int64_t referenceToFixed16(double v) {
    const double f = v * 65536.0 + 0.5;
    if (!(f > -4.0e15))
        return static_cast<int64_t>(-4.0e15);
    if (!(f < 4.0e15))
        return static_cast<int64_t>(4.0e15);
    return static_cast<int64_t>(f);
}

void referenceRotateImage2Image(CImage& src, float srcX, float srcY, CImage& dst, float angleDeg) {
    const int bits = src.GetBitCount();
    if (bits != dst.GetBitCount() || (bits != 8 && bits != 24))
        return;
    const int outW = dst.GetWidth(), outH = dst.GetHeight();
    const int srcW = src.GetWidth(), srcH = src.GetHeight();
    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> out(dst);
    const float a = angleDeg * 0.017453292f;
    const float s = std::sin(a), c = std::cos(a);
    const int64_t dx = static_cast<int64_t>(c * 65536.0f), dy = static_cast<int64_t>(s * 65536.0f);
    const double halfW1 = outW * 0.5 + 1.0, halfH = outH * 0.5;
    for (int y = 0; y < outH; ++y) {
        const int64_t sx = referenceToFixed16(srcX - halfW1 * c - (y - halfH) * s);
        const int64_t sy = referenceToFixed16((y - halfH) * c + srcY - halfW1 * s);
        if (bits == 8)
            referenceRotateRow<1>(in, srcW, srcH, out[y], outW, sx, sy, dx, dy);
        else
            referenceRotateRow<3>(in, srcW, srcH, out[y], outW, sx, sy, dx, dy);
    }
}

constexpr int kFrac = 20;
constexpr int64_t kOne = int64_t(1) << kFrac;
constexpr int64_t kHalf = kOne >> 1;
constexpr int64_t kWeightHalf = int64_t(1) << (kFrac - 9);

int64_t referenceToFixed20(double v) {
    return static_cast<int64_t>(std::llround(v * static_cast<double>(kOne)));
}

void writePixel(BYTE* row, int x, int bits, const Pixel& p) {
    if (isPacked(bits))
        setPacked(row, x, bits, p.value);
    else
        std::memcpy(row + static_cast<size_t>(x) * (bits / 8), p.bytes, static_cast<size_t>(bits / 8));
}

// Maps destination pixel (x, y) to source position (sx, sy) = (sx0 + x * ax + y * bx, sy0 + x * ay +
// y * by) and samples there. A destination pixel is covered when the source position rounds to a pixel
// of the image; uncovered pixels take the fill. Bilinear sampling clamps its neighbours to the image,
// so a position rounding to an edge pixel never mixes in the fill.
struct Affine {
    double sx0, ax, bx;
    double sy0, ay, by;
};

template <int CH>
void referenceWarpBilinear(const ConstRows& src, const Rows& dst, const Affine& m, const Pixel& fill) {
    const int64_t ax = referenceToFixed20(m.ax), ay = referenceToFixed20(m.ay);
    const int wMax = src.width() - 1, hMax = src.height() - 1;
    for (int y = 0; y < dst.height(); ++y) {
        BYTE* out = dst[y];
        int64_t sx = referenceToFixed20(m.sx0 + y * m.bx);
        int64_t sy = referenceToFixed20(m.sy0 + y * m.by);
        for (int x = 0; x < dst.width(); ++x, sx += ax, sy += ay, out += CH) {
            const int64_t nx = (sx + kHalf) >> kFrac, ny = (sy + kHalf) >> kFrac;
            if (static_cast<uint64_t>(nx) > static_cast<uint64_t>(wMax) ||
                static_cast<uint64_t>(ny) > static_cast<uint64_t>(hMax)) {
                for (int c = 0; c < CH; ++c)
                    out[c] = fill.bytes[c];
                continue;
            }
            // Weights are rounded to the nearest 1/256, so a position a hair below a whole pixel (the
            // accumulated step error) samples that pixel alone.
            const int64_t rx = sx + kWeightHalf, ry = sy + kWeightHalf;
            const int ix = static_cast<int>(rx >> kFrac), iy = static_cast<int>(ry >> kFrac);
            const int fx = static_cast<int>((rx >> (kFrac - 8)) & 255);
            const int fy = static_cast<int>((ry >> (kFrac - 8)) & 255);
            const int x0 = ix < 0 ? 0 : ix, x1 = ix + 1 > wMax ? wMax : ix + 1;
            const int y0 = iy < 0 ? 0 : iy, y1 = iy + 1 > hMax ? hMax : iy + 1;
            const BYTE* r0 = src[y0];
            const BYTE* r1 = src[y1];
            const BYTE* p00 = r0 + x0 * CH;
            const BYTE* p01 = r0 + x1 * CH;
            const BYTE* p10 = r1 + x0 * CH;
            const BYTE* p11 = r1 + x1 * CH;
            const auto mix = [&](int c) {
                const int top = (p00[c] << 8) + (p01[c] - p00[c]) * fx;
                const int bottom = (p10[c] << 8) + (p11[c] - p10[c]) * fx;
                out[c] = static_cast<BYTE>(((top << 8) + (bottom - top) * fy + 32768) >> 16);
            };
            mix(0);
            if constexpr (CH == 3) {
                mix(1);
                mix(2);
            }
        }
    }
}

void referenceWarpNearest(const ConstRows& src, const Rows& dst, const Affine& m, const Pixel& fill) {
    const int64_t ax = referenceToFixed20(m.ax), ay = referenceToFixed20(m.ay);
    const int bits = src.bits();
    for (int y = 0; y < dst.height(); ++y) {
        BYTE* out = dst[y];
        int64_t sx = referenceToFixed20(m.sx0 + y * m.bx);
        int64_t sy = referenceToFixed20(m.sy0 + y * m.by);
        for (int x = 0; x < dst.width(); ++x, sx += ax, sy += ay) {
            const int64_t nx = (sx + kHalf) >> kFrac, ny = (sy + kHalf) >> kFrac;
            if (nx < 0 || ny < 0 || nx >= src.width() || ny >= src.height())
                writePixel(out, x, bits, fill);
            else
                copyPixel(src[static_cast<int>(ny)], static_cast<int>(nx), out, x, bits);
        }
    }
}

// CImage::Rotate as it was (fill, scale and a finite angle given).
void referenceRotate(CImage& img, float degrees, BYTE fill, float scale) {
    double c, s;
    const double r = std::fmod(static_cast<double>(degrees), 360.0);
    const double q = r < 0 ? r + 360.0 : r;
    if (q == 0.0) {
        c = 1, s = 0;
    } else if (q == 90.0) {
        c = 0, s = 1;
    } else if (q == 180.0) {
        c = -1, s = 0;
    } else if (q == 270.0) {
        c = 0, s = -1;
    } else {
        const double a = q * (3.14159265358979323846 / 180.0);
        c = std::cos(a);
        s = std::sin(a);
    }
    const double inv = 1.0 / scale;
    const double cx = (img.GetWidth() - 1) / 2.0, cy = (img.GetHeight() - 1) / 2.0;
    Affine m;
    m.ax = c * inv;
    m.bx = -s * inv;
    m.sx0 = cx - (c * cx - s * cy) * inv;
    m.ay = s * inv;
    m.by = c * inv;
    m.sy0 = cy - (s * cx + c * cy) * inv;
    CImage out(img.GetWidth(), img.GetHeight(), img.GetBitCount());
    carryPaletteAndResolution(img, out);
    const ConstRows src(static_cast<const CImage&>(img));
    if (img.GetBitCount() == 8)
        referenceWarpBilinear<1>(src, Rows(out), m, pixelFromFill(8, fill));
    else if (img.GetBitCount() == 24)
        referenceWarpBilinear<3>(src, Rows(out), m, pixelFromFill(24, fill));
    else
        referenceWarpNearest(src, Rows(out), m, pixelFromFill(img.GetBitCount(), fill));
    img = std::move(out);
}

struct Turn {
    float degrees, scale;
};
constexpr Turn kTurns[] = {{2.0f, 1.0f},  {-3.5f, 1.0f},  {30.0f, 1.0f},  {-125.0f, 1.0f},
                           {89.7f, 1.3f}, {181.0f, 0.7f}, {12.0f, 0.25f}, {-7.0f, 2.5f}};

TEST(RotateRowsTest, RotateImage2ImageEqualsThePixelLoop) {
    auto check = [](const CImage& src, int outW, int outH, float cx, float cy, float angle) {
        CImage a(src), b(src), da(outW, outH, src.GetBitCount()), db(outW, outH, src.GetBitCount());
        RotateImage2Image(a, cx, cy, da, angle);
        referenceRotateImage2Image(b, cx, cy, db, angle);
        return sameImage(da, db);
    };
    simd_targets::forEachSimdTarget([&] {
        for (const int bits : {8, 24})
            for (const equality::Size s : equality::awkwardSizes())
                for (const Turn& t : kTurns) {
                    const CImage src =
                        equality::randomImage(s.w, s.h, bits, static_cast<uint32_t>(s.w * 9 + s.h));
                    ASSERT_TRUE(check(src, s.w + 5, s.h + 3, s.w / 2.0f, s.h / 2.0f, t.degrees))
                        << s.w << "x" << s.h << "x" << bits << " at " << t.degrees;
                    ASSERT_TRUE(check(src, 40, 9, 1.0f, s.h - 1.5f, t.degrees))
                        << s.w << "x" << s.h << "x" << bits << " off centre at " << t.degrees;
                }
        for (const bool colour : {false, true}) {
            const CImage& card = equality::sharedCard(colour);
            if (!card.GetBits())
                continue;
            for (const Turn& t : kTurns)
                EXPECT_TRUE(check(card, card.GetWidth(), card.GetHeight(), card.GetWidth() / 2.0f,
                                  card.GetHeight() / 2.0f, t.degrees))
                    << "card at " << t.degrees;
        }
    });
}

TEST(RotateRowsTest, ImageRotateEqualsThePixelLoop) {
    auto check = [](const CImage& src, const Turn& t, BYTE fill) {
        CImage a(src), b(src);
        a.Rotate(t.degrees, fill, t.scale);
        referenceRotate(b, t.degrees, fill, t.scale);
        return sameImage(a, b);
    };
    simd_targets::forEachSimdTarget([&] {
        for (const int bits : {1, 4, 8, 24})
            for (const equality::Size s : equality::awkwardSizes())
                for (const Turn& t : kTurns) {
                    const CImage src = equality::randomImage(s.w, s.h, bits >= 8 ? bits : 8,
                                                             static_cast<uint32_t>(s.w + s.h));
                    CImage img(src);
                    if (bits < 8) {
                        // Packed depths from the same pixels' low bits.
                        CImage packed(s.w, s.h, bits);
                        for (int y = 0; y < s.h; ++y)
                            for (int x = 0; x < s.w; ++x)
                                setPacked(packed.GetPtrXY(0, y), x, bits, img.GetPtrXY(x, y)[0]);
                        img = packed;
                    }
                    ASSERT_TRUE(check(img, t, 77)) << s.w << "x" << s.h << "x" << bits << " at " << t.degrees;
                }
        for (const bool colour : {false, true}) {
            const CImage& card = equality::sharedCard(colour);
            if (!card.GetBits())
                continue;
            for (const Turn& t : kTurns)
                EXPECT_TRUE(check(card, t, 255)) << "card at " << t.degrees;
        }
    });
}

// Turns near the level, where the colour runs read whole blocks of neighbouring source pixels rather than
// pixel by pixel: whole and half pixel centres (weights of a single pixel, and the largest ones), blocks
// that cross a source row (also on the image's last rows), narrow sources whose reads end at the image's
// last bytes, and steep turns beside them; both rotations against their pixel loops on every target.
TEST(RotateRowsTest, NearlyLevelColourTurnsEqualThePixelLoop) {
    struct Case {
        int w, h;
        float cx, cy, degrees, scale;
    };
    const Case cases[] = {{64, 40, 32.0f, 20.0f, 0.0f, 1.0f},  {64, 40, 32.5f, 20.5f, 0.001f, 1.0f},
                          {61, 33, 30.0f, 16.0f, 0.3f, 1.0f},  {61, 33, 30.25f, 16.75f, -0.7f, 1.0f},
                          {97, 50, 48.0f, 25.0f, 2.0f, 1.0f},  {97, 50, 48.0f, 25.0f, -2.0f, 1.0f},
                          {130, 21, 65.0f, 10.5f, 5.0f, 1.0f}, {130, 21, 65.0f, 10.5f, 14.5f, 0.9f},
                          {2, 5, 1.0f, 2.5f, 1.0f, 1.0f},      {3, 7, 1.5f, 3.0f, -1.5f, 1.0f},
                          {4, 9, 2.0f, 4.0f, 0.5f, 1.0f},      {5, 6, 2.5f, 3.0f, 3.0f, 1.0f},
                          {33, 17, 16.0f, 8.0f, 60.0f, 1.0f},  {33, 17, 16.0f, 8.0f, 178.0f, 1.0f},
                          {300, 12, 150.0f, 6.0f, 1.7f, 1.0f}, {300, 12, 150.0f, 6.0f, -1.7f, 1.0f},
                          {257, 16, 128.0f, 8.0f, 3.5f, 1.0f}, {257, 16, 128.0f, 8.0f, 0.9f, 1.1f}};
    simd_targets::forEachSimdTarget([&] {
        for (const Case& k : cases) {
            const CImage src = equality::randomImage(k.w, k.h, 24, static_cast<uint32_t>(k.w * 31 + k.h));
            // An image of the source's size for the turn about a chosen point, and one wider than it
            // (whose rows run off both sides).
            for (const int extra : {0, 7}) {
                CImage a(src), b(src);
                CImage da(k.w + extra, k.h, 24), db(k.w + extra, k.h, 24);
                RotateImage2Image(a, k.cx, k.cy, da, k.degrees);
                referenceRotateImage2Image(b, k.cx, k.cy, db, k.degrees);
                ASSERT_TRUE(sameImage(da, db)) << k.w << "x" << k.h << " +" << extra << " at " << k.degrees;
            }
            CImage a(src), b(src);
            a.Rotate(k.degrees, 9, k.scale);
            referenceRotate(b, k.degrees, 9, k.scale);
            ASSERT_TRUE(sameImage(a, b)) << k.w << "x" << k.h << " turned " << k.degrees;
        }
    });
}

} // namespace
