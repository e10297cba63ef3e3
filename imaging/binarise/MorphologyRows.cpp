// The morphology row with Highway: every tap of the element is one unaligned load and one byte minimum
// or maximum, the two-level marks one compare pair and a select.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/binarise/MorphologyRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/binarise/MorphologyRows.h"

#include <algorithm>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

struct Tap {
    int dx, dy;
};
constexpr Tap kAxis[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
constexpr Tap kRing[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
constexpr Tap kRingAndAxis2[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1},  {1, -1}, {-1, -1},
                                 {1, 1}, {-1, 1}, {2, 0},  {-2, 0}, {0, 2},  {0, -2}};
constexpr Tap kRound5[] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
                           {2, -1},  {-2, 0}, {-1, 0}, {1, 0},   {2, 0},   {-2, 1}, {-1, 1},
                           {0, 1},   {1, 1},  {2, 1},  {-1, 2},  {0, 2},   {1, 2}};

template <int Element> constexpr const auto& elementTaps() {
    if constexpr (Element == 2)
        return kRing;
    else if constexpr (Element == 3)
        return kRingAndAxis2;
    else if constexpr (Element == 4)
        return kRound5;
    else
        return kAxis;
}

// The element's taps are compile-time offsets from five row pointers, so every load is one addressing
// mode and nothing spills.
template <int Element, bool UseMax, MorphFinish Finish>
void morphRowOf(const uint8_t* const rowsIn[5], uint8_t* HWY_RESTRICT out, int n) {
    constexpr auto& taps = elementTaps<Element>();
    constexpr size_t kTaps = sizeof(taps) / sizeof(taps[0]);
    const uint8_t* rows[5] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3], rowsIn[4]};
    const hn::ScalableTag<uint8_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto mid = hn::Set(d, 128);
    auto fold = [](V a, V b) HWY_ATTR { return UseMax ? hn::Max(a, b) : hn::Min(a, b); };
    auto block = [&](int x) HWY_ATTR {
        V acc = hn::LoadU(d, rows[taps[0].dy + 2] + x + taps[0].dx);
        if constexpr (Finish == MorphFinish::Spread) {
            V lo = acc;
            [&]<size_t... K>(std::index_sequence<K...>) HWY_ATTR {
                ((lo = hn::Min(lo, hn::LoadU(d, rows[taps[K + 1].dy + 2] + x + taps[K + 1].dx)),
                  acc = hn::Max(acc, hn::LoadU(d, rows[taps[K + 1].dy + 2] + x + taps[K + 1].dx))),
                 ...);
            }
            (std::make_index_sequence<kTaps - 1>());
            hn::StoreU(hn::Sub(acc, lo), d, out + x);
            return;
        }
        [&]<size_t... K>(std::index_sequence<K...>) HWY_ATTR {
            ((acc = fold(acc, hn::LoadU(d, rows[taps[K + 1].dy + 2] + x + taps[K + 1].dx))), ...);
        }
        (std::make_index_sequence<kTaps - 1>());
        if constexpr (Finish == MorphFinish::Value) {
            hn::StoreU(acc, d, out + x);
        } else {
            // As signed bytes v < 128 is v >= 0, and v > 128 is (v ^ 128) > 0.
            const auto c = hn::LoadU(d, rows[2] + x);
            const auto sc = hn::BitCast(di, c), sacc = hn::BitCast(di, acc);
            const auto minusOne = hn::Set(di, -1), zero = hn::Zero(di);
            auto above = [&](auto v) HWY_ATTR { return hn::Gt(hn::Xor(v, hn::BitCast(di, mid)), zero); };
            if constexpr (Finish == MorphFinish::InkTouchingBackground) {
                const auto mark = hn::And(hn::Gt(sc, minusOne), above(sacc));
                hn::StoreU(hn::IfThenElse(hn::RebindMask(d, mark), hn::Set(d, 250), c), d, out + x);
            } else {
                const auto mark = hn::And(above(sc), hn::Gt(sacc, minusOne));
                hn::StoreU(hn::IfThenElse(hn::RebindMask(d, mark), hn::Set(d, 10), c), d, out + x);
            }
        }
    };
    if (n >= lanes) {
        // The last vector ends at n, overlapping the one before: no input row is out.
        for (int x = 0;; x = std::min(x + lanes, n - lanes)) {
            block(x);
            if (x == n - lanes)
                return;
        }
    }
    for (int x = 0; x < n; ++x) {
        uint8_t acc = rows[taps[0].dy + 2][x + taps[0].dx], lo = acc;
        for (size_t k = 1; k < kTaps; ++k) {
            const uint8_t v = rows[taps[k].dy + 2][x + taps[k].dx];
            acc = UseMax || Finish == MorphFinish::Spread ? std::max(acc, v) : std::min(acc, v);
            lo = std::min(lo, v);
        }
        const uint8_t c = rows[2][x];
        if constexpr (Finish == MorphFinish::Spread)
            out[x] = static_cast<uint8_t>(acc - lo);
        else if constexpr (Finish == MorphFinish::Value)
            out[x] = acc;
        else if constexpr (Finish == MorphFinish::InkTouchingBackground)
            out[x] = c < 128 && acc > 128 ? 250 : c;
        else
            out[x] = c > 128 && acc < 128 ? 10 : c;
    }
}

