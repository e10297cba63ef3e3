// The seed search and the candidate histogram of a Canny row with Highway: the seeds (candidates) of a
// vector of columns are the set bits of one mask, visited one by one, so that the columns between them
// cost nothing. The portable fallback takes every column without a branch.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/edges/CannySeedRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/edges/CannySeedRows.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The mask bits of lanes 0 .. 63 as one word, lane i at bit i.
HWY_INLINE uint64_t maskWord(const uint8_t bytes[8]) {
    uint64_t word = 0;
    for (int j = 0; j < 8; ++j)
        word |= static_cast<uint64_t>(bytes[j]) << (8 * j);
    return word;
}

int CannyRowSeeds(const uint8_t* HWY_RESTRICT e, const uint16_t* HWY_RESTRICT m, int width, int threshold,
                  uint8_t candidate, int* HWY_RESTRICT found) {
    if (threshold > 0xFFFF)
        return 0; // no magnitude reaches it
    const uint16_t t = static_cast<uint16_t>(std::max(threshold, 0));
    int n = 0;
    int x = 0;
    auto gather = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            found[n] = k;
            n += (e[k] == candidate) & (m[k] >= t);
        }
    };
#if HWY_TARGET != HWY_SCALAR
    // The seeds of a vector of up to 64 lanes are the set bits of its mask, taken in order.
    const hn::CappedTag<uint16_t, 64> d;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto vc = hn::Set(d, candidate), vt = hn::Set(d, t);
    for (; x + lanes <= width; x += lanes) {
        const auto isCandidate = hn::Eq(hn::PromoteTo(d, hn::LoadU(d8, e + x)), vc);
        const auto strong = hn::Not(hn::Lt(hn::LoadU(d, m + x), vt));
        uint8_t maskBytes[8] = {};
        hn::StoreMaskBits(d, hn::And(isCandidate, strong), maskBytes);
        uint64_t bits = maskWord(maskBytes);
        while (bits) {
            found[n++] = x + __builtin_ctzll(bits);
            bits &= bits - 1;
        }
    }
#endif
    gather(x, width);
    return n;
}

void CannyCandidateCounts(const uint8_t* HWY_RESTRICT e, const uint16_t* HWY_RESTRICT m, int width,
                          uint8_t candidate, uint32_t* HWY_RESTRICT counts, int bins) {
    // Four interleaved tables take neighbouring pixels, so that neighbours of equal magnitude do not
    // wait on each other; every pixel of a block with a candidate adds 0 or 1, without a branch.
    auto count = [&](int from, int to) {
        int k = from;
        for (; k + 4 <= to; k += 4)
            for (int t = 0; t < 4; ++t)
                counts[t * bins + std::min<int>(m[k + t], bins - 1)] += e[k + t] == candidate;
        for (; k < to; ++k)
            counts[std::min<int>(m[k], bins - 1)] += e[k] == candidate;
    };
    int x = 0;
#if HWY_TARGET != HWY_SCALAR
    // Vectors of up to 64 lanes: the candidates of one are the set bits of its mask, counted one by
    // one into the tables in turn.
    const hn::CappedTag<uint8_t, 64> d8;
    const int lanes = static_cast<int>(hn::Lanes(d8));
    const auto vc = hn::Set(d8, candidate);
    unsigned table = 0;
    for (; x + lanes <= width; x += lanes) {
        uint8_t maskBytes[8] = {};
        hn::StoreMaskBits(d8, hn::Eq(hn::LoadU(d8, e + x), vc), maskBytes);
        uint64_t bits = maskWord(maskBytes);
        while (bits) {
            const int k = x + __builtin_ctzll(bits);
            bits &= bits - 1;
            ++counts[(table & 3) * static_cast<unsigned>(bins) +
                     static_cast<unsigned>(std::min<int>(m[k], bins - 1))];
            ++table;
        }
    }
#endif
    count(x, width);
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(CannyRowSeeds);
HWY_EXPORT(CannyCandidateCounts);

int cannyRowSeeds(const uint8_t* e, const uint16_t* m, int width, int threshold, uint8_t candidate,
                  int* found) {
    return HWY_DYNAMIC_DISPATCH(CannyRowSeeds)(e, m, width, threshold, candidate, found);
}

void cannyCandidateCounts(const uint8_t* e, const uint16_t* m, int width, uint8_t candidate, uint32_t* counts,
                          int bins) {
    HWY_DYNAMIC_DISPATCH(CannyCandidateCounts)(e, m, width, candidate, counts, bins);
}

} // namespace quindle::simd
#endif
