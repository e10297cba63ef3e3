// Pixel access shared by the image class and the filters: one row view built from CImage::GetPtrXY
// (which alone knows that rows are stored bottom-up), the usable-image check, the inclusive-rectangle
// clip, packed 1- and 4-bit pixel access, fill and drawing values turned into pixel bytes, band and frame
// helpers. Not exported.
#pragma once

#include "CImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quindle::imaging {

// Bytes per pixel of the byte-aligned depths (8, 16, 24, 32); 0 for the packed 1- and 4-bit ones.
inline int bytesPerPixel(int bits) {
    return bits >= 8 ? bits / 8 : 0;
}
inline int bytesPerPixel(const CImage& img) {
    return bytesPerPixel(img.GetBitCount());
}

inline bool isPacked(int bits) {
    return bits == 1 || bits == 4;
}

// The width of a stored 8-bit row ((width + 3) rounded down to a multiple of 4), which is also the width
// of the gradient results.
inline int alignedWidth(int width) {
    return (width + 3) & ~3;
}

// The usable-image check of the operations: pixel memory, at least one row and one column and, unless
// bits is 0, that depth.
inline bool hasPixels(const CImage& img, int bits = 0) {
    return img.GetBits() != nullptr && img.GetWidth() > 0 && img.GetHeight() > 0 &&
           (bits == 0 || img.GetBitCount() == bits);
}

// True when the image has pixels and a row of one byte per pixel fits in its stored row, which is what
// the filters that treat every image as 8-bit need (1- and 4-bit rows are shorter than their width).
inline bool hasByteRows(const CImage& img) {
    return hasPixels(img) && img.GetBitCount() >= 8;
}

// The image a filter reads when its source may also be one of its outputs: src itself, or, when aliased,
// a copy of it kept in holder, so that reallocating or writing the output never changes what is read.
inline const CImage& readableSource(const CImage& src, CImage& holder, bool aliased) {
    if (!aliased)
        return src;
    holder = src;
    return holder;
}

// The rows of an image, top row first. T is the pixel element (BYTE, uint16_t, float, ...), const for a
// read-only image. Row y lies at top + y * step bytes, top and the (negative) step being read once from
// GetPtrXY; filters then index rows by y and pixels by x with plain pointer arithmetic. An image without
// pixels gives a view of no rows.
template <typename T> class RowTable {
    using Byte = std::conditional_t<std::is_const_v<T>, const BYTE, BYTE>;

public:
    template <typename Img> explicit RowTable(Img& img) : m_width(img.GetWidth()), m_bits(img.GetBitCount()) {
        static_assert(std::is_const_v<T> || !std::is_const_v<Img>, "a const image gives const rows");
        int step = 0;
        m_top = img.GetPtrXY(0, 0, &step, false);
        m_step = step;
        m_height = m_top ? img.GetHeight() : 0;
    }
    T* operator[](int y) const {
        return reinterpret_cast<T*>(m_top + static_cast<std::ptrdiff_t>(y) * m_step);
    }
    int height() const { return m_height; }
    int width() const { return m_width; }
    int bits() const { return m_bits; }
    int bytesPerPixel() const { return quindle::imaging::bytesPerPixel(m_bits); }
    // Bytes from one row to the next one down (minus the span).
    std::ptrdiff_t step() const { return m_step; }
    bool empty() const { return m_height == 0; }
    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }

private:
    Byte* m_top = nullptr;
    std::ptrdiff_t m_step = 0;
    int m_width = 0, m_height = 0, m_bits = 0;
};

// Every element of one pixel row between from and to inclusive (clipped to 0 .. width - 1) becomes v.
template <typename T> inline void fillRow(T* row, int width, int from, int to, T v) {
    from = std::max(from, 0);
    to = std::min(to, width - 1);
    for (int x = from; x <= to; ++x)
        row[x] = v;
}

// The outer frame of the given thickness becomes v: whole rows at top and bottom and the first and last
// columns of the others. The element type decides the pixel size (BYTE for the one-byte-per-pixel view).
template <typename T> inline void fillFrame(CImage& img, int width, int thickness, T v) {
    RowTable<T> rows(img);
    const int h = rows.height();
    for (int y = 0; y < h; ++y) {
        if (y < thickness || y >= h - thickness) {
            fillRow(rows[y], width, 0, width - 1, v);
        } else {
            fillRow(rows[y], width, 0, thickness - 1, v);
            fillRow(rows[y], width, width - thickness, width - 1, v);
        }
    }
}

// body(x) for x = x0 .. x1, in blocks of a fixed width and then the tail. g++ at -O2 vectorises only
// loops that need no scalar epilogue; the fixed-width inner loop is such a loop, so the blocks vectorise
// where a plain loop over the row would stay scalar.
template <typename F> inline void forEachBlocked(int x0, int x1, F&& body) {
    constexpr int kBlock = 16;
    int x = x0;
    for (; x + kBlock - 1 <= x1; x += kBlock)
        for (int k = 0; k < kBlock; ++k)
            body(x + k);
    for (; x <= x1; ++x)
        body(x);
}

