// Size reductions that keep dark detail: halving by minimum or mean, reduction to a third by a
// five-pixel minimum, the band merge that keeps a standing-out bright band, and a five-pixel minimum
// filter; chained into the reduced grey image of the automatic orientation.
#include "QuindleColour.h"

#include "ImageAccess.h"

#include <algorithm>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

struct MinOf4 {
    static BYTE apply(int a, int b, int c, int d) {
        return static_cast<BYTE>(std::min(std::min(a, b), std::min(c, d)));
    }
};
struct MeanOf4 {
    static BYTE apply(int a, int b, int c, int d) { return static_cast<BYTE>((a + b + c + d) >> 2); }
};

// Halving of Bpp-byte pixels by Op over the complete 2 x 2 blocks.
template <typename Op, int Bpp> void halve(const CImage& src, CImage& dst) {
    constexpr int bytesPerPixel = Bpp;
    const int w = src.GetWidth(), h = src.GetHeight();
    RowTable<const BYTE> in(src);
    RowTable<BYTE> out(dst);
    const int n = (w / 2) * bytesPerPixel; // bytes of complete blocks in a destination row
    for (int y = 0; y + 1 < h; y += 2) {
        const BYTE* __restrict r0 = in[y];
        const BYTE* __restrict r1 = in[y + 1];
        BYTE* __restrict d = out[y / 2];
        for (int i = 0; i < n; ++i) {
            const int x = (i / bytesPerPixel) * 2 * bytesPerPixel + i % bytesPerPixel;
            d[i] = Op::apply(r0[x], r0[x + bytesPerPixel], r1[x], r1[x + bytesPerPixel]);
        }
    }
}

// dst reallocated to half of src's size at src's depth, then Op over the blocks for the depths given.
template <typename Op> void reduce2(CImage& srcImg, CImage& dst, bool withGrey) {
    if (!hasPixels(srcImg))
        return;
    const CImage copy = &srcImg == &dst ? srcImg : CImage();
    const CImage& src = &srcImg == &dst ? copy : srcImg;
    const int bits = src.GetBitCount();
    if (!dst.Reallocate((src.GetWidth() + 1) / 2, (src.GetHeight() + 1) / 2, bits, 0))
        return;
    if (bits == 24)
        halve<Op, 3>(src, dst);
    else if (bits == 8 && withGrey)
        halve<Op, 1>(src, dst);
}

bool sameGreySize(const CImage& a, const CImage& b) {
    return a.GetBitCount() == 8 && hasPixels(a) && a.GetWidth() == b.GetWidth() &&
           a.GetHeight() == b.GetHeight();
}

} // namespace

void ReduceMin2(CImage& src, CImage& dst) {
    reduce2<MinOf4>(src, dst, false);
}

void ReduceAv2(CImage& src, CImage& dst) {
    reduce2<MeanOf4>(src, dst, true);
}

void ReduceMin3(CImage& srcImg, CImage& dst) {
    if (srcImg.GetBitCount() != 8 || !hasPixels(srcImg))
        return;
    const CImage copy = &srcImg == &dst ? srcImg : CImage();
    const CImage& src = &srcImg == &dst ? copy : srcImg;
    const int w = src.GetWidth(), h = src.GetHeight();
    if (!dst.Reallocate((w + 2) / 3, (h + 2) / 3, 8))
        return;
    RowTable<const BYTE> in(src);
    RowTable<BYTE> out(dst);
    const int cols = w / 3;
    for (int j = 0; 3 * j + 1 < h - 1; ++j) {
        const BYTE* __restrict r1 = in[3 * j + 1];
        const BYTE* __restrict r2 = in[3 * j + 2];
        BYTE* __restrict d = out[j];
        for (int k = 0; k < cols; ++k) {
            const int x = 3 * k;
            const int top = std::min(r1[x + 1], r1[x + 2]);
            const int bottom = std::min(std::min(r2[x], r2[x + 1]), r2[x + 2]);
            d[k] = static_cast<BYTE>(std::min(top, bottom));
        }
    }
}

void ReduceMinBand(CImage* bands, CImage& dst) {
    if (!bands || !sameGreySize(bands[0], bands[0]) || !sameGreySize(bands[1], bands[0]) ||
        !sameGreySize(bands[2], bands[0]))
        return;
    const bool aliased = &dst == &bands[0] || &dst == &bands[1] || &dst == &bands[2];
    const CImage c0 = aliased ? bands[0] : CImage(), c1 = aliased ? bands[1] : CImage(),
                 c2 = aliased ? bands[2] : CImage();
    const CImage& b0 = aliased ? c0 : bands[0];
    const CImage& b1 = aliased ? c1 : bands[1];
    const CImage& b2 = aliased ? c2 : bands[2];
    const int w = b0.GetWidth(), h = b0.GetHeight();
    if (!dst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> ra(b0), rb(b1), rc(b2);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict pa = ra[y];
        const BYTE* __restrict pb = rb[y];
        const BYTE* __restrict pc = rc[y];
        BYTE* __restrict d = out[y];
        for (int x = 0; x < w; ++x) {
            const int a = pa[x], b = pb[x], c = pc[x];
            const int hi = std::max(std::max(a, b), c), lo = std::min(std::min(a, b), c);
            // The mean in floating point, truncated: (a + b + c) / 3 as an integer division is the same
            // for non-negative sums, and avoids a conversion per pixel.
            const int mean = (a + b + c) / 3;
            d[x] = static_cast<BYTE>(hi - mean <= 10 ? lo : hi);
        }
    }
}

void Min3Filter(CImage src, CImage& dst) {
    if (src.GetBitCount() != 8 || !hasPixels(src))
        return;
    dst = src;
    const int w = src.GetWidth(), h = src.GetHeight();
    RowTable<const BYTE> in(src);
    RowTable<BYTE> out(dst);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict r0 = in[y];
        const BYTE* __restrict r1 = in[y + 1];
        BYTE* __restrict d = out[y];
        for (int x = 1; x <= w - 2; ++x) {
            const int above = std::min(r0[x], r0[x + 1]);
            const int below = std::min(std::min(r1[x - 1], r1[x]), r1[x + 1]);
            d[x] = static_cast<BYTE>(std::min(above, below));
        }
    }
}

void SplitAndReduceMin3(CImage& src, CImage& dst) {
    if (src.GetBitCount() != 24 || !hasPixels(src))
        return;
    CImage red, green, blue;
    Split_Image_RGB(src, red, green, blue);
    CImage reduced[3];
    ReduceMin3(red, reduced[0]);
    ReduceMin3(green, reduced[1]);
    ReduceMin3(blue, reduced[2]);
    CImage merged;
    ReduceMinBand(reduced, merged);
    Min3Filter(merged, dst);
}
