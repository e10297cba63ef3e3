// Row passes of the 3 x 3 mean: the vertical sums of three rows and the rounded mean of three sums,
// written once with Highway and compiled for every SIMD level; the division by 9 is a multiply-high.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/MeanRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "MeanRows.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// (s + 4) / 9 for s + 4 <= 2299 (three sums of three bytes): 7282 = ceil(65536 / 9) overestimates 1/9
// by less than 2^-18, which moves no quotient across an integer below 2^13.
constexpr uint16_t kNinth = 7282;

void VerticalSums3(const uint8_t* HWY_RESTRICT a, const uint8_t* HWY_RESTRICT b,
                   const uint8_t* HWY_RESTRICT c, uint16_t* HWY_RESTRICT sums, size_t n) {
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t lanes = hn::Lanes(d16);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto va = hn::PromoteTo(d16, hn::LoadU(d8, a + i));
        const auto vb = hn::PromoteTo(d16, hn::LoadU(d8, b + i));
        const auto vc = hn::PromoteTo(d16, hn::LoadU(d8, c + i));
        hn::StoreU(hn::Add(hn::Add(va, vb), vc), d16, sums + i);
    }
    for (; i < n; ++i)
        sums[i] = static_cast<uint16_t>(a[i] + b[i] + c[i]);
}

void RowMeans3(const uint16_t* HWY_RESTRICT sums, ptrdiff_t step, uint8_t* HWY_RESTRICT out, size_t n) {
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<int16_t, decltype(d16)> di16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t lanes = hn::Lanes(d16);
    const auto four = hn::Set(d16, 4);
    const auto ninth = hn::Set(d16, kNinth);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto s = hn::Add(hn::Add(hn::LoadU(d16, sums + i - step), hn::LoadU(d16, sums + i)),
                               hn::Add(hn::LoadU(d16, sums + i + step), four));
        const auto q = hn::MulHigh(s, ninth);
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, q)), d8, out + i);
    }
    // Signed indices: with an unsigned one, i - step wraps round before the pointer comes back in range.
    for (; i < n; ++i) {
        const ptrdiff_t j = static_cast<ptrdiff_t>(i);
        out[i] = static_cast<uint8_t>((sums[j - step] + sums[j] + sums[j + step] + 4) / 9);
    }
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(VerticalSums3);
HWY_EXPORT(RowMeans3);

void verticalSums3(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint16_t* sums, size_t n) {
    HWY_DYNAMIC_DISPATCH(VerticalSums3)(a, b, c, sums, n);
}

void rowMeans3(const uint16_t* sums, ptrdiff_t step, uint8_t* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(RowMeans3)(sums, step, out, n);
}

} // namespace quindle::simd
#endif
