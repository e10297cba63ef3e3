// Background estimate and thresholds against it or against a caller's reference image: maximum
// reductions to a sixth, a floored maximum filter, the library's 3 x 3 smoothing and a six-fold bilinear
// enlargement give the bright envelope of the paper.
#include "imaging/colour/BackgroundThresholds.h"

#include "ImageAccess.h"

#include <algorithm>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// The masks use 250 rather than 255 for the background, so code that reads them must not test for
// 255.
constexpr BYTE kBackground = 250;
constexpr BYTE kInk = 0;

bool sameSize(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// The larger of the pixels x - 1, x, x + 1 of a row (clipped to 0 .. w - 1).
inline int max3(const BYTE* row, int x, int w) {
    int v = row[x];
    if (x > 0)
        v = std::max<int>(v, row[x - 1]);
    if (x + 1 < w)
        v = std::max<int>(v, row[x + 1]);
    return v;
}

} // namespace

void ReduceMax2(CImage& srcImg, CImage& spare, CImage& dst) {
    if (!hasPixels(srcImg, 8))
        return;
    // Both outputs are resized before the first pixel is read, so a source passed as spare needs
    // the copy just as one passed as dst does.
    const bool aliased = &srcImg == &dst || &srcImg == &spare;
    const CImage copy = aliased ? srcImg : CImage();
    const CImage& src = aliased ? copy : srcImg;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int dw = (w + 1) / 2, dh = (h + 1) / 2;
    if (!spare.Reallocate(dw, dh, 8) || !dst.Reallocate(dw, dh, 8))
        return;
    RowTable<const BYTE> in(src);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < h; y += 2) {
        const BYTE* __restrict r0 = in[y];
        // The last row of an odd height is paired with itself, which leaves its maxima unchanged
        // and avoids reading past the image.
        const BYTE* __restrict r1 = in[std::min(y + 1, h - 1)];
        BYTE* __restrict d = out[y / 2];
        for (int i = 0; i < w / 2; ++i)
            d[i] = std::max(std::max(r0[2 * i], r0[2 * i + 1]), std::max(r1[2 * i], r1[2 * i + 1]));
        // The pair loop stops at w / 2, so an odd width leaves one column over. With w = 5 it
        // fills d[0] and d[1], and d[2] comes from column 4 alone.
        if (w % 2)
            d[dw - 1] = std::max(r0[w - 1], r1[w - 1]);
    }
}

void ReduceMax3_Bg(CImage& srcImg, CImage& dst) {
    if (!hasPixels(srcImg, 8))
        return;
    const CImage copy = &srcImg == &dst ? srcImg : CImage();
    const CImage& src = &srcImg == &dst ? copy : srcImg;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int dw = (w + 2) / 3, dh = (h + 2) / 3;
    if (!dst.Reallocate(dw, dh, 8))
        return;
    RowTable<const BYTE> in(src);
    RowTable<BYTE> out(dst);
    if (dw >= 3 && dh >= 3) {
        // Both sides are at least 7 pixels, so every centre has its neighbours inside.
        for (int j = 0; j < dh; ++j) {
            // The last centre is pulled inwards so that row y + 1 exists. With h = 7 and j = 2,
            // the centre moves from 7 to 5 and r1 is row 6.
            const int y = std::min(1 + 3 * j, h - 2);
            const BYTE* r0 = in[y];
            const BYTE* r1 = in[y + 1];
            BYTE* d = out[j];
            for (int i = 0; i < dw; ++i) {
                const int x = std::min(1 + 3 * i, w - 2);
                // The five pixels are the centre, its right neighbour and the three below. The row
                // above the centre is not read.
                d[i] = std::max({r0[x], r0[x + 1], r1[x - 1], r1[x], r1[x + 1]});
            }
        }
    } else if (dh < 3 && dw >= 11) {
        // A result of one or two rows is too low for centres in both directions, so each strip of
        // three columns is searched over the full height and its maximum fills the whole reduced
        // column.
        for (int i = 0; i < dw; ++i) {
            const int x = std::min(1 + 3 * i, w - 2);
            int v = 0;
            for (int y = 0; y < h; ++y)
                v = std::max(v, max3(in[y], x, w));
            for (int j = 0; j < dh; ++j)
                out[j][i] = static_cast<BYTE>(v);
        }
    } else if (dw < 3 && dh >= 11) {
        // The same for a narrow, high image: strips of three rows are searched over the full
        // width.
        for (int j = 0; j < dh; ++j) {
            const int y = std::min(1 + 3 * j, h - 2);
            int v = 0;
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
                for (int x = 0; x < w; ++x)
                    v = std::max<int>(v, in[yy][x]);
            std::fill(out[j], out[j] + dw, static_cast<BYTE>(v));
        }
    } else {
        // What remains is small in both directions, for example a result of 2 x 5, and gets one
        // common value.
        int v = 0;
        for (int y = 0; y < h; ++y)
            v = std::max<int>(v, *std::max_element(in[y], in[y] + w));
        for (int j = 0; j < dh; ++j)
            std::fill(out[j], out[j] + dw, static_cast<BYTE>(v));
    }
}

