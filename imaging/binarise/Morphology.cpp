// Morphology of 8-bit ink images: two thinnings by contour-pixel removal (8-neighbour crossing number),
// erosion and dilation with small structuring elements in a two-level and a grey-level form, and three
// widenings of strokes, and the morphological gradient (maximum less minimum over an element). Ink is
// dark: below 128; background above 128.
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "Trace.h"
#include "imaging/binarise/MorphologyRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using quindle::imaging::hasByteRows;
using quindle::imaging::RowTable;

namespace {

constexpr BYTE kRemoved = 250;

bool isInkImage(const CImage& img) {
    return img.GetBitCount() == 8 && hasByteRows(img);
}

// The signed byte step from a row to the one below it.
int rowStepOf(const CImage& img) {
    int step = 0;
    img.GetPtrXY(0, 0, &step);
    return step;
}

// Crossing table over the eight neighbours N, NE, E, SE, S, SW, W, NW as bits 0..7: the number of
// neighbours set (B) and the number of 0 -> 1 steps around the circle (A).
struct Crossing {
    std::array<BYTE, 256> count{}, transitions{};
    constexpr Crossing() {
        for (int m = 0; m < 256; ++m) {
            count[static_cast<size_t>(m)] = static_cast<BYTE>(std::popcount(static_cast<unsigned>(m)));
            int a = 0;
            for (int i = 0; i < 8; ++i)
                a += !((m >> i) & 1) && ((m >> ((i + 1) & 7)) & 1);
            transitions[static_cast<size_t>(m)] = static_cast<BYTE>(a);
        }
    }
};
constexpr Crossing kCrossing;

// Neighbour offsets N, NE, E, SE, S, SW, W, NW for a row step.
std::array<ptrdiff_t, 8> ringOffsets(ptrdiff_t rs) {
    return {-rs, -rs + 1, 1, rs + 1, rs, rs - 1, -1, -rs - 1};
}

template <int Below> inline int ringPattern(const BYTE* p, const std::array<ptrdiff_t, 8>& off) {
    int m = 0;
    for (int i = 0; i < 8; ++i)
        m |= (p[off[static_cast<size_t>(i)]] < Below) << i;
    return m;
}

// Structuring elements (the centre never included) and the frame each keeps from the image edges.
struct Element {
    std::vector<std::array<int, 2>> offsets; // dx, dy
    int margin;
    int size; // 1 to 4, the element of the SIMD row pass
};

Element elementOf(int size) {
    Element e;
    e.size = size >= 2 && size <= 4 ? size : 1;
    e.offsets = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    e.margin = 1;
    if (size == 2 || size == 3) {
        e.offsets.insert(e.offsets.end(), {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}});
        if (size == 3) {
            e.offsets.insert(e.offsets.end(), {{2, 0}, {-2, 0}, {0, 2}, {0, -2}});
            e.margin = 2;
        }
    } else if (size == 4) {
        e.offsets.clear();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((dx || dy) && !(std::abs(dx) == 2 && std::abs(dy) == 2))
                    e.offsets.push_back({dx, dy});
        e.margin = 2;
    }
    return e;
}

// Spread: the maximum less the minimum over the element (the morphological gradient).
enum class ElementOp { Min, Max, InkTouchingBackground, BackgroundTouchingInk, Spread };

