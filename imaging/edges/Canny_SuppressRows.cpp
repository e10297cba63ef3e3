// The suppression verdicts with Highway: the neighbours of every class are selected lane by lane and
// compared at once; vectors without a pixel above the threshold are passed by one test. Magnitudes are
// compared as signed lanes after flipping their top bit, which keeps the unsigned order.
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes the file named here again for each further target, so this
// path must keep matching the file's own location.
#define HWY_TARGET_INCLUDE "imaging/edges/Canny_SuppressRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/edges/Canny_SuppressRows.h"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the instruction set of the current
// target.
HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The verdict of one pixel, as the vector lanes give it.
inline uint8_t verdictOf(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, const uint8_t* dir,
                         int x, uint16_t thr, bool oddRule) {
    const uint16_t v = mid[x];
    const unsigned d = dir[x];
    if (d >= 16 || v < thr)
        return kNmsNotMax;
    // Codes d and d + 8 point in opposite directions along one axis. Folding them swaps forward
    // and backward, which is harmless because the final test treats both sides alike: codes 4 and
    // 12 both compare E and W.
    const unsigned c = d & 7;
    const uint16_t n = up[x], ne = up[x + 1], nw = up[x - 1];
    const uint16_t s = dn[x], se = dn[x + 1], sw = dn[x - 1];
    const uint16_t e = mid[x + 1], w = mid[x - 1];
    uint16_t fa, ba;
    if (c <= 1)
        fa = n, ba = s;
    else if (c == 2)
        fa = ne, ba = sw;
    else if (c <= 5)
        fa = e, ba = w;
    else if (c == 6)
        fa = se, ba = nw;
    else
        fa = s, ba = n;
    // The second step is the diagonal next to the first one. Even classes get a value here too,
    // but do not use it.
    const bool c13 = c == 1 || c == 3;
    const uint16_t fb = c13 ? ne : se, bb = c13 ? sw : nw;
    bool fallF = fa<v, riseF = fa> v, fallB = ba<v, riseB = ba> v;
    if (c & 1) {
        if (oddRule) {
            // A side falls if either step is lower, even past a larger first value: with v = 100,
            // fa = 120 and fb = 90 the walk would pass over 120 and end at 90.
            fallF = (fa < v) || (fb < v);
            riseF = (fa >= v) && (fb > v);
            fallB = (ba < v) || (bb < v);
            riseB = (ba >= v) && (bb > v);
        } else {
            // Here the second step counts only when the first equals v, so fa = 120 against v =
            // 100 is a rise whatever fb holds.
            fallF = (fa < v) || ((fa == v) && (fb < v));
            riseF = (fa > v) || ((fa == v) && (fb > v));
            fallB = (ba < v) || ((ba == v) && (bb < v));
            riseB = (ba > v) || ((ba == v) && (bb > v));
        }
    }
    // One rising side settles the pixel, even if the other side is still on a plateau.
    if (riseF || riseB)
        return kNmsNotMax;
    // Without a rise, a side that does not fall is undecided: v = 100 between 100 and 90 in an
    // even class has to walk.
    return fallF && fallB ? kNmsMax : kNmsWalk;
}

#if HWY_TARGET != HWY_SCALAR

using D16 = hn::ScalableTag<int16_t>;
using V16 = hn::Vec<D16>;

// m ? a : b of masks.
template <class M> HWY_INLINE M pick(M m, M a, M b) {
    return hn::Or(hn::And(m, a), hn::AndNot(m, b));
}

