// Band split and combine of 24-bit images, single-band extraction, pasting and cutting between images,
// and the infrared-into-red copies. Every operation walks rows through one pointer per image and row.
#include "BandCopy.h"

#include "ImageAccess.h"
#include "QuindleColour.h"

#include "MfcExceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

using quindle::imaging::bytesPerPixel;
using quindle::imaging::extractBand;
using quindle::imaging::readableSource;
using quindle::imaging::RowTable;

namespace {

void splitRow(const BYTE* __restrict s, BYTE* __restrict r, BYTE* __restrict g, BYTE* __restrict b, int n) {
    for (int x = 0; x < n; ++x) {
        b[x] = s[3 * x];
        g[x] = s[3 * x + 1];
        r[x] = s[3 * x + 2];
    }
}

void combineRow(const BYTE* __restrict r, const BYTE* __restrict g, const BYTE* __restrict b,
                BYTE* __restrict d, int n) {
    for (int x = 0; x < n; ++x) {
        d[3 * x] = b[x];
        d[3 * x + 1] = g[x];
        d[3 * x + 2] = r[x];
    }
}

// The pixels of one source row pasted into one destination row; Keyed leaves every destination byte
// whose source byte equals key.
template <bool Keyed>
void pasteRow(const BYTE* __restrict s, int bs, BYTE* __restrict d, int bd, int n, BYTE key) {
    if (bs == bd) {
        const int bytes = n * bd;
        if constexpr (Keyed) {
            for (int i = 0; i < bytes; ++i)
                d[i] = s[i] == key ? d[i] : s[i];
        } else {
            std::memmove(d, s, static_cast<size_t>(bytes));
        }
        return;
    }
    for (int x = 0; x < n; ++x) {
        const BYTE v = s[x * bs];
        if (Keyed && v == key)
            continue;
        for (int k = 0; k < bd; ++k)
            d[x * bd + k] = v;
    }
}

template <bool Keyed> void pasteImage(CImage& src, CImage& dst, int x, int y, BYTE key) {
    const int bs = bytesPerPixel(src), bd = bytesPerPixel(dst);
    if (bs == 0 || bd == 0 || bs > bd || src.GetHeight() <= 0 || !src.GetBits() || !dst.GetBits())
        return;
    const int sw = src.GetWidth(), sh = src.GetHeight();
    const int dw = dst.GetWidth(), dh = dst.GetHeight();
    // Source columns c0..c1 and rows r0..r1 land inside dst (in 64 bits: x and y may be anywhere).
    const int64_t x64 = x, y64 = y;
    const int c0 = static_cast<int>(std::clamp<int64_t>(-x64, 0, sw));
    const int c1 = static_cast<int>(std::clamp<int64_t>(dw - x64, 0, sw)) - 1;
    const int r0 = static_cast<int>(std::clamp<int64_t>(-y64, 0, sh));
    const int r1 = static_cast<int>(std::clamp<int64_t>(dh - y64, 0, sh)) - 1;
    if (c0 > c1 || r0 > r1)
        return;
    RowTable<const BYTE> sRows(src);
    RowTable<BYTE> dRows(dst);
    for (int r = r0; r <= r1; ++r)
        pasteRow<Keyed>(sRows[r] + c0 * bs, bs, dRows[r + y] + (c0 + x) * bd, bd, c1 - c0 + 1, key);
}

} // namespace

void Split_Image_RGB(CImage& src, CImage& red, CImage& green, CImage& blue) {
    if (src.GetBitCount() != 24 || !src.GetBits())
        return;
    // A source passed as one of the bands would be reallocated under the split.
    CImage holder;
    const CImage* s = &readableSource(src, holder, &src == &red || &src == &green || &src == &blue);
    const int w = s->GetWidth(), h = s->GetHeight();
    red.Reallocate(w, h, 8, 0);
    green.Reallocate(w, h, 8, 0);
    blue.Reallocate(w, h, 8, 0);
    RowTable<const BYTE> sRows(*s);
    RowTable<BYTE> rRows(red), gRows(green), bRows(blue);
    for (int y = 0; y < h; ++y)
        splitRow(sRows[y], rRows[y], gRows[y], bRows[y], w);
}

void Combine_Images_2RGB(CImage& red, CImage& green, CImage& blue, CImage& dst) {
    if (red.GetBitCount() != 8 || green.GetBitCount() != 8 || blue.GetBitCount() != 8 ||
        dst.GetBitCount() != 24)
        return;
    const int w = red.GetWidth(), h = red.GetHeight();
    // All three bands must match the destination: a smaller green or blue band would be read past its end.
    if (dst.GetWidth() != w || dst.GetHeight() != h || green.GetWidth() != w || green.GetHeight() != h ||
        blue.GetWidth() != w || blue.GetHeight() != h || w <= 0 || h <= 0)
        return;
    RowTable<const BYTE> rRows(red), gRows(green), bRows(blue);
    RowTable<BYTE> dRows(dst);
    for (int y = 0; y < h; ++y)
        combineRow(rRows[y], gRows[y], bRows[y], dRows[y], w);
}

