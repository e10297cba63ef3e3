// Rectangle copies between images, clipped on both sides: the darkening paste that assembles field and
// glyph images, and the plain copy between 8-bit images.
#include "QuindleFilters.h"

#include "EntryGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// The part of a source rectangle that lands inside both images: source rows y0 .. y1 - 1 and columns
// x0 .. x1 - 1, with destination offsets offX = dx - left and offY = dy - top. Worked out in 64 bits so
// that offsets and rectangles near the int limits clip instead of overflowing.
struct ClippedCopy {
    int x0, x1, y0, y1;
    int offX, offY;
};

std::optional<ClippedCopy> clipCopy(const CImage& dst, int dx, int dy, const CImage& src, int left, int top,
                                    int right, int bottom) {
    if (left >= right || top >= bottom || !src.GetBits() || !dst.GetBits())
        return std::nullopt;
    const int64_t offX = int64_t{dx} - left, offY = int64_t{dy} - top;
    // A source column x is copied when left <= x < right, 0 <= x < source width and
    // 0 <= x + offX < destination width; rows likewise.
    const int64_t x0 = std::max({int64_t{left}, int64_t{0}, -offX});
    const int64_t x1 = std::min({int64_t{right}, int64_t{src.GetWidth()}, dst.GetWidth() - offX});
    const int64_t y0 = std::max({int64_t{top}, int64_t{0}, -offY});
    const int64_t y1 = std::min({int64_t{bottom}, int64_t{src.GetHeight()}, dst.GetHeight() - offY});
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    // Within the clipped range every offset result lies inside the destination, so both fit an int.
    return ClippedCopy{static_cast<int>(x0), static_cast<int>(x1),   static_cast<int>(y0),
                       static_cast<int>(y1), static_cast<int>(offX), static_cast<int>(offY)};
}

// Bit x of a 1-bit row (the first pixel in the most significant bit).
inline bool getBit(const BYTE* row, int x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

inline void setBit(BYTE* row, int x, bool on) {
    const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
    row[x >> 3] = on ? static_cast<BYTE>(row[x >> 3] | mask) : static_cast<BYTE>(row[x >> 3] & ~mask);
}

// The nibble of column x of a 4-bit row: the even column in the high nibble.
inline BYTE getNibble(const BYTE* row, int x) {
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
}

inline void setNibble(BYTE* row, int x, BYTE v) {
    BYTE& b = row[x >> 1];
    b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (v & 0x0F)) : static_cast<BYTE>((b & 0x0F) | (v << 4));
}

// n bytes, each the smaller of itself and the source byte.
inline void minBytes(BYTE* __restrict d, const BYTE* __restrict s, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = std::min(d[i], s[i]);
}

void pasteDarker(CImage& dst, const CImage& src, const ClippedCopy& c) {
    const int bits = src.GetBitCount();
    const int n = c.x1 - c.x0;
    for (int y = c.y0; y < c.y1; ++y) {
        const BYTE* s = src.GetPtrXY(0, y);
        BYTE* d = dst.GetPtrXY(0, y + c.offY);
        if (bits == 1) {
            for (int x = c.x0; x < c.x1; ++x)
                setBit(d, x + c.offX, getBit(s, x));
        } else if (bits == 4) {
            for (int x = c.x0; x < c.x1; ++x)
                setNibble(d, x + c.offX, getNibble(s, x));
        } else {
            // Whole-byte depths, byte by byte: a 24-bit pixel may take channels from both images.
            const int bpp = bits / 8;
            minBytes(d + static_cast<ptrdiff_t>(c.x0 + c.offX) * bpp, s + static_cast<ptrdiff_t>(c.x0) * bpp,
                     n * bpp);
        }
    }
}

} // namespace

void fnQuindle_CopyImg2Img(CImage& dst, int dx, int dy, CImage& src, int left, int top, int right,
                           int bottom) {
    QUINDLE_GUARDED_ENTRY_VOID("CopyImg2Img", [&] {
        const int bits = src.GetBitCount();
        if (bits != dst.GetBitCount() || !(bits == 1 || bits == 4 || bits % 8 == 0))
            return;
        const auto clip = clipCopy(dst, dx, dy, src, left, top, right, bottom);
        if (!clip)
            return;
        // Pasting an image into itself reads the source as it was before the paste.
        if (&dst == &src) {
            const CImage before(src);
            pasteDarker(dst, before, *clip);
        } else {
            pasteDarker(dst, src, *clip);
        }
    });
}

void fnQuindle_CopyBwImg2BwImg(CImage& dst, int dx, int dy, CImage& src, int left, int top, int right,
                               int bottom) {
    QUINDLE_GUARDED_ENTRY_VOID("CopyBwImg2BwImg", [&] {
        if (src.GetBitCount() != 8 || dst.GetBitCount() != 8)
            return;
        const auto clip = clipCopy(dst, dx, dy, src, left, top, right, bottom);
        if (!clip)
            return;
        const CImage* from = &src;
        std::optional<CImage> before;
        if (&dst == &src)
            from = &before.emplace(src);
        const size_t n = static_cast<size_t>(clip->x1 - clip->x0);
        for (int y = clip->y0; y < clip->y1; ++y)
            std::memcpy(dst.GetPtrXY(clip->x0 + clip->offX, y + clip->offY), from->GetPtrXY(clip->x0, y), n);
    });
}