// The two-level marks with the element folded in two passes. The centre may join the fold: a marked
// pixel lies on the far side of 128 from what it is looking for, so it cannot make the mark. With it, the
// 3 x 3 ring is a column fold of three rows followed by a row fold of three, the round 5 x 5 element is
// the 5 x 3 and the 3 x 5 boxes, and the ring with the axis pixels two out is the 3 x 3 box and those four.
// The column folds go to scratch (two rows of n + 4), the row folds read them back.
template <int Element, MorphFinish Finish>
void twoLevelRowOf(const uint8_t* const rowsIn[5], uint8_t* HWY_RESTRICT out, int n,
                   uint8_t* HWY_RESTRICT scratch) {
    constexpr bool kMax = Finish == MorphFinish::InkTouchingBackground;
    constexpr int m = Element == 2 ? 1 : 2; // the reach along a row
    const uint8_t* HWY_RESTRICT r0 = rowsIn[0];
    const uint8_t* HWY_RESTRICT r1 = rowsIn[1];
    const uint8_t* HWY_RESTRICT r2 = rowsIn[2];
    const uint8_t* HWY_RESTRICT r3 = rowsIn[3];
    const uint8_t* HWY_RESTRICT r4 = rowsIn[4];
    const hn::ScalableTag<uint8_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int len = n + 2 * m; // columns -m .. n + m - 1; column c at index c + m
    if (n < lanes) {
        const uint8_t* rows[5] = {r0, r1, r2, r3, r4};
        return morphRowOf<Element, kMax, Finish>(rows, out, n);
    }
    auto fold = [](V a, V b) HWY_ATTR { return kMax ? hn::Max(a, b) : hn::Min(a, b); };
    uint8_t* HWY_RESTRICT v3 = scratch;
    uint8_t* HWY_RESTRICT v5 = scratch + len;
    // Overlapping last vectors end the passes at their ends: a lane computed twice gets the same value.
    auto each = [](int count, int step, auto&& body) HWY_ATTR {
        for (int x = 0;; x = std::min(x + step, count - step)) {
            body(x);
            if (x == count - step)
                return;
        }
    };
    each(len, lanes, [&](int i) HWY_ATTR {
        const int c = i - m;
        const V v = fold(fold(hn::LoadU(d, r1 + c), hn::LoadU(d, r2 + c)), hn::LoadU(d, r3 + c));
        hn::StoreU(v, d, v3 + i);
        if constexpr (Element == 4)
            hn::StoreU(fold(v, fold(hn::LoadU(d, r0 + c), hn::LoadU(d, r4 + c))), d, v5 + i);
    });
    const auto mid = hn::Set(d, 128);
    each(n, lanes, [&](int x) HWY_ATTR {
        const int i = x + m;
        V acc = fold(fold(hn::LoadU(d, v3 + i - 1), hn::LoadU(d, v3 + i)), hn::LoadU(d, v3 + i + 1));
        if constexpr (Element == 3) {
            acc = fold(acc, fold(hn::LoadU(d, r2 + x - 2), hn::LoadU(d, r2 + x + 2)));
            acc = fold(acc, fold(hn::LoadU(d, r0 + x), hn::LoadU(d, r4 + x)));
        } else if constexpr (Element == 4) {
            acc = fold(fold(acc, hn::LoadU(d, v3 + i - 2)), hn::LoadU(d, v3 + i + 2));
            acc = fold(fold(acc, hn::LoadU(d, v5 + i - 1)),
                       fold(hn::LoadU(d, v5 + i), hn::LoadU(d, v5 + i + 1)));
        }
        const auto c = hn::LoadU(d, r2 + x);
        const auto sc = hn::BitCast(di, c), sacc = hn::BitCast(di, acc);
        const auto minusOne = hn::Set(di, -1), zero = hn::Zero(di);
        auto above = [&](auto v) HWY_ATTR { return hn::Gt(hn::Xor(v, hn::BitCast(di, mid)), zero); };
        if constexpr (kMax) {
            const auto mark = hn::And(hn::Gt(sc, minusOne), above(sacc));
            hn::StoreU(hn::IfThenElse(hn::RebindMask(d, mark), hn::Set(d, 250), c), d, out + x);
        } else {
            const auto mark = hn::And(above(sc), hn::Gt(sacc, minusOne));
            hn::StoreU(hn::IfThenElse(hn::RebindMask(d, mark), hn::Set(d, 10), c), d, out + x);
        }
    });
}