void MaxFilter3_Floor(CImage& img, int floor) {
    if (!hasPixels(img, 8))
        return;
    // The clamp comes before the cast, which would otherwise wrap: a floor of 300 would become 44
    // instead of 255.
    const BYTE low = static_cast<BYTE>(std::clamp(floor, 0, 255));
    // The neighbourhoods must be read from unfiltered pixels. Reading rows already written would
    // carry a bright pixel on through the image instead of by one pixel.
    const CImage copy(img);
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<const BYTE> in(copy);
    RowTable<BYTE> out(img);
    std::vector<BYTE> rowMax(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // The column maxima of the rows y - 1 .. y + 1 inside the image, then across three columns.
        const BYTE* up = in[std::max(y - 1, 0)];
        const BYTE* mid = in[y];
        const BYTE* down = in[std::min(y + 1, h - 1)];
        BYTE* __restrict m = rowMax.data();
        for (int x = 0; x < w; ++x)
            m[x] = std::max(std::max(up[x], mid[x]), down[x]);
        BYTE* __restrict d = out[y];
        for (int x = 0; x < w; ++x)
            d[x] = std::max(static_cast<BYTE>(max3(m, x, w)), low);
    }
}

void Expand6_Bilinear(CImage& smallImg, CImage& bigImg) {
    if (!hasPixels(smallImg, 8) || !hasPixels(bigImg, 8) || &smallImg == &bigImg)
        return;
    const int w = smallImg.GetWidth(), h = smallImg.GetHeight();
    const int bigW = bigImg.GetWidth(), bigH = bigImg.GetHeight();
    RowTable<const BYTE> small(smallImg);
    RowTable<BYTE> big(bigImg);
    // One entry more than the columns, so that v[x + 1] exists for the last small column too.
    std::vector<int> vertical(static_cast<size_t>(w) + 1);
    for (int y = 0; y < h; ++y) {
        const BYTE* a = small[y];
        const BYTE* c = small[std::min(y + 1, h - 1)];
        for (int k = 0; k < 6; ++k) {
            const int by = 6 * y + k;
            if (by >= bigH)
                break;
            int* __restrict v = vertical.data();
            for (int x = 0; x < w; ++x)
                v[x] = (6 - k) * a[x] + k * c[x];
            v[w] = v[w - 1]; // the last column repeated, as the last row is
            BYTE* __restrict out = big[by];
            const int last = std::min(6 * w, bigW);
            for (int bx = 0; bx < last; ++bx) {
                const int x = bx / 6, j = bx % 6;
                out[bx] = static_cast<BYTE>((v[x] * (6 - j) + v[x + 1] * j) / 36);
            }
        }
    }
}

void Estimate_Background_Img(CImage& srcImg, CImage& background, int floor) {
    if (!hasPixels(srcImg, 8))
        return;
    CImage copy;
    CImage* srcPtr = &srcImg;
    // The background is resized before the source is reduced, so a source that is also the
    // background has to be saved first.
    if (&srcImg == &background) {
        copy = srcImg;
        srcPtr = &copy;
    }
    CImage& src = *srcPtr;
    const int w = src.GetWidth(), h = src.GetHeight();
    if (!background.Reallocate(w, h, 8))
        return;
    CImage spare, halved, reduced;
    // From here on a small pixel holds a maximum, so a dark stroke vanishes wherever a brighter
    // pixel is among those compared. This is what turns the page into an envelope of its paper.
    ReduceMax2(src, spare, halved);
    ReduceMax3_Bg(halved, reduced);
    // The floor is applied before the smoothing, so dark areas wider than the filters enter the
    // average at the floor value and not at their own.
    MaxFilter3_Floor(reduced, floor);
    reduced.Smooth();
    // Both reductions round up, so six times the reduced size covers the image and every
    // background pixel is written: a width of 1011 becomes 506, then 169, and 6 * 169 = 1014.
    Expand6_Bilinear(reduced, background);
}

