// Pixel access shared by the image filters: row tables read once per image through CImage::GetPtrXY
// (which alone knows that rows are stored bottom-up), band and frame helpers.
#pragma once

#include "CImage.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace quindle::imaging {

// Bytes per pixel: the bit count divided by 8, so 1- and 4-bit images have none.
inline int bytesPerPixel(const CImage& img) {
    return img.GetBitCount() / 8;
}

// The width of a stored 8-bit row ((width + 3) rounded down to a multiple of 4), which is also the width
// of the gradient results.
inline int alignedWidth(int width) {
    return (width + 3) & ~3;
}

// True when the image has pixels and a row of one byte per pixel fits in its stored row, which is what
// the filters that treat every image as 8-bit need (1- and 4-bit rows are shorter than their width).
inline bool hasByteRows(const CImage& img) {
    return img.GetWidth() > 0 && img.GetHeight() > 0 && img.GetBitCount() >= 8 && img.GetBits() != nullptr;
}

// The image a filter reads when its source may also be one of its outputs: src itself, or, when aliased,
// a copy of it kept in holder, so that reallocating or writing the output never changes what is read.
inline const CImage& readableSource(const CImage& src, CImage& holder, bool aliased) {
    if (!aliased)
        return src;
    holder = src;
    return holder;
}

// Pointers to the first pixel of every row, top row first. T is the pixel element (BYTE, uint16_t,
// float, ...), const for a read-only image. Built once per image; filters then index rows by y and
// pixels by x with plain pointer arithmetic.
template <typename T> class RowTable {
public:
    template <typename Img>
    explicit RowTable(Img& img) : m_rows(static_cast<size_t>(std::max(img.GetHeight(), 0))) {
        static_assert(std::is_const_v<T> || !std::is_const_v<Img>, "a const image gives const rows");
        for (int y = 0; y < img.GetHeight(); ++y)
            m_rows[static_cast<size_t>(y)] = reinterpret_cast<T*>(img.GetPtrXY(0, y));
    }
    T* operator[](int y) const { return m_rows[static_cast<size_t>(y)]; }
    int height() const { return static_cast<int>(m_rows.size()); }

private:
    std::vector<T*> m_rows;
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

} // namespace quindle::imaging