// Applies an element operation to the pixels inside the element's frame, as judged on the image before
// the call. Output rows are taken in the order of memory (bottom-up, the way rows are stored); an output
// row overwrites its source row, so the rows from the current one down to the frame are read from a
// ring of their originals, and the rows above are still as they were. Each output row is one SIMD pass
// taking every tap of the element.
void applyElement(CImage& img, const Element& e, ElementOp op) {
    const int W = img.GetWidth(), H = img.GetHeight(), m = e.margin;
    if (W <= 2 * m || H <= 2 * m)
        return;
    const RowTable<BYTE> rows(img);
    const int n = W - 2 * m;
    const int ringRows = m + 1;
    const int lastRow = H - m - 1;
    std::vector<BYTE> ring(static_cast<size_t>(ringRows) * W);
    auto kept = [&](int r) { return ring.data() + static_cast<size_t>(r % ringRows) * W; };
    auto original = [&](int r, int y) -> const BYTE* { return r >= y && r <= lastRow ? kept(r) : rows[r]; };
    const bool useMax = op == ElementOp::Max || op == ElementOp::InkTouchingBackground;
    const quindle::simd::MorphFinish finish =
        op == ElementOp::InkTouchingBackground   ? quindle::simd::MorphFinish::InkTouchingBackground
        : op == ElementOp::BackgroundTouchingInk ? quindle::simd::MorphFinish::BackgroundTouchingInk
        : op == ElementOp::Spread                ? quindle::simd::MorphFinish::Spread
                                                 : quindle::simd::MorphFinish::Value;
    const bool twoLevel = finish == quindle::simd::MorphFinish::InkTouchingBackground ||
                          finish == quindle::simd::MorphFinish::BackgroundTouchingInk;
    std::vector<BYTE> scratch(twoLevel ? 2 * (static_cast<size_t>(n) + 4) : 0);
    for (int y = lastRow; y >= m; --y) {
        std::memcpy(kept(y), rows[y], static_cast<size_t>(W));
        const BYTE* around[5];
        for (int k = 0; k < 5; ++k) {
            const int r = std::clamp(y - 2 + k, 0, H - 1); // the rows the element reaches lie inside
            around[k] = original(r, y) + m;
        }
        if (!twoLevel)
            quindle::simd::morphRow(around, e.size, useMax, finish, rows[y] + m, n);
        else
            quindle::simd::morphRowTwoLevel(around, e.size, finish, rows[y] + m, n, scratch.data());
    }
}

// True when the image holds more than two distinct grey levels, read in the order of memory.
bool isGreyLevel(const CImage& img) {
    const RowTable<const BYTE> rows(img);
    const int H = img.GetHeight();
    return quindle::simd::moreThanTwoLevels(rows[H - 1], -rows.step(), img.GetWidth(), H);
}

// The two-level marks of the 3 x 3 ring (erosion, or dilation with ink), unless the image holds more than
// two levels: then false, with the image as it was. The levels are counted bottom up, each row in the
// pass that reads it as the row above: the pass tells whether the row holds only the levels met so far,
// and only a row that does not is counted again on its own. The marks need no copy of a row: the row fold
// of three columns of each original row is kept, in a ring of three, from before the row is written. A
// third level met undoes the marks made, down from the row whose pass met it: they hold the mark value
// and were the level on the marked side of 128. Where that cannot be told (the mark value is a level, or
// both levels lie on the marked side), every row is counted before the next mark.
bool ringMarksOnTwoLevels(CImage& img, bool ink) {
    const int W = img.GetWidth(), H = img.GetHeight();
    const RowTable<BYTE> rows(img);
    const BYTE a = rows[H - 1][0];
    BYTE b = a;
    const BYTE mark = ink ? 250 : 10;
    auto marked = [&](BYTE v) { return ink ? v < 128 : v > 128; };
    bool counted = false; // every row counted
    auto count = [&](int y) {
        const bool knewB = b != a;
        if (quindle::simd::rowHoldsThirdLevel(rows[y], W, a, &b))
            return false;
        if (!knewB && b != a && (a == mark || b == mark || (marked(a) && marked(b)))) {
            for (int r = y - 1; r >= 0; --r)
                if (quindle::simd::rowHoldsThirdLevel(rows[r], W, a, &b))
                    return false;
            counted = true;
        }
        return true;
    };
    if (W <= 2 || H <= 2) {
        for (int y = H - 1; y >= 0; --y)
            if (!count(y))
                return false;
        return true;
    }
    const int n = W - 2, lastRow = H - 2;
    if (!count(H - 1) || (!counted && !count(H - 2)))
        return false;
    std::vector<BYTE> folds(3 * static_cast<size_t>(n));
    BYTE* h[3] = {folds.data(), folds.data() + n, folds.data() + 2 * n};
    auto rowFold = [&](const BYTE* r, BYTE* out) {
        for (int x = 0; x < n; ++x)
            out[x] = ink ? std::max({r[x - 1], r[x], r[x + 1]}) : std::min({r[x - 1], r[x], r[x + 1]});
    };
    rowFold(rows[lastRow + 1] + 1, h[0]); // below
    rowFold(rows[lastRow] + 1, h[1]);     // the row
    const quindle::simd::MorphFinish finish = ink ? quindle::simd::MorphFinish::InkTouchingBackground
                                                  : quindle::simd::MorphFinish::BackgroundTouchingInk;
    for (int y = lastRow; y >= 1; --y) {
        const bool levels =
            quindle::simd::twoLevelRingRow(rows[y - 1] + 1, rows[y] + 1, h[1], h[0], h[2], n, finish, a, b);
        if (!levels && !counted) {
            const BYTE b0 = b;
            if (!count(y - 1)) {
                const BYTE was = b0 == a ? a : marked(a) ? a : b0;
                for (int r = y; r <= lastRow; ++r)
                    std::replace(rows[r] + 1, rows[r] + 1 + n, mark, was);
                return false;
            }
        }
        std::swap(h[0], h[1]); // the row becomes the one below
        std::swap(h[1], h[2]); // the row above becomes the row
    }
    return true;
}