// The two-level marks of the 3 x 3 ring on a row written in place, no row copied first: the element is
// the row fold of three columns (h) of three rows, and every original row's h is formed once, while the
// row is still as it was, into a ring of three kept by the caller. One pass forms hAbove from the row
// above and marks the row from the three h; the centre is read from the row it writes, which a lane
// computed twice may find already marked: a marked pixel lies on the other side of 128 from the ones
// that get marked, so it is left as it is, as the first time.
template <MorphFinish Finish>
bool twoLevelRingInPlace(const uint8_t* HWY_RESTRICT above, uint8_t* HWY_RESTRICT row,
                         const uint8_t* HWY_RESTRICT hRow, const uint8_t* HWY_RESTRICT hBelow,
                         uint8_t* HWY_RESTRICT hAbove, int n, uint8_t a, uint8_t b) {
    constexpr bool kMax = Finish == MorphFinish::InkTouchingBackground;
    constexpr uint8_t kMark = kMax ? 250 : 10;
    const hn::ScalableTag<uint8_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto fold = [](V a, V b) HWY_ATTR { return kMax ? hn::Max(a, b) : hn::Min(a, b); };
    auto fold1 = [](uint8_t a, uint8_t b) { return kMax ? std::max(a, b) : std::min(a, b); };
    auto level = [&](uint8_t v) { return v == a || v == b; };
    const bool ends = level(above[-1]) && level(above[n]);
    if (n < lanes) {
        bool levels = ends;
        for (int x = 0; x < n; ++x) {
            levels = levels && level(above[x]);
            const uint8_t h = fold1(fold1(above[x - 1], above[x]), above[x + 1]);
            hAbove[x] = h;
            const uint8_t acc = fold1(fold1(h, hRow[x]), hBelow[x]);
            const uint8_t c = row[x];
            if constexpr (kMax)
                row[x] = c < 128 && acc > 128 ? kMark : c;
            else
                row[x] = c > 128 && acc < 128 ? kMark : c;
        }
        return levels;
    }
    const auto mid = hn::Set(d, 128);
    const auto minusOne = hn::Set(di, -1), zero = hn::Zero(di);
    const V va = hn::Set(d, a), vb = hn::Set(d, b);
    auto levels = hn::Eq(va, va);
    for (int x = 0;; x = std::min(x + lanes, n - lanes)) {
        const V centre = hn::LoadU(d, above + x);
        levels = hn::And(levels, hn::Or(hn::Eq(centre, va), hn::Eq(centre, vb)));
        const V h = fold(fold(hn::LoadU(d, above + x - 1), centre), hn::LoadU(d, above + x + 1));
        hn::StoreU(h, d, hAbove + x);
        const V acc = fold(fold(h, hn::LoadU(d, hRow + x)), hn::LoadU(d, hBelow + x));
        const auto c = hn::LoadU(d, row + x);
        const auto sc = hn::BitCast(di, c), sacc = hn::BitCast(di, acc);
        auto over = [&](auto v) HWY_ATTR { return hn::Gt(hn::Xor(v, hn::BitCast(di, mid)), zero); };
        const auto mark =
            kMax ? hn::And(hn::Gt(sc, minusOne), over(sacc)) : hn::And(over(sc), hn::Gt(sacc, minusOne));
        hn::StoreU(hn::IfThenElse(hn::RebindMask(d, mark), hn::Set(d, kMark), c), d, row + x);
        if (x == n - lanes)
            return ends && hn::AllTrue(d, levels);
    }
}

