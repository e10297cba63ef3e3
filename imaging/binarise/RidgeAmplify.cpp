// Ridge amplification: thin bright lines are found either as short humps between two dark dips in the
// hills and valleys of row or column profiles (then brightened by 1.4), or as pixels brighter than the
// pixels above and below them (then raised to the brighter of the pixels five columns to either side).
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "imaging/binarise/HillsValleys.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

// Hump test of the profile family.
constexpr int kDipMax = 160;  // both dips at this level or darker
constexpr int kHumpRise = 8;  // the hump at least this far above each dip
constexpr int kHumpSpan = 10; // the two dips' bottoms closer than this
constexpr double kGain = 1.4; // brightening of a marked pixel
constexpr int kMarkBlob = 3;  // marks in groups of fewer pixels are dropped

// Marks, in one mark plane, the middle of every short hump between two dark dips of a profile.
template <typename MarkAt> void markHumps(const ST_HILL_VALLY* recs, int n, MarkAt&& mark) {
    for (int i = 0; i + 2 < n; ++i) {
        const ST_HILL_VALLY &a = recs[i], &hill = recs[i + 1], &b = recs[i + 2];
        if (hill.kind == 3 && a.level <= kDipMax && b.level <= kDipMax && hill.level - a.level >= kHumpRise &&
            hill.level - b.level >= kHumpRise && b.last - a.first < kHumpSpan)
            mark((hill.first + hill.last) >> 1);
    }
}

// The profile family over the inclusive rectangle: row profiles, or with Columns the column profiles
// read from the rectangle's bottom row upward.
template <bool Columns> void amplifyProfileRidges(CImage& img, const RECT& rect) {
    if (img.GetBitCount() != 24 || !hasByteRows(img))
        return;
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, img.GetWidth() - 1);
    const int bottom = std::min<int>(rect.bottom, img.GetHeight() - 1);
    if (right < left || bottom < top)
        return;
    const int w = right - left + 1, h = bottom - top + 1;

    // One 8-bit mark plane per byte plane of the pixels: 0 marks a ridge pixel, 255 none.
    CImage marks[3];
    for (CImage& m : marks) {
        m.Reallocate(w, h, 8, 0);
        m.Set(255);
    }
    const RowTable<BYTE> img0(img);
    int rowStep = 0;
    img.GetPtrXY(0, 0, &rowStep);
    std::vector<ST_HILL_VALLY> recs(static_cast<size_t>(Columns ? h : w));
    for (int c = 0; c < 3; ++c) {
        const RowTable<BYTE> mark(marks[c]);
        if constexpr (Columns) {
            for (int x = 0; x < w; ++x) {
                const BYTE* p = img0[bottom] + 3 * (left + x) + c;
                const int n = quindle::binarise::fillHillsValleys(p, 0, recs.data(), -rowStep, h);
                markHumps(recs.data(), n, [&](int m) { mark[h - 1 - m][x] = 0; });
            }
        } else {
            for (int r = 0; r < h; ++r) {
                const BYTE* p = img0[top + r] + 3 * left + c;
                BYTE* markRow = mark[r];
                const int n = quindle::binarise::fillHillsValleys(p, 0, recs.data(), 3, w);
                markHumps(recs.data(), n, [&](int m) { markRow[m] = 0; });
            }
        }
        ImageClrDirth(marks[c], kMarkBlob, 0);
    }

    const RowTable<const BYTE> m0(static_cast<const CImage&>(marks[0])),
        m1(static_cast<const CImage&>(marks[1])), m2(static_cast<const CImage&>(marks[2]));
    for (int r = 0; r < h; ++r) {
        BYTE* __restrict p = img0[top + r] + 3 * left;
        const BYTE *a = m0[r], *b = m1[r], *c = m2[r];
        for (int x = 0; x < w; ++x) {
            if (a[x] >= 128 && b[x] >= 128 && c[x] >= 128)
                continue;
            // Every channel of the pixel by its own product.
            for (int k = 0; k < 3; ++k)
                p[3 * x + k] = static_cast<BYTE>(std::min(static_cast<int>(p[3 * x + k] * kGain), 255));
        }
    }
}

