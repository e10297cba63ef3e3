// Geometric turns of the image class: rotation about the centre by any angle (bilinear on 8- and
// 24-bit images, nearest pixel otherwise), exact quarter turns, and the vertical shear SkewY.
#include "CImage.h"

#include "ImageAccess.h"
#include "RotateRows.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::copyPixel;
using quindle::imaging::getPacked;
using quindle::imaging::isPacked;
using quindle::imaging::Pixel;
using quindle::imaging::pixelFromFill;
using quindle::imaging::setPacked;
using ConstRows = quindle::imaging::RowTable<const BYTE>;
using Rows = quindle::imaging::RowTable<BYTE>;

namespace {

// Source positions are carried in 64-bit fixed point with kFrac fraction bits; the bilinear weights
// use the top 8 of them. Over a 10,000-pixel row the accumulated step error stays below 0.01 pixel.
constexpr int kFrac = 20;
constexpr int64_t kOne = int64_t(1) << kFrac;
constexpr int64_t kHalf = kOne >> 1;
constexpr int64_t kWeightHalf = int64_t(1) << (kFrac - 9);

int64_t toFixed(double v) {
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
void warpBilinear(const ConstRows& src, const Rows& dst, const Affine& m, const Pixel& fill) {
    const int64_t ax = toFixed(m.ax), ay = toFixed(m.ay);
    const int wMax = src.width() - 1, hMax = src.height() - 1;
    auto pixel = [&](BYTE* out, int64_t sx, int64_t sy) {
        const int64_t nx = (sx + kHalf) >> kFrac, ny = (sy + kHalf) >> kFrac;
        if (static_cast<uint64_t>(nx) > static_cast<uint64_t>(wMax) ||
            static_cast<uint64_t>(ny) > static_cast<uint64_t>(hMax)) {
            for (int c = 0; c < CH; ++c)
                out[c] = fill.bytes[c];
            return;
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
    };
    // The SIMD runs take the pixels whose four source pixels lie inside without clamping, the first row
    // excluded; their steps stay far inside 32 bits.
    const bool lanes =
        std::llabs(ax) < (int64_t(1) << 27) && std::llabs(ay) < (int64_t(1) << 27) && hMax >= 2 && wMax >= 1;
    const quindle::simd::RotateSource rs{src[src.height() - 1], -src.step(), src.height(), CH, src.width()};
    for (int y = 0; y < dst.height(); ++y) {
        BYTE* out = dst[y];
        const int64_t sx = toFixed(m.sx0 + y * m.bx);
        const int64_t sy = toFixed(m.sy0 + y * m.by);
        quindle::simd::Run run{dst.width(), dst.width() - 1};
        if (lanes)
            run = quindle::simd::intersect(
                quindle::simd::linearRun(sx + kWeightHalf, ax, kFrac, 0, wMax - 1, dst.width()),
                quindle::simd::linearRun(sy + kWeightHalf, ay, kFrac, 1, hMax - 1, dst.width()));
        if (run.first > run.last)
            run = {dst.width(), dst.width() - 1};
        int x = 0;
        for (; x < run.first; ++x)
            pixel(out + x * CH, sx + x * ax, sy + x * ay);
        if (x <= run.last) {
            const int64_t rx = sx + x * ax + kWeightHalf, ry = sy + x * ay + kWeightHalf;
            x += quindle::simd::rotate20Run(
                rs, static_cast<int32_t>(rx >> kFrac), static_cast<int32_t>(rx & (kOne - 1)),
                static_cast<int32_t>(ry >> kFrac), static_cast<int32_t>(ry & (kOne - 1)),
                static_cast<int32_t>(ax), static_cast<int32_t>(ay), out + x * CH, run.last - x + 1);
        }
        for (; x < dst.width(); ++x)
            pixel(out + x * CH, sx + x * ax, sy + x * ay);
    }
}

void warpNearest(const ConstRows& src, const Rows& dst, const Affine& m, const Pixel& fill) {
    const int64_t ax = toFixed(m.ax), ay = toFixed(m.ay);
    const int bits = src.bits();
    for (int y = 0; y < dst.height(); ++y) {
        BYTE* out = dst[y];
        int64_t sx = toFixed(m.sx0 + y * m.bx);
        int64_t sy = toFixed(m.sy0 + y * m.by);
        for (int x = 0; x < dst.width(); ++x, sx += ax, sy += ay) {
            const int64_t nx = (sx + kHalf) >> kFrac, ny = (sy + kHalf) >> kFrac;
            if (nx < 0 || ny < 0 || nx >= src.width() || ny >= src.height())
                writePixel(out, x, bits, fill);
            else
                copyPixel(src[static_cast<int>(ny)], static_cast<int>(nx), out, x, bits);
        }
    }
}

// False when a source position could leave the fixed-point range (an absurd scale or shear); the
// positions are linear, so their extremes lie at the corners.
bool warp(const ConstRows& src, const Rows& dst, const Affine& m, const Pixel& fill) {
    constexpr double kLimit = double(int64_t(1) << 40);
    for (int corner = 0; corner < 4; ++corner) {
        const double x = (corner & 1) ? dst.width() : 0, y = (corner & 2) ? dst.height() : 0;
        if (!(std::fabs(m.sx0 + x * m.ax + y * m.bx) < kLimit) ||
            !(std::fabs(m.sy0 + x * m.ay + y * m.by) < kLimit))
            return false;
    }
    if (src.bits() == 8)
        warpBilinear<1>(src, dst, m, fill);
    else if (src.bits() == 24)
        warpBilinear<3>(src, dst, m, fill);
    else
        warpNearest(src, dst, m, fill);
    return true;
}

// Storage the last rotation on this thread gave up, kept for the next one: a turn of an image of the same
// size then writes into memory it has used before rather than into fresh pages.
CImage& spareStorage() {
    static thread_local CImage spare;
    return spare;
}

// out sized for a warp that writes every pixel: the spare storage where it fits, the row padding zeroed
// (as in a fresh image); packed depths, whose pixels share bytes, are zeroed whole.
void prepareWarpOutput(CImage& out, int width, int height, int bits) {
    out = std::move(spareStorage());
    if (isPacked(bits)) {
        out.Reallocate(width, height, bits);
        return;
    }
    quindle::imaging::reallocateForOverwrite(out, width, height, bits);
    const Rows rows(out);
    const size_t used = static_cast<size_t>(width) * static_cast<size_t>(bits / 8);
    const size_t span = static_cast<size_t>(out.GetSpan());
    for (int y = 0; y < height && used < span; ++y)
        std::memset(rows[y] + used, 0, span - used);
}

// This image takes out's pixels, palette and resolution and keeps its capture parameters (an operation in
// place changes the picture, not where it came from); its own storage becomes the spare.
void takeWarpOutput(CImage& img, CImage& out) {
    const ConfigParams config = img.GetImageConfigParams();
    CImage old = std::move(img);
    img = std::move(out);
    img.GetImageConfigParams() = config;
    spareStorage() = std::move(old);
}

// Cosine and sine of an angle in degrees, exact for multiples of 90 degrees.
void cosSinDeg(double degrees, double& c, double& s) {
    const double r = std::fmod(degrees, 360.0);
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
}

// Copies the source into dst turned by q clockwise quarter turns (q 1, 2 or 3). For each destination
// row the source is walked along one column (q 1, 3) or one row backwards (q 2).
template <int BPP> void turnBytes(const ConstRows& src, const Rows& dst, int q) {
    const std::ptrdiff_t step = src.step();
    for (int yd = 0; yd < dst.height(); ++yd) {
        BYTE* out = dst[yd];
        const BYTE* p;
        std::ptrdiff_t advance;
        if (q == 1) { // destination (xd, yd) <- source (yd, h - 1 - xd)
            p = src[src.height() - 1] + static_cast<std::ptrdiff_t>(yd) * BPP;
            advance = -step;
        } else if (q == 2) { // <- source (w - 1 - xd, h - 1 - yd)
            p = src[src.height() - 1 - yd] + static_cast<std::ptrdiff_t>(src.width() - 1) * BPP;
            advance = -BPP;
        } else { // <- source (w - 1 - yd, xd)
            p = src[0] + static_cast<std::ptrdiff_t>(src.width() - 1 - yd) * BPP;
            advance = step;
        }
        for (int xd = 0; xd < dst.width(); ++xd, out += BPP, p += advance)
            for (int c = 0; c < BPP; ++c)
                out[c] = p[c];
    }
}

void turnPacked(const ConstRows& src, const Rows& dst, int q) {
    const int bits = src.bits();
    for (int yd = 0; yd < dst.height(); ++yd) {
        BYTE* out = dst[yd];
        for (int xd = 0; xd < dst.width(); ++xd) {
            int sx, sy;
            if (q == 1)
                sx = yd, sy = src.height() - 1 - xd;
            else if (q == 2)
                sx = src.width() - 1 - xd, sy = src.height() - 1 - yd;
            else
                sx = src.width() - 1 - yd, sy = xd;
            setPacked(out, xd, bits, getPacked(src[sy], sx, bits));
        }
    }
}

} // namespace

bool CImage::Rotate(float degrees) {
    return Rotate(degrees, 255, 1.0f);
}

// Turns the content about the image centre ((width - 1) / 2, (height - 1) / 2) by degrees, positive
// counter-clockwise as seen on the page (y downward), and magnifies it by scale; the size is kept.
// Destination pixel d samples the source at centre + R(-degrees) (d - centre) / scale: bilinear on 8-
// and 24-bit images, nearest pixel on the other depths. Pixels that map outside the image take fill
// (each byte; the low bit on 1-bit and the low four bits on 4-bit images). Palette and resolution are
// kept. False on an empty image, a non-finite angle, or a scale that is not positive or so small that
// source positions leave the fixed-point range.
bool CImage::Rotate(float degrees, BYTE fill, float scale) {
    if (!m_bits || !std::isfinite(degrees) || !(scale > 0.0f) || !std::isfinite(scale))
        return false;
    if (degrees == 0.0f && scale == 1.0f)
        return true;
    double c, s;
    cosSinDeg(degrees, c, s);
    const double inv = 1.0 / scale;
    const double cx = (m_width - 1) / 2.0, cy = (m_height - 1) / 2.0;
    // Source = centre + (c * dx - s * dy, s * dx + c * dy) / scale, with (dx, dy) = d - centre.
    Affine m;
    m.ax = c * inv;
    m.bx = -s * inv;
    m.sx0 = cx - (c * cx - s * cy) * inv;
    m.ay = s * inv;
    m.by = c * inv;
    m.sy0 = cy - (s * cx + c * cy) * inv;

    CImage out;
    prepareWarpOutput(out, m_width, m_height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    if (!warp(ConstRows(static_cast<const CImage&>(*this)), Rows(out), m, pixelFromFill(m_bitCount, fill))) {
        spareStorage() = std::move(out);
        return false;
    }
    takeWarpOutput(*this, out);
    return true;
}

// quarterTurns clockwise quarter turns as seen on the page, any count (negative turns counter-
// clockwise); width and height swap on an odd count. Exact pixel moves on every depth; palette and
// resolution are kept.
bool CImage::Rotate90ClockWise(int quarterTurns) {
    if (!m_bits)
        return false;
    const int q = ((quarterTurns % 4) + 4) % 4;
    if (q == 0)
        return true;
    const bool swap = q != 2;
    CImage out(swap ? m_height : m_width, swap ? m_width : m_height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    if (swap) {
        out.SetXPelsPerMeter(m_yPelsPerMeter);
        out.SetYPelsPerMeter(m_xPelsPerMeter);
    }
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    switch (m_bitCount) {
    case 8:
        turnBytes<1>(src, dst, q);
        break;
    case 16:
        turnBytes<2>(src, dst, q);
        break;
    case 24:
        turnBytes<3>(src, dst, q);
        break;
    case 32:
        turnBytes<4>(src, dst, q);
        break;
    default:
        turnPacked(src, dst, q);
        break;
    }
    adoptPixels(std::move(out));
    return true;
}

// Vertical shear: the pixel at row y of column x moves to row y + shear * x; the size is kept.
// Linear between rows on 8- and 24-bit images, nearest row otherwise; uncovered pixels are white (255
// bytes, index 1 of a 1-bit image). False on an empty image or a non-finite or absurdly large shear.
bool CImage::SkewY(double shear) {
    if (!m_bits || !std::isfinite(shear))
        return false;
    if (shear == 0.0)
        return true;
    // Destination (x, y) samples source (x, y - shear * x).
    Affine m;
    m.sx0 = 0, m.ax = 1, m.bx = 0;
    m.sy0 = 0, m.ay = -shear, m.by = 1;
    CImage out;
    prepareWarpOutput(out, m_width, m_height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    if (!warp(ConstRows(static_cast<const CImage&>(*this)), Rows(out), m, pixelFromFill(m_bitCount, 255))) {
        spareStorage() = std::move(out);
        return false;
    }
    takeWarpOutput(*this, out);
    return true;
}