void Threshold_By_Background(CImage& img, CImage& background, int offset) {
    if (!hasPixels(img, 8) || !hasPixels(background, 8) || !sameSize(img, background))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    // Beyond these bounds every pixel is ink (or none is) already; the clamp keeps b - offset in range.
    offset = std::clamp(offset, -256, 512);
    RowTable<BYTE> in(img);
    RowTable<const BYTE> bg(static_cast<const CImage&>(background));
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = in[y];
        const BYTE* __restrict b = bg[y];
        for (int x = 0; x < w; ++x) {
            const int t = b[x] - offset;
            // A pixel equal to the threshold counts as background. With b = 200 and offset = 30, t
            // is 170, so 169 becomes ink and 170 background.
            p[x] = (t >= 1 && p[x] < t) ? kInk : kBackground;
        }
    }
}

void Threshold_By_RefImage(CImage& srcImg, CImage& ref, CImage& dst, bool invert, int offset) {
    if (!hasPixels(srcImg, 8) || !hasPixels(ref, 8) || !sameSize(srcImg, ref))
        return;
    // The inversion below works on this copy, so the caller's source keeps its values. It also
    // lets dst be the source image, whose pixels are replaced further down.
    CImage work(srcImg);
    const int w = work.GetWidth(), h = work.GetHeight();
    RowTable<BYTE> src(work), rr(ref);
    if (invert)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                src[y][x] = static_cast<BYTE>(255 - src[y][x]);
                // This writes into the caller's image. A second inverted call with the same
                // reference turns the values back, except for 255, which has become 0 and is then
                // skipped. With a positive offset a reference of 0 makes every pixel background,
                // since s > -offset holds for each byte value.
                if (rr[y][x])
                    rr[y][x] = static_cast<BYTE>(255 - rr[y][x]);
            }
    // dst may be the reference: compare against a copy then.
    const CImage refCopy = &ref == &dst ? ref : CImage();
    // The copy is taken after the inversion, so the comparison uses the inverted reference in
    // either case.
    const CImage& reference = &ref == &dst ? refCopy : ref;
    if (!dst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> r(reference);
    RowTable<BYTE> out(dst);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict s = src[y];
        const BYTE* __restrict q = r[y];
        BYTE* __restrict d = out[y];
        // Equality counts as ink here, unlike in Threshold_By_Background: with a reference of 200
        // and an offset of 30, 170 becomes ink and 171 background.
        for (int x = 0; x < w; ++x)
            d[x] = s[x] > q[x] - offset ? kBackground : kInk;
    }
}

void Threshold_By_RefImage_Aoi_Col(CImage& img, CImage& ref, CImage& dst, RECT* area, bool* bands,
                                   bool invert, int* offsets) {
    if (img.GetBitCount() != 24 || ref.GetBitCount() != 24 || !img.GetBits() || !ref.GetBits() ||
        !sameSize(img, ref) || !area || !bands || !offsets)
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    // The margins are added in 64 bits, so corners near the limits of LONG don't overflow. The
    // caller's rectangle is not changed.
    const int left = static_cast<int>(std::max<long long>(area->left - 4LL, 0));
    const int top = static_cast<int>(std::max<long long>(area->top - 2LL, 0));
    const int right = static_cast<int>(std::min<long long>(area->right + 4LL, w - 1));
    const int bottom = static_cast<int>(std::min<long long>(area->bottom + 2LL, h - 1));
    if (right < left || bottom < top)
        return;
    // dst may be one of the inputs: read from copies then.
    const bool aliased = &dst == &img || &dst == &ref;
    const CImage imgCopy = aliased ? img : CImage(), refCopy = aliased ? ref : CImage();
    const CImage& in = aliased ? imgCopy : img;
    const CImage& reference = aliased ? refCopy : ref;
    if (!dst.Reallocate(right - left + 1, bottom - top + 1, 24))
        return;
    for (int b = 0; b < 3; ++b) {
        // Skipped bands keep the 0 from the reallocation, which is the same value as ink. A reader
        // of the mask has to know which bands were selected.
        if (!bands[b])
            continue;
        const int off = offsets[b];
        for (int y = top; y <= bottom; ++y) {
            const BYTE* __restrict p = in.GetPtrXY(left, y) + b;
            const BYTE* __restrict r = reference.GetPtrXY(left, y) + b;
            BYTE* __restrict d = dst.GetPtrXY(0, y - top) + b;
            for (int i = 0; i <= right - left; ++i) {
                const int pv = p[3 * i], rv = r[3 * i];
                // The inverted test gives the result of comparing 255 - p with 255 - r without
                // changing either image, since 255 - p > 255 - r - off means p < r + off. With r =
                // 100 and off = 30, the normal test makes 71 and above background, the inverted
                // one 129 and below. An r of 0 gives background whatever the offset is.
                const bool light = invert ? (rv == 0 || pv < rv + off) : pv > rv - off;
                d[3 * i] = light ? kBackground : kInk;
            }
        }
    }
}