// The neighbour family on one byte plane c of pixels bpp bytes wide. Marks are 255 for a ridge pixel,
// 0 for none, over the cleared columns [x0, xLast] and rows [y0, y1]; positions outside count as
// unmarked. Strict is the test of the colour form.
template <bool Strict>
void amplifyNeighbourRidges(const RowTable<BYTE>& img, int bpp, int c, const RowTable<BYTE>& mark, int x0,
                            int xLast, int xRaiseEnd, int y0, int y1) {
    if (xLast < x0 || y1 < y0)
        return;
    for (int y = y0; y <= y1; ++y)
        std::fill(mark[y] + x0, mark[y] + xLast + 1, BYTE{0});

    for (int y = y0; y <= y1; ++y) {
        const BYTE* u1 = img[y - 1] + c;
        const BYTE* u2 = img[y - 2] + c;
        const BYTE* v0 = img[y] + c;
        const BYTE* d1 = img[y + 1] + c;
        const BYTE* d2 = img[y + 2] + c;
        BYTE* __restrict m = mark[y];
        for (int x = x0; x <= xLast; ++x) {
            const int i = x * bpp;
            const int v = v0[i];
            bool ridge;
            if constexpr (Strict) {
                const BYTE* u3 = img[y - 3] + c;
                const BYTE* d3 = img[y + 3] + c;
                ridge = v > u1[i] && v > d1[i] && v - u2[i] > 15 && v - d2[i] > 15 && v - u3[i] > 20 &&
                        v - d3[i] > 20;
            } else {
                ridge = v - u1[i] >= 6 && v - d1[i] >= 6 && v - u2[i] > 15 && v - d2[i] > 15;
            }
            if (ridge)
                m[x] = 255;
        }
    }

    auto marked = [&](int x, int y) {
        return x >= x0 && x <= xLast && y >= y0 && y <= y1 && mark[y][x] == 255;
    };
    // In place and in scan order: a pixel raised earlier in the row may feed the one five columns on.
    for (int y = y0; y < y1; ++y) {
        BYTE* p = img[y] + c;
        const BYTE* m = mark[y];
        for (int x = x0; x < xRaiseEnd; ++x) {
            if (m[x] != 255)
                continue;
            const bool leftOn = marked(x - 1, y - 1) || marked(x - 1, y) || marked(x - 1, y + 1);
            const bool rightOn = marked(x + 1, y - 1) || marked(x + 1, y) || marked(x + 1, y + 1);
            if (!leftOn || !rightOn)
                continue;
            const int i = x * bpp;
            const BYTE best = std::max(p[i - 5 * bpp], p[i + 5 * bpp]);
            if (best > p[i])
                p[i] = best;
        }
    }
}

// The rectangle kept five pixels from every edge.
struct Clamped {
    int left, top, right, bottom;
};
Clamped clampRidgeRect(const RECT& r, int w, int h) {
    return {std::max<int>(r.left, 5), std::max<int>(r.top, 5), std::min<int>(r.right, w - 5),
            std::min<int>(r.bottom, h - 5)};
}

} // namespace

void fnQuindle_Amplify_Vertical_Ridges(CImage& img, RECT rect, int) {
    amplifyProfileRidges<false>(img, rect);
}

void fnQuindle_Amplify_Horizontal_Ridges(CImage& img, RECT rect, int) {
    amplifyProfileRidges<true>(img, rect);
}

void fnQuindle_AmplifyRidges(CImage& img, CImage& mark, RECT rect) {
    if (img.GetBitCount() != 8 || !hasByteRows(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (mark.GetBitCount() != 8 || mark.GetWidth() != W || mark.GetHeight() != H)
        mark.Reallocate(W, H, 8, 0);
    const Clamped k = clampRidgeRect(rect, W, H);
    const RowTable<BYTE> rows(img), marks(mark);
    amplifyNeighbourRidges<false>(rows, 1, 0, marks, k.left, k.right, k.right, k.top, k.bottom);
}

void fnQuindle_AmplifyRidges_4Color(CImage& img, RECT rect, bool* const bands) {
    if (img.GetBitCount() != 24 || !hasByteRows(img) || !bands)
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const Clamped k = clampRidgeRect(rect, W, H);
    if (k.right - 1 < k.left || k.bottom < k.top)
        return;
    // One mark plane, reused: each byte plane is tested and raised before the next.
    CImage mark(W, H, 8);
    const RowTable<BYTE> rows(img), marks(mark);
    for (int c = 0; c < 3; ++c)
        if (bands[c])
            amplifyNeighbourRidges<true>(rows, 3, c, marks, k.left, k.right - 1, k.right, k.top, k.bottom);
}