void Get_Image_Band(CImage& src, CImage& dst, int byteIndex) {
    // Only 24-bit sources have three bytes per pixel to choose from.
    if (src.GetBitCount() != 24 || !src.GetBits() || byteIndex < 0 || byteIndex > 2)
        return;
    CImage holder;
    const CImage* s = &readableSource(src, holder, &src == &dst);
    const int w = s->GetWidth(), h = s->GetHeight();
    if (!dst.Reallocate(w, h, 8, 256))
        return;
    RowTable<const BYTE> sRows(*s);
    RowTable<BYTE> dRows(dst);
    for (int y = 0; y < h; ++y)
        extractBand(sRows[y] + byteIndex, 3, dRows[y], w);
    dst.SetXPelsPerMeter(s->GetXPelsPerMeter());
    dst.SetYPelsPerMeter(s->GetYPelsPerMeter());
}

void Copy_Img_2_Img(CImage& src, CImage& dst, int x, int y) {
    pasteImage<false>(src, dst, x, y, 0);
}

void Copy_ImgData_2_Img(CImage& src, CImage& dst, int x, int y, unsigned char key) {
    pasteImage<true>(src, dst, x, y, key);
}

void Copy_ImgRect_2_Img(CImage& src, CImage& dst, RECT rc) {
    const int bpp = bytesPerPixel(src);
    // In 64 bits: the corners of a far-flung rectangle are apart by more than an int holds.
    const int64_t width64 = int64_t(rc.right) - rc.left + 1, height64 = int64_t(rc.bottom) - rc.top + 1;
    if (bpp == 0 || !src.GetBits() || width64 <= 0 || height64 <= 0 || width64 > INT_MAX ||
        height64 > INT_MAX)
        return;
    const int width = static_cast<int>(width64), height = static_cast<int>(height64);
    CImage holder;
    const CImage* s = &readableSource(src, holder, &src == &dst);
    // A destination too large to hold is refused: dst stays as it was, as for any other bad rectangle.
    try {
        if (!dst.Reallocate(width, height, 8 * bpp, 0))
            return;
    } catch (CMemoryException* e) {
        e->Delete();
        return;
    }
    const int left = std::max(0, static_cast<int>(rc.left)), top = std::max(0, static_cast<int>(rc.top));
    // Clipped to both images: the columns and rows the source has from (left, top) on, at most the
    // destination's size. What is not covered stays as the reallocation left it (0).
    const int cols = std::min(width, s->GetWidth() - left);
    const int rows = std::min(height, s->GetHeight() - top);
    if (cols <= 0 || rows <= 0)
        return;
    RowTable<const BYTE> sRows(*s);
    RowTable<BYTE> dRows(dst);
    for (int i = 0; i < rows; ++i)
        std::memcpy(dRows[i], sRows[top + i] + static_cast<size_t>(left) * bpp,
                    static_cast<size_t>(cols) * bpp);
}

void CopyIrImgIntoRedBand(CImage& ir, CImage& redBand) {
    if (ir.GetWidth() == redBand.GetWidth() && ir.GetHeight() == redBand.GetHeight()) {
        redBand = ir;
        return;
    }
    if (ir.GetBitCount() == 8 && redBand.GetBitCount() == 8) {
        const int w = std::min(ir.GetWidth(), redBand.GetWidth());
        const int h = std::min(ir.GetHeight(), redBand.GetHeight());
        RowTable<const BYTE> sRows(ir);
        RowTable<BYTE> dRows(redBand);
        for (int y = 0; y < h; ++y)
            std::memcpy(dRows[y], sRows[y], static_cast<size_t>(w));
        return;
    }
    redBand = ir;
}

void CopyIrImgIntoRedBand(CImage& ir, CImage& dst, int byteOffset) {
    const int bi = bytesPerPixel(ir);
    // The offset must name a byte of the infrared pixel, or the copy would read past each pixel.
    if (dst.GetBitCount() != 24 || bi == 0 || byteOffset < 0 || byteOffset >= bi)
        return;
    const int w = std::min(ir.GetWidth(), dst.GetWidth());
    const int h = std::min(ir.GetHeight(), dst.GetHeight());
    RowTable<const BYTE> sRows(ir);
    RowTable<BYTE> dRows(dst);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = sRows[y] + byteOffset;
        BYTE* d = dRows[y] + 2;
        for (int x = 0; x < w; ++x)
            d[3 * x] = s[x * bi];
    }
}
