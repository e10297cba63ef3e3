// Band-mask merges: one 8-bit mask from the byte masks of a 24-bit threshold result, and the merge of
// three 8-bit band masks after a one-pixel alignment search against the middle one.
#include "imaging/colour/BandMasks.h"

#include "ImageAccess.h"

#include <algorithm>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kSet = 255;
constexpr BYTE kLight = 250;
constexpr int kInkBelow = 128;

// The selected bytes of a pixel as a three-bit mask (bit b for byte b), and the per-pixel test.
int selection(const bool* bands) {
    return (bands[0] ? 1 : 0) | (bands[1] ? 2 : 0) | (bands[2] ? 4 : 0);
}

// 255 where the set bytes of one mask row meet the rule over the selected ones: all of them (anyMode
// false; an empty selection passes) or at least one (anyMode true; an empty selection fails).
void mergeRow(const BYTE* __restrict src, BYTE* __restrict dst, int n, int selected, bool anyMode) {
    for (int x = 0; x < n; ++x) {
        const BYTE* p = src + 3 * x;
        const int set = (p[0] ? 1 : 0) | (p[1] ? 2 : 0) | (p[2] ? 4 : 0);
        const bool pass = anyMode ? (set & selected) != 0 : (set & selected) == selected;
        dst[x] = pass ? kSet : 0;
    }
}

// The shift (dx, dy) of moving under which most ink pixels of fixed, over rows 2 .. H - 3 and columns
// W / 4 .. W - W / 4 - 1, meet ink of moving at (x + dx, y + dy); partners outside the image do not count.
struct Shift {
    int dx = 0, dy = 0;
};

Shift bestShift(const RowTable<const BYTE>& fixed, const RowTable<const BYTE>& moving, int w, int h) {
    Shift best;
    int bestCount = 0;
    const int x0 = w / 4, x1 = w - w / 4 - 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int from = std::max(x0, -dx), to = std::min(x1, w - 1 - dx);
            int count = 0;
            for (int y = 2; y <= h - 3; ++y) {
                const BYTE* __restrict f = fixed[y];
                const BYTE* __restrict m = moving[y + dy] + dx;
                for (int x = from; x <= to; ++x)
                    count += (f[x] < kInkBelow) & (m[x] < kInkBelow);
            }
            if (count > bestCount) {
                bestCount = count;
                best = {dx, dy};
            }
        }
    return best;
}

} // namespace

void Merge_BandMasks(CImage& mask24, CImage& dst, bool* bands) {
    if (!hasPixels(mask24, 24) || !bands)
        return;
    const CImage maskCopy = &mask24 == &dst ? mask24 : CImage();
    const CImage& mask = &mask24 == &dst ? maskCopy : mask24;
    const int w = mask.GetWidth(), h = mask.GetHeight();
    if (!dst.Reallocate(w, h, 8))
        return;
    dst.Set(kSet);
    RowTable<const BYTE> src(mask);
    RowTable<BYTE> out(dst);
    const int selected = selection(bands);
    for (int y = 0; y < h; ++y)
        mergeRow(src[y], out[y], w, selected, false);
}

void Merge_BandMasks_Aoi(CImage& mask24, CImage& dst, RECT* area, bool* bands, bool anyMode) {
    if (!hasPixels(mask24, 24) || !area || !bands)
        return;
    const int left = std::max<int>(area->left, 0), top = std::max<int>(area->top, 0);
    const int right = std::min<int>(area->right, mask24.GetWidth() - 1);
    const int bottom = std::min<int>(area->bottom, mask24.GetHeight() - 1);
    if (right < left || bottom < top)
        return;
    const CImage maskCopy = &mask24 == &dst ? mask24 : CImage();
    const CImage& mask = &mask24 == &dst ? maskCopy : mask24;
    const int w = right - left + 1, h = bottom - top + 1;
    if (!dst.Reallocate(w, h, 8))
        return;
    dst.Set(kSet);
    RowTable<BYTE> out(dst);
    const int selected = selection(bands);
    for (int y = 0; y < h; ++y)
        mergeRow(mask.GetPtrXY(left, top + y), out[y], w - 1, selected, anyMode);
}

void Merge_BandMasks_Aligned(CImage& a, CImage& b, CImage& c, CImage& dst, bool* options) {
    if (!hasPixels(a, 8) || !hasPixels(b, 8) || !hasPixels(c, 8))
        return;
    const int w = a.GetWidth(), h = a.GetHeight();
    if (b.GetWidth() != w || b.GetHeight() != h || c.GetWidth() != w || c.GetHeight() != h)
        return;
    // dst may be one of the inputs: read from copies then.
    const bool aliased = &dst == &a || &dst == &b || &dst == &c;
    const CImage ca = aliased ? a : CImage(), cb = aliased ? b : CImage(), cc = aliased ? c : CImage();
    const CImage& ia = aliased ? ca : a;
    const CImage& ib = aliased ? cb : b;
    const CImage& ic = aliased ? cc : c;
    if (!dst.Reallocate(w, h, 8))
        return;
    RowTable<const BYTE> ra(ia), rb(ib), rc(ic);
    Shift sa, sc;
    if (options && options[1]) {
        sa = bestShift(rb, ra, w, h);
        sc = bestShift(rb, rc, w, h);
    }
    RowTable<BYTE> out(dst);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict pb = rb[y];
        const BYTE* __restrict pa = ra[y + sa.dy] + sa.dx;
        const BYTE* __restrict pc = rc[y + sc.dy] + sc.dx;
        BYTE* __restrict d = out[y];
        for (int x = 1; x <= w - 2; ++x)
            d[x] = (pb[x] >= kInkBelow && pa[x] >= kInkBelow && pc[x] >= kInkBelow) ? kLight : 0;
    }
    dst.FrameRectangle(0, 0, w - 1, h - 1, kLight);
}
