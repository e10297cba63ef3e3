// Rectangle tools of the band masks and areas: the rectangle cut.
#include "imaging/colour/AreaTools.h"

#include "imaging/edges/ImageAccess.h"

#include <cstring>

using quindle::imaging::RowTable;

void Crop_Rect_2_Img(CImage& src, CImage& dst, RECT* rect, bool invert) {
    const int bits = src.GetBitCount();
    if ((bits != 8 && bits != 24) || !src.GetBits() || !rect)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    // The copy reads whole rows of the rectangle: one reaching outside the source would read past it.
    if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top ||
        rect->right >= w || rect->bottom >= h)
        return;
    CImage holder;
    const CImage* s = &src;
    if (&src == &dst) {
        holder = src;
        s = &holder;
    }
    const int rw = rect->right - rect->left + 1, rh = rect->bottom - rect->top + 1;
    if (!dst.Reallocate(rw, rh, bits))
        return;
    const int bpp = bits / 8;
    const size_t rowBytes = static_cast<size_t>(rw) * static_cast<size_t>(bpp);
    RowTable<const BYTE> in(*s);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < rh; ++y) {
        const BYTE* __restrict from = in[rect->top + y] + static_cast<size_t>(rect->left) * bpp;
        BYTE* __restrict to = out[y];
        if (invert) {
            for (size_t i = 0; i < rowBytes; ++i)
                to[i] = static_cast<BYTE>(255 - from[i]);
        } else {
            std::memcpy(to, from, rowBytes);
        }
    }
}