// The two-level marks of element size with op, or false (the image as it was) on more than two levels.
bool marksOnTwoLevels(CImage& img, int size, ElementOp op) {
    const Element e = elementOf(size);
    if (e.size == 2)
        return ringMarksOnTwoLevels(img, op == ElementOp::InkTouchingBackground);
    if (isGreyLevel(img))
        return false;
    applyElement(img, e, op);
    return true;
}

// The four axis neighbours of every ink pixel of the copy with x0 <= x < x1 and y0 <= y < y1 become 0;
// the ink is judged on the copy, so a widened pixel does not widen further in the same call.
void widen(CImage& img, int x0, int x1, int y0, int y1) {
    if (x0 >= x1 || y0 >= y1)
        return;
    const CImage copy(img);
    const RowTable<const BYTE> src(copy);
    const RowTable<BYTE> dst(img);
    for (int y = y0; y < y1; ++y) {
        const BYTE* __restrict s = src[y];
        BYTE* __restrict up = dst[y - 1];
        BYTE* __restrict mid = dst[y];
        BYTE* __restrict down = dst[y + 1];
        for (int x = x0; x < x1; ++x) {
            if (s[x] < 128) {
                up[x] = 0;
                down[x] = 0;
                mid[x - 1] = 0;
                mid[x + 1] = 0;
            }
        }
    }
}

} // namespace

