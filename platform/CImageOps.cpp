// In-place operations of the image class: 3 x 3 mean smoothing, grey-level caps, inversion of a
// rectangle and cropping to a rectangle that may reach outside the image.
#include "CImage.h"

#include "ImageAccess.h"
#include "MeanRows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::clipInclusive;
using quindle::imaging::copyPixel;
using quindle::imaging::fillSpan;
using quindle::imaging::getPacked;
using quindle::imaging::isPacked;
using quindle::imaging::Pixel;
using quindle::imaging::pixelFromFill;
using quindle::imaging::setPacked;
using ConstRows = quindle::imaging::RowTable<const BYTE>;
using Rows = quindle::imaging::RowTable<BYTE>;

namespace {

// 3 x 3 mean of the pixels in columns [x0, x1] and rows [y0, y1] of an image with ch bytes per pixel,
// in place. Neighbours outside the image repeat the edge pixel; neighbours outside the rectangle but
// inside the image are read as they are. Each result is (sum + 4) / 9, the rounded mean.
//
// Works top to bottom with two saved rows (the original of the row above, already overwritten, and of
// the row being written) and one vertical-sum row, so no whole-image copy is made. The sums and the
// means of the columns off the image edges go through the SIMD row passes.
void smoothRegion(const Rows& img, int ch, int x0, int y0, int x1, int y1) {
    const int xa = x0 > 0 ? x0 - 1 : 0;
    const int xb = x1 < img.width() - 1 ? x1 + 1 : img.width() - 1;
    const size_t n = static_cast<size_t>(xb - xa + 1) * ch;
    std::vector<BYTE> saved(2 * n);
    std::vector<uint16_t> vsum(n);
    BYTE* prev = saved.data();
    BYTE* cur = saved.data() + n;
    const size_t off = static_cast<size_t>(xa) * ch;
    // Columns whose both neighbours lie inside the image.
    const int inner0 = std::max(x0, 1), inner1 = std::min(x1, img.width() - 2);

    for (int y = y0; y <= y1; ++y) {
        BYTE* out = img[y] + off;
        std::memcpy(cur, out, n);
        const BYTE* up;
        if (y == 0)
            up = cur;
        else if (y - 1 >= y0)
            up = prev;
        else
            up = img[y - 1] + off;
        const BYTE* down = y + 1 < img.height() ? img[y + 1] + off : cur;
        quindle::simd::verticalSums3(up, cur, down, vsum.data(), n);

        const uint16_t* v = vsum.data();
        auto edgePixel = [&](int x) {
            const int i = (x - xa) * ch;
            const int il = x > 0 ? i - ch : i;
            const int ir = x < img.width() - 1 ? i + ch : i;
            for (int c = 0; c < ch; ++c)
                out[i + c] = static_cast<BYTE>((v[il + c] + v[i + c] + v[ir + c] + 4) / 9);
        };
        if (x0 == 0)
            edgePixel(0);
        if (inner0 <= inner1) {
            const size_t i = static_cast<size_t>(inner0 - xa) * ch;
            quindle::simd::rowMeans3(v + i, ch, out + i, static_cast<size_t>(inner1 - inner0 + 1) * ch);
        }
        if (x1 == img.width() - 1 && x1 != 0)
            edgePixel(x1);
        BYTE* t = prev;
        prev = cur;
        cur = t;
    }
}

// Maps every pixel of an 8-bit image through a 256-entry table.
void mapBytes(const Rows& img, const BYTE (&table)[256]) {
    for (int y = 0; y < img.height(); ++y) {
        BYTE* p = img[y];
        for (int x = 0; x < img.width(); ++x)
            p[x] = table[p[x]];
    }
}

int clampByte(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace

bool CImage::Smooth() {
    RECT all{0, 0, m_width - 1, m_height - 1};
    return Smooth(all);
}

// Only pixels inside the inclusive rectangle (clipped to the image) change; false when the rectangle
// misses the image.
bool CImage::Smooth(const RECT& rect) {
    if (!m_bits || (m_bitCount != 8 && m_bitCount != 24))
        return false;
    int x0, y0, x1, y1;
    if (!clipInclusive(rect, m_width, m_height, x0, y0, x1, y1))
        return false;
    smoothRegion(Rows(*this), m_bitCount / 8, x0, y0, x1, y1);
    return true;
}

// 8-bit only: values above maximum become maximum (clamped to 0..255); the palette is not touched,
// so the entries above the cap are free for overlay colours.
bool CImage::CropImageGrayLevels(int maximum) {
    if (!m_bits || m_bitCount != 8)
        return false;
    const int cap = clampByte(maximum);
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(i > cap ? cap : i);
    mapBytes(Rows(*this), table);
    return true;
}

bool CImage::CropImageTopGrayLevels(int level, int /*unused*/) {
    return CropImageGrayLevels(level);
}

// 8-bit only: values below minimum become minimum (clamped to 0..255).
bool CImage::CropImageBotGrayLevels(int minimum) {
    if (!m_bits || m_bitCount != 8)
        return false;
    const int floorValue = clampByte(minimum);
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(i < floorValue ? floorValue : i);
    mapBytes(Rows(*this), table);
    return true;
}

// Operation 7 complements every pixel inside the inclusive rectangle, clipped to the image: v becomes
// 255 - v per byte on 8- and 24-bit images, 65535 - v on 16-bit, the other index on 1-bit and 15 - v
// on 4-bit images. False for any other operation, for 32-bit images and when the rectangle misses the
// image. value is not used by operation 7.
bool CImage::UnaryOperation(int operation, const RECT& rect, float /*value*/) {
    if (operation != 7 || !m_bits || m_bitCount == 32)
        return false;
    int x0, y0, x1, y1;
    if (!clipInclusive(rect, m_width, m_height, x0, y0, x1, y1))
        return false;
    const Rows rows(*this);
    const int bits = m_bitCount;
    for (int y = y0; y <= y1; ++y) {
        BYTE* p = rows[y];
        if (isPacked(bits)) {
            const int last = bits == 1 ? 1 : 15;
            for (int x = x0; x <= x1; ++x)
                setPacked(p, x, bits, last - getPacked(p, x, bits));
        } else {
            const int bpp = bits / 8;
            BYTE* q = p + static_cast<size_t>(x0) * bpp;
            BYTE* end = p + static_cast<size_t>(x1 + 1) * bpp;
            for (; q < end; ++q)
                *q = static_cast<BYTE>(~*q);
        }
    }
    return true;
}

// Cuts the inclusive rectangle into target (or into this image when target is null or this image).
// Pixels of the rectangle outside the image take fill: every byte of the pixel takes fill's low byte on
// 8-, 16-, 24- and 32-bit images, a 1-bit pixel takes fill's lowest bit and a 4-bit pixel its low four
// bits. Depth, palette and resolution are carried over. False on an empty image or a rectangle with
// right < left or bottom < top; this image is left unchanged when it is not the target.
bool CImage::Crop(const RECT& rect, int fill, CImage* target) {
    if (!m_bits || rect.right < rect.left || rect.bottom < rect.top)
        return false;
    const int64_t w = int64_t(rect.right) - rect.left + 1;
    const int64_t h = int64_t(rect.bottom) - rect.top + 1;
    if (w > INT_MAX || h > INT_MAX)
        return false;
    CImage out(static_cast<int>(w), static_cast<int>(h), m_bitCount);
    carryPaletteAndResolution(*this, out);

    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    const int bits = m_bitCount;
    const Pixel fillPixel = pixelFromFill(bits, static_cast<BYTE>(fill & 0xFF));
    // Overlap of the rectangle with the image, in image coordinates.
    const int ox0 = rect.left > 0 ? static_cast<int>(rect.left) : 0;
    const int oy0 = rect.top > 0 ? static_cast<int>(rect.top) : 0;
    const int ox1 = rect.right < m_width - 1 ? static_cast<int>(rect.right) : m_width - 1;
    const int oy1 = rect.bottom < m_height - 1 ? static_cast<int>(rect.bottom) : m_height - 1;
    const bool overlap = ox0 <= ox1 && oy0 <= oy1;
    const int dx0 = overlap ? static_cast<int>(ox0 - rect.left) : dst.width();
    const int dx1 = overlap ? static_cast<int>(ox1 - rect.left) : dst.width() - 1;

    for (int y = 0; y < dst.height(); ++y) {
        BYTE* d = dst[y];
        const int64_t sy = rect.top + y;
        if (!overlap || sy < oy0 || sy > oy1) {
            fillSpan(d, 0, dst.width(), bits, fillPixel);
            continue;
        }
        fillSpan(d, 0, dx0, bits, fillPixel);
        fillSpan(d, dx1 + 1, dst.width(), bits, fillPixel);
        const BYTE* s = src[static_cast<int>(sy)];
        if (isPacked(bits)) {
            for (int x = ox0; x <= ox1; ++x)
                copyPixel(s, x, d, x - static_cast<int>(rect.left), bits);
        } else {
            const int bpp = bits / 8;
            std::memcpy(d + static_cast<size_t>(dx0) * bpp, s + static_cast<size_t>(ox0) * bpp,
                        static_cast<size_t>(ox1 - ox0 + 1) * bpp);
        }
    }
    if (target && target != this)
        *target = std::move(out);
    else
        adoptPixels(std::move(out));
    return true;
}