bool TwoLevelRingRow(const uint8_t* above, uint8_t* row, const uint8_t* hRow, const uint8_t* hBelow,
                     uint8_t* hAbove, int n, MorphFinish finish, uint8_t a, uint8_t b) {
    if (finish == MorphFinish::InkTouchingBackground)
        return twoLevelRingInPlace<MorphFinish::InkTouchingBackground>(above, row, hRow, hBelow, hAbove, n, a,
                                                                       b);
    return twoLevelRingInPlace<MorphFinish::BackgroundTouchingInk>(above, row, hRow, hBelow, hAbove, n, a, b);
}

void MorphRowTwoLevel(const uint8_t* const rows[5], int element, MorphFinish finish, uint8_t* out, int n,
                      uint8_t* scratch) {
    const bool ink = finish == MorphFinish::InkTouchingBackground;
    switch (element) {
    case 2:
        return ink ? twoLevelRowOf<2, MorphFinish::InkTouchingBackground>(rows, out, n, scratch)
                   : twoLevelRowOf<2, MorphFinish::BackgroundTouchingInk>(rows, out, n, scratch);
    case 3:
        return ink ? twoLevelRowOf<3, MorphFinish::InkTouchingBackground>(rows, out, n, scratch)
                   : twoLevelRowOf<3, MorphFinish::BackgroundTouchingInk>(rows, out, n, scratch);
    case 4:
        return ink ? twoLevelRowOf<4, MorphFinish::InkTouchingBackground>(rows, out, n, scratch)
                   : twoLevelRowOf<4, MorphFinish::BackgroundTouchingInk>(rows, out, n, scratch);
    default:
        return ink ? morphRowOf<1, true, MorphFinish::InkTouchingBackground>(rows, out, n)
                   : morphRowOf<1, false, MorphFinish::BackgroundTouchingInk>(rows, out, n);
    }
}

template <int Element>
void morphRowElement(const uint8_t* const rows[5], bool useMax, MorphFinish finish, uint8_t* out, int n) {
    // The two-level marks pair ink touching background with the maximum and the reverse with the minimum.
    switch (finish) {
    case MorphFinish::InkTouchingBackground:
        return morphRowOf<Element, true, MorphFinish::InkTouchingBackground>(rows, out, n);
    case MorphFinish::BackgroundTouchingInk:
        return morphRowOf<Element, false, MorphFinish::BackgroundTouchingInk>(rows, out, n);
    case MorphFinish::Spread:
        return morphRowOf<Element, true, MorphFinish::Spread>(rows, out, n);
    case MorphFinish::Value:
        break;
    }
    if (useMax)
        morphRowOf<Element, true, MorphFinish::Value>(rows, out, n);
    else
        morphRowOf<Element, false, MorphFinish::Value>(rows, out, n);
}

void MorphRow(const uint8_t* const rows[5], int element, bool useMax, MorphFinish finish, uint8_t* out,
              int n) {
    switch (element) {
    case 2:
        return morphRowElement<2>(rows, useMax, finish, out, n);
    case 3:
        return morphRowElement<3>(rows, useMax, finish, out, n);
    case 4:
        return morphRowElement<4>(rows, useMax, finish, out, n);
    default:
        return morphRowElement<1>(rows, useMax, finish, out, n);
    }
}