void ImageThinning(CImage& img, int maxPasses) {
    if (!isInkImage(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const ptrdiff_t rs = rowStepOf(img);
    const auto ring = ringOffsets(rs);
    // The ring with the axis neighbours replaced by the pixels two steps out.
    const std::array<ptrdiff_t, 8> wide = {-2 * rs, -rs + 1, 2, rs + 1, 2 * rs, rs - 1, -2, -rs - 1};
    const RowTable<BYTE> rows(img);
    std::vector<BYTE*> removed;
    int passes = 0;
    while (passes < maxPasses) {
        ++passes;
        removed.clear();
        for (int y = 2; y <= H - 3; ++y) {
            BYTE* row = rows[y];
            for (int x = 2; x <= W - 3; ++x) {
                BYTE* p = row + x;
                if (*p >= 128)
                    continue;
                const int b = ringPattern<128>(p, ring);
                const int count = kCrossing.count[static_cast<size_t>(b)];
                if (count < 2 || count > 6 || kCrossing.transitions[static_cast<size_t>(b)] != 1)
                    continue;
                const int c = ringPattern<128>(p, wide);
                if (kCrossing.transitions[static_cast<size_t>(c)] == 1 &&
                    kCrossing.count[static_cast<size_t>(c)] > 2)
                    removed.push_back(p);
            }
        }
        for (BYTE* p : removed)
            *p = kRemoved;
        if (removed.empty())
            break;
    }
    if (maxPasses > 8)
        Trace("Total Iterations = %d\n", passes);
}

void ImageThinning0(CImage& img, int maxPasses) {
    if (!isInkImage(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    const auto ring = ringOffsets(rowStepOf(img));
    const RowTable<BYTE> rows(img);
    // Every pass judges the image left by the one before; removals are written once the pass is done.
    std::vector<BYTE*> removed;
    for (int pass = 0; pass < maxPasses; ++pass) {
        removed.clear();
        for (int y = 1; y <= H - 2; ++y) {
            BYTE* row = rows[y];
            for (int x = 1; x <= W - 2; ++x) {
                BYTE* p = row + x;
                if (*p >= 128)
                    continue;
                const int b = ringPattern<129>(p, ring);
                const int count = kCrossing.count[static_cast<size_t>(b)];
                if (count >= 2 && count <= 6 && kCrossing.transitions[static_cast<size_t>(b)] == 1)
                    removed.push_back(p);
            }
        }
        for (BYTE* p : removed)
            *p = kRemoved;
        if (removed.empty())
            break;
    }
}

void ImageErosion(CImage& img) {
    if (!isInkImage(img))
        return;
    applyElement(img, elementOf(1), ElementOp::InkTouchingBackground);
}

void ImageErosion(CImage& img, int size) {
    if (!isInkImage(img))
        return;
    if (!marksOnTwoLevels(img, size, ElementOp::BackgroundTouchingInk))
        ImageErosionGrayLevel(img, size, 230);
}

void ImageDilation(CImage& img, int size) {
    if (!isInkImage(img))
        return;
    if (!marksOnTwoLevels(img, size, ElementOp::InkTouchingBackground))
        ImageDilationGrayLevel(img, size, 230);
}

void ImageErosionGrayLevel(CImage& img, int size, int) {
    if (!isInkImage(img))
        return;
    applyElement(img, elementOf(size), ElementOp::Min);
}

void ImageDilationGrayLevel(CImage& img, int size, int) {
    if (!isInkImage(img))
        return;
    applyElement(img, elementOf(size), ElementOp::Max);
}

void MinMaxGradient(CImage& img, int kind) {
    if (!isInkImage(img))
        return;
    applyElement(img, elementOf(kind), ElementOp::Spread);
}

void ImageWidenning(CImage& img) {
    if (!isInkImage(img))
        return;
    widen(img, 1, img.GetWidth() - 1, 1, img.GetHeight() - 1);
}

void ImageWidenning_AOI(CImage& img, RECT& rect) {
    if (!isInkImage(img))
        return;
    // Kept one pixel from every edge, so that the neighbours written stay inside the image.
    const int x0 = std::max<int>(rect.left, 1), x1 = std::min<int>(rect.right, img.GetWidth() - 1);
    const int y0 = std::max<int>(rect.top, 1), y1 = std::min<int>(rect.bottom, img.GetHeight() - 1);
    widen(img, x0, x1, y0, y1);
}

void ImageWidenningSpacial(CImage& img) {
    if (!isInkImage(img))
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W < 7 || H < 3)
        return;
    const CImage copy(img);
    const RowTable<const BYTE> src(copy);
    const RowTable<BYTE> dst(img);
    for (int y = 1; y <= H - 2; ++y) {
        const BYTE* __restrict n = src[y - 1];
        const BYTE* __restrict c = src[y];
        const BYTE* __restrict s = src[y + 1];
        BYTE* __restrict up = dst[y - 1];
        BYTE* __restrict mid = dst[y];
        BYTE* __restrict down = dst[y + 1];
        for (int x = 3; x <= W - 4; ++x) {
            if (c[x] >= 128)
                continue;
            // A vertical stroke here: widen sideways where no other stroke lies two and three pixels out.
            if (n[x] < 128 || s[x] < 128) {
                if (c[x - 2] > 128 && c[x - 3] > 128)
                    mid[x - 1] = 0;
                if (c[x + 2] > 128 && c[x + 3] > 128)
                    mid[x + 1] = 0;
            }
            if (c[x - 1] < 128 || c[x + 1] < 128) {
                up[x] = 0;
                down[x] = 0;
            }
        }
    }
}
