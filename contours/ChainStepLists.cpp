// The step lists of the min/max search with Highway: a vector of steps is coded and the entries it keeps
// are moved to its front by one lane shuffle from a table and stored, so that a step costs a fraction of
// an operation; the portable fallback takes every step without a branch.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "contours/ChainStepLists.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "contours/ChainStepLists.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Vectors of at most 8 lanes, whose masks index a table of 256 rows. (Highway's own compressing store
// builds its table of indices on the stack at every call in this version.)
using Lanes8 = hn::CappedTag<int32_t, 8>;

// Row b: the lanes whose bits are set in b, in order, then zeros.
struct KeptLanes {
    uint8_t lane[256][8];
};

constexpr KeptLanes makeKeptLanes() {
    KeptLanes t{};
    for (int b = 0; b < 256; ++b) {
        int k = 0;
        for (int i = 0; i < 8; ++i)
            if ((b >> i) & 1)
                t.lane[b][k++] = static_cast<uint8_t>(i);
    }
    return t;
}

constexpr KeptLanes kKeptLanes = makeKeptLanes();

// Stores the lanes of v whose mask lanes are set at out, in order (a whole vector is written); returns
// their number.
HWY_INLINE int storeKept(Lanes8 d, hn::Vec<Lanes8> v, hn::Mask<Lanes8> keep, int32_t* HWY_RESTRICT out) {
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, keep, bits);
    const hn::Rebind<uint8_t, Lanes8> d8;
    const auto lanes = hn::IndicesFromVec(d, hn::PromoteTo(d, hn::LoadU(d8, kKeptLanes.lane[bits[0]])));
    hn::StoreU(hn::TableLookupLanes(v, lanes), d, out);
    return __builtin_popcount(bits[0]);
}
#endif

int ListMovingSteps(const float* HWY_RESTRICT values, int first, int last, float prev,
                    int* HWY_RESTRICT out) {
    if (first > last)
        return 0;
    int m = 0;
    auto step = [&](int k, float from) {
        const float v = values[k];
        const int up = static_cast<int>(v > from), down = static_cast<int>(v < from);
        out[m] = 2 * k + down;
        m += up | down;
    };
    step(first, prev);
    int k = first + 1;
#if HWY_TARGET != HWY_SCALAR
    const Lanes8 di;
    const hn::RebindToFloat<Lanes8> df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    auto twice = hn::ShiftLeft<1>(hn::Iota(di, k));
    const auto advance = hn::Set(di, 2 * lanes);
    for (; k + lanes <= last + 1; k += lanes) {
        const auto v = hn::LoadU(df, values + k), from = hn::LoadU(df, values + k - 1);
        const auto up = hn::RebindMask(di, hn::Gt(v, from)), down = hn::RebindMask(di, hn::Lt(v, from));
        // A mask lane is -1: subtracting it adds the down bit.
        const auto code = hn::Sub(twice, hn::VecFromMask(di, down));
        m += storeKept(di, code, hn::Or(up, down), out + m);
        twice = hn::Add(twice, advance);
    }
#endif
    for (; k <= last; ++k)
        step(k, values[k - 1]);
    return m;
}

int ListTurns(const int* HWY_RESTRICT steps, int count, int* HWY_RESTRICT ends, int* HWY_RESTRICT starts) {
    int found = 0;
    int j = 1;
#if HWY_TARGET != HWY_SCALAR
    const Lanes8 di;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const auto one = hn::Set(di, 1);
    for (; j + lanes <= count; j += lanes) {
        const auto now = hn::LoadU(di, steps + j), before = hn::LoadU(di, steps + j - 1);
        const auto turn = hn::Eq(hn::And(hn::Xor(now, before), one), one);
        storeKept(di, now, turn, ends + found);
        found += storeKept(di, hn::ShiftRight<1>(before), turn, starts + found);
    }
#endif
    for (; j < count; ++j) {
        const int now = steps[j], before = steps[j - 1];
        ends[found] = now;
        starts[found] = before >> 1;
        found += (now ^ before) & 1;
    }
    return found;
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(ListMovingSteps);
HWY_EXPORT(ListTurns);

int listMovingSteps(const float* values, int first, int last, float prev, int* out) {
    return HWY_DYNAMIC_DISPATCH(ListMovingSteps)(values, first, last, prev, out);
}

int listTurns(const int* steps, int count, int* ends, int* starts) {
    return HWY_DYNAMIC_DISPATCH(ListTurns)(steps, count, ends, starts);
}

} // namespace quindle::simd
#endif