// One row of the level count: a is the first level, *levelB the second (a while none other was met),
// updated to the first other value met; true when the row holds a value that is neither.
bool RowHoldsThirdLevel(const uint8_t* p, int w, uint8_t a, uint8_t* levelB) {
    const hn::ScalableTag<uint8_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    uint8_t b = *levelB;
    const auto va = hn::Set(d, a);
    auto vb = hn::Set(d, b);
    {
        int x = 0;
        // Four vectors share one test: while only the first level has been met (paper before the first
        // mark), that they all hold it.
        if (b == a)
            for (; x + 4 * lanes <= w; x += 4 * lanes) {
                const auto v0 = hn::LoadU(d, p + x), v1 = hn::LoadU(d, p + x + lanes);
                const auto v2 = hn::LoadU(d, p + x + 2 * lanes), v3 = hn::LoadU(d, p + x + 3 * lanes);
                if (!hn::AllTrue(d, hn::And(hn::And(hn::Eq(v0, va), hn::Eq(v1, va)),
                                            hn::And(hn::Eq(v2, va), hn::Eq(v3, va)))))
                    break;
            }
        // Once both levels are known, that they all hold one of them.
        if (b != a)
            for (; x + 4 * lanes <= w; x += 4 * lanes) {
                const auto v0 = hn::LoadU(d, p + x), v1 = hn::LoadU(d, p + x + lanes);
                const auto v2 = hn::LoadU(d, p + x + 2 * lanes), v3 = hn::LoadU(d, p + x + 3 * lanes);
                const auto m0 = hn::Or(hn::Eq(v0, va), hn::Eq(v0, vb));
                const auto m1 = hn::Or(hn::Eq(v1, va), hn::Eq(v1, vb));
                const auto m2 = hn::Or(hn::Eq(v2, va), hn::Eq(v2, vb));
                const auto m3 = hn::Or(hn::Eq(v3, va), hn::Eq(v3, vb));
                if (!hn::AllTrue(d, hn::And(hn::And(m0, m1), hn::And(m2, m3)))) {
                    *levelB = b;
                    return true;
                }
            }
        for (; x + lanes <= w; x += lanes) {
            const auto v = hn::LoadU(d, p + x);
            if (b == a) {
                const intptr_t other = hn::FindFirstTrue(d, hn::Ne(v, va));
                if (other < 0)
                    continue;
                b = p[x + other];
                vb = hn::Set(d, b);
            }
            if (!hn::AllTrue(d, hn::Or(hn::Eq(v, va), hn::Eq(v, vb)))) {
                *levelB = b;
                return true;
            }
        }
        for (; x < w; ++x) {
            if (b == a && p[x] != a)
                b = p[x];
            if (p[x] != a && p[x] != b) {
                *levelB = b;
                return true;
            }
        }
    }
    *levelB = b;
    return false;
}

// Any value present serves as the first level and any other as the second: the answer is whether a
// third exists, so the rows are read once, in the order given, and the second level is the first other
// value met.
bool MoreThanTwoLevels(const uint8_t* first, ptrdiff_t step, int w, int h) {
    const uint8_t a = first[0];
    uint8_t b = a;
    for (int y = 0; y < h; ++y)
        if (RowHoldsThirdLevel(first + y * step, w, a, &b))
            return true;
    return false;
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(MorphRow);
HWY_EXPORT(MorphRowTwoLevel);
HWY_EXPORT(TwoLevelRingRow);
HWY_EXPORT(MoreThanTwoLevels);
HWY_EXPORT(RowHoldsThirdLevel);

bool rowHoldsThirdLevel(const uint8_t* row, int w, uint8_t a, uint8_t* levelB) {
    return HWY_DYNAMIC_DISPATCH(RowHoldsThirdLevel)(row, w, a, levelB);
}

bool moreThanTwoLevels(const uint8_t* first, ptrdiff_t step, int w, int h) {
    return HWY_DYNAMIC_DISPATCH(MoreThanTwoLevels)(first, step, w, h);
}

void morphRow(const uint8_t* const rows[5], int element, bool useMax, MorphFinish finish, uint8_t* out,
              int n) {
    HWY_DYNAMIC_DISPATCH(MorphRow)(rows, element, useMax, finish, out, n);
}

void morphRowTwoLevel(const uint8_t* const rows[5], int element, MorphFinish finish, uint8_t* out, int n,
                      uint8_t* scratch) {
    HWY_DYNAMIC_DISPATCH(MorphRowTwoLevel)(rows, element, finish, out, n, scratch);
}

bool twoLevelRingRow(const uint8_t* above, uint8_t* row, const uint8_t* hRow, const uint8_t* hBelow,
                     uint8_t* hAbove, int n, MorphFinish finish, uint8_t a, uint8_t b) {
    return HWY_DYNAMIC_DISPATCH(TwoLevelRingRow)(above, row, hRow, hBelow, hAbove, n, finish, a, b);
}

} // namespace quindle::simd
#endif
