// Internal row and pixel helpers shared by the image class's operations: a row view built once from
// GetPtrXY (so the bottom-up flip stays in that one accessor), packed 1- and 4-bit pixel access, and the
// rules that turn a fill byte or a drawing value into pixel bytes. Not exported.
#pragma once

#include "CImage.h"

#include <cstddef>
#include <cstring>

namespace cimage {

// Rows of an image, top row first. Row y is top + y * step; the step (minus the span) comes from
// GetPtrXY, which is called once when the view is made.
template <class Byte> struct RowsT {
    Byte* top = nullptr;
    std::ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    int bits = 0;

    template <class Image>
    explicit RowsT(Image& img) : width(img.GetWidth()), height(img.GetHeight()), bits(img.GetBitCount()) {
        int s = 0;
        top = img.GetPtrXY(0, 0, &s, false);
        step = s;
    }
    Byte* row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * step; }
    bool empty() const { return top == nullptr || width <= 0 || height <= 0; }
};
using Rows = RowsT<BYTE>;
using ConstRows = RowsT<const BYTE>;

// Bytes per pixel of the byte-aligned depths (8, 16, 24, 32); 0 for the packed ones.
inline int bytesPerPixel(int bits) {
    return bits >= 8 ? bits / 8 : 0;
}

inline bool isPacked(int bits) {
    return bits == 1 || bits == 4;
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

} // namespace cimage