// One band of interleaved pixels into a plain row: dst[i] = src[i * step].
inline void extractBand(const BYTE* __restrict src, int step, BYTE* __restrict dst, int n) {
    for (int i = 0; i < n; ++i)
        dst[i] = src[i * step];
}

// A plain row into one band of interleaved pixels: dst[i * step] = src[i].
inline void insertBand(const BYTE* __restrict src, BYTE* __restrict dst, int step, int n) {
    for (int i = 0; i < n; ++i)
        dst[i * step] = src[i];
}

// Packed pixels follow the bitmap convention: the leftmost pixel sits in the most significant bits.
inline int getPacked(const BYTE* row, int x, int bits) {
    if (bits == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
}

inline void setPacked(BYTE* row, int x, int bits, int v) {
    if (bits == 1) {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>((v & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
    } else {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<BYTE>((row[x >> 1] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
    }
}

// One pixel's worth of bytes (or, for packed depths, the index in value) made from a fill byte: every
// byte of a byte-aligned pixel takes the byte; a packed pixel takes its low bits, so 255 is index 1 of
// a 1-bit image and 15 of a 4-bit image, and 0 is index 0.
struct Pixel {
    BYTE bytes[4] = {0, 0, 0, 0};
    int value = 0;
};

inline Pixel pixelFromFill(int bits, BYTE fill) {
    Pixel p;
    std::memset(p.bytes, fill, sizeof(p.bytes));
    p.value = bits == 1 ? (fill & 1) : bits == 4 ? (fill & 0x0F) : fill;
    return p;
}

// A drawing value: a palette index on 1-, 4- and 8-bit images (its low bits), a 16-bit value, or
// 0x00RRGGBB on 24- and 32-bit images with the low byte landing in the blue byte.
inline Pixel pixelFromValue(int bits, DWORD v) {
    Pixel p;
    p.bytes[0] = static_cast<BYTE>(v & 0xFF);
    p.bytes[1] = static_cast<BYTE>((v >> 8) & 0xFF);
    p.bytes[2] = static_cast<BYTE>((v >> 16) & 0xFF);
    p.bytes[3] = static_cast<BYTE>((v >> 24) & 0xFF);
    p.value = bits == 1 ? int(v & 1) : bits == 4 ? int(v & 0x0F) : int(v & 0xFF);
    return p;
}

// Writes pixels [x0, x1) of a row with one pixel value.
inline void fillSpan(BYTE* row, int x0, int x1, int bits, const Pixel& p) {
    if (x0 >= x1)
        return;
    if (isPacked(bits)) {
        for (int x = x0; x < x1; ++x)
            setPacked(row, x, bits, p.value);
        return;
    }
    const int bpp = bytesPerPixel(bits);
    if (bpp == 1) {
        std::memset(row + x0, p.bytes[0], static_cast<size_t>(x1 - x0));
        return;
    }
    BYTE* q = row + static_cast<std::ptrdiff_t>(x0) * bpp;
    for (int x = x0; x < x1; ++x, q += bpp)
        std::memcpy(q, p.bytes, static_cast<size_t>(bpp));
}

// Copies one pixel of any depth from (sx of src row) to (dx of dst row).
inline void copyPixel(const BYTE* src, int sx, BYTE* dst, int dx, int bits) {
    if (isPacked(bits)) {
        setPacked(dst, dx, bits, getPacked(src, sx, bits));
        return;
    }
    const int bpp = bytesPerPixel(bits);
    std::memcpy(dst + static_cast<std::ptrdiff_t>(dx) * bpp, src + static_cast<std::ptrdiff_t>(sx) * bpp,
                static_cast<size_t>(bpp));
}

// Gives dst the palette (when both have one of the same size) and the resolution of src.
inline void carryPaletteAndResolution(const CImage& src, CImage& dst) {
    const RGBQUAD* from = src.GetColors();
    RGBQUAD* to = dst.GetColors();
    if (from && to && src.GetNumColors() == dst.GetNumColors())
        std::memcpy(to, from, sizeof(RGBQUAD) * static_cast<size_t>(src.GetNumColors()));
    dst.SetXPelsPerMeter(src.GetXPelsPerMeter());
    dst.SetYPelsPerMeter(src.GetYPelsPerMeter());
}

// The inclusive rectangle clipped to an image of width x height; false when nothing is left.
inline bool clipInclusive(const RECT& r, int width, int height, int& x0, int& y0, int& x1, int& y1) {
    x0 = r.left < 0 ? 0 : static_cast<int>(r.left);
    y0 = r.top < 0 ? 0 : static_cast<int>(r.top);
    x1 = r.right >= width ? width - 1 : static_cast<int>(r.right);
    y1 = r.bottom >= height ? height - 1 : static_cast<int>(r.bottom);
    return x0 <= x1 && y0 <= y1;
}

// Luminance 0.299 R + 0.587 G + 0.114 B, rounded (half up), in integers.
inline BYTE luminance(int r, int g, int b) {
    return static_cast<BYTE>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

} // namespace quindle::imaging