template <bool OddRule>
int verdictRow(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, const uint8_t* dir, int n,
               uint16_t thr, uint8_t* out, int* walks) {
    const D16 d;
    const hn::Rebind<uint8_t, D16> d8;
    const hn::RebindToUnsigned<D16> du;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V16 flip = hn::Set(d, static_cast<int16_t>(-32768));
    // HWY_ATTR gives the lambda the target's instruction set, which it may not take over from the
    // enclosing function. The flip maps 40000 to 7232 and 30000 to -2768, so their order survives
    // the signed comparison.
    auto load = [&](const uint16_t* p) HWY_ATTR { return hn::Xor(hn::BitCast(d, hn::LoadU(du, p)), flip); };
    const V16 t = hn::Xor(hn::Set(d, static_cast<int16_t>(thr)), flip);
    int count = 0;
    int x = 0;
    // Full vectors only. The loads at x + 1 and x - 1 reach from index -1 to n, so the three
    // magnitude rows must be readable one value beyond both ends.
    for (; x + lanes <= n; x += lanes) {
        const V16 v = load(mid + x);
        const V16 code = hn::PromoteTo(d, hn::LoadU(d8, dir + x));
        // Codes are zero-extended to 0..255 and thus need no flip, unlike the magnitudes and the
        // threshold.
        const auto ok = hn::And(hn::Lt(code, hn::Set(d, 16)), hn::Not(hn::Lt(v, t)));
        if (hn::AllFalse(d, ok)) {
            // The zeros must be written even when nothing passes, since the caller reuses out from
            // row to row and would otherwise see old verdicts.
            hn::StoreU(hn::Zero(d8), d8, out + x);
            continue;
        }
        const V16 c = hn::And(code, hn::Set(d, 7));
        const V16 nn = load(up + x), ne = load(up + x + 1), nw = load(up + x - 1);
        const V16 s = load(dn + x), se = load(dn + x + 1), sw = load(dn + x - 1);
        const V16 e = load(mid + x + 1), w = load(mid + x - 1);
        const auto c01 = hn::Lt(c, hn::Set(d, 2)), c2 = hn::Eq(c, hn::Set(d, 2));
        const auto c345 = hn::And(hn::Gt(c, hn::Set(d, 2)), hn::Lt(c, hn::Set(d, 6)));
        const auto c6 = hn::Eq(c, hn::Set(d, 6));
        const auto c13 = hn::Or(hn::Eq(c, hn::Set(d, 1)), hn::Eq(c, hn::Set(d, 3)));
        // Starts from the neighbours of class 7 and replaces them for the other classes. The class
        // masks do not overlap, so each lane takes at most one replacement.
        V16 fa = hn::IfThenElse(c6, se, s), ba = hn::IfThenElse(c6, nw, nn);
        fa = hn::IfThenElse(c345, e, fa);
        ba = hn::IfThenElse(c345, w, ba);
        fa = hn::IfThenElse(c2, ne, fa);
        ba = hn::IfThenElse(c2, sw, ba);
        fa = hn::IfThenElse(c01, nn, fa);
        ba = hn::IfThenElse(c01, s, ba);
        const V16 fb = hn::IfThenElse(c13, ne, se), bb = hn::IfThenElse(c13, sw, nw);
        const auto odd = hn::Eq(hn::And(c, hn::Set(d, 1)), hn::Set(d, 1));
        auto fallF = hn::Lt(fa, v), riseF = hn::Gt(fa, v), fallB = hn::Lt(ba, v), riseB = hn::Gt(ba, v);
        if constexpr (OddRule) {
            // Even lanes keep the first-step result; odd lanes take the same two-step rule as
            // verdictOf, which must change together with this code.
            fallF = pick(odd, hn::Or(fallF, hn::Lt(fb, v)), fallF);
            riseF = pick(odd, hn::And(hn::Not(hn::Lt(fa, v)), hn::Gt(fb, v)), riseF);
            fallB = pick(odd, hn::Or(fallB, hn::Lt(bb, v)), fallB);
            riseB = pick(odd, hn::And(hn::Not(hn::Lt(ba, v)), hn::Gt(bb, v)), riseB);
        } else {
            const auto eqF = hn::Eq(fa, v), eqB = hn::Eq(ba, v);
            fallF = pick(odd, hn::Or(fallF, hn::And(eqF, hn::Lt(fb, v))), fallF);
            riseF = pick(odd, hn::Or(riseF, hn::And(eqF, hn::Gt(fb, v))), riseF);
            fallB = pick(odd, hn::Or(fallB, hn::And(eqB, hn::Lt(bb, v))), fallB);
            riseB = pick(odd, hn::Or(riseB, hn::And(eqB, hn::Gt(bb, v))), riseB);
        }
        const auto rise = hn::Or(riseF, riseB);
        const auto fall = hn::And(fallF, fallB);
        // Rise is tested before fall, the same priority as in verdictOf.
        const V16 verdict = hn::IfThenElse(rise, hn::Zero(d),
                                           hn::IfThenElse(fall, hn::Set(d, kNmsMax), hn::Set(d, kNmsWalk)));
        // Clears lanes below the threshold or with a code of 16 and up, which were judged by their
        // low three bits: code 20 was treated as class 4.
        const V16 result = hn::IfThenElseZero(ok, verdict);
        hn::StoreU(hn::DemoteTo(d8, result), d8, out + x);
        const auto walk = hn::Eq(result, hn::Set(d, kNmsWalk));
        if (!hn::AllFalse(d, walk)) {
            uint8_t bits[HWY_MAX_BYTES / 8 + 1] = {};
            hn::StoreMaskBits(d, walk, bits);
            // Lane i is bit i % 8 of byte i / 8, so lane 10 is bit 2 of byte 1. Going upward keeps
            // the walk positions in increasing order.
            for (int i = 0; i < lanes; ++i)
                if ((bits[i / 8] >> (i % 8)) & 1)
                    walks[count++] = x + i;
        }
    }
    // The remainder goes pixel by pixel: with 8 lanes and n = 20 the vectors cover 0 to 15 and
    // this loop 16 to 19. It appends to the same walk list.
    for (; x < n; ++x) {
        out[x] = verdictOf(up, mid, dn, dir, x, thr, OddRule);
        if (out[x] == kNmsWalk)
            walks[count++] = x;
    }
    return count;
}

#endif

int NmsVerdictRow(const uint16_t* up, const uint16_t* mid, const uint16_t* dn, const uint8_t* dir, int n,
                  uint16_t thr, bool oddRule, uint8_t* out, int* walks) {
#if HWY_TARGET != HWY_SCALAR
    // Choosing the rule here, once per row, keeps the test out of the vector loop.
    return oddRule ? verdictRow<true>(up, mid, dn, dir, n, thr, out, walks)
                   : verdictRow<false>(up, mid, dn, dir, n, thr, out, walks);
#else
    int count = 0;
    for (int x = 0; x < n; ++x) {
        out[x] = verdictOf(up, mid, dn, dir, x, thr, oddRule);
        if (out[x] == kNmsWalk)
            walks[count++] = x;
    }
    return count;
#endif
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

// Builds the table of the per-target versions, which the dispatch below indexes by the processor's
// capabilities.
HWY_EXPORT(NmsVerdictRow);

int nmsVerdictRow(const uint16_t* up, const uint16_t* mid, const uint16_t* down, const uint8_t* dir, int n,
                  uint16_t threshold, bool oddRule, uint8_t* out, int* walks) {
    return HWY_DYNAMIC_DISPATCH(NmsVerdictRow)(up, mid, down, dir, n, threshold, oddRule, out, walks);
}

} // namespace quindle::simd
#endif
