// The stretch mapping with Highway: each byte's offset above the low end, held to the range, is scaled in
// single-precision lanes. With a = p - low and d = high - low, floor((250 a + 1/2) / d) is floor(250 a / d):
// the quotient lies at least 1/(2d) >= 1/500 from an integer, far beyond the two roundings of the product
// with the rounded reciprocal. The portable fallback maps pixel by pixel by the same formula.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/edges/HistogramStretchRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/edges/HistogramStretchRows.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void StretchRow(uint8_t* HWY_RESTRICT p, size_t n, int low, int high) {
    const int spread = high - low;
    size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<int32_t> di;
    const hn::RebindToFloat<decltype(di)> df;
    const hn::Rebind<uint8_t, decltype(di)> d8;
    const size_t lanes = hn::Lanes(di);
    const auto vLow = hn::Set(di, low), vSpread = hn::Set(di, spread), zero = hn::Zero(di);
    const auto scale = hn::Set(df, 250.0f), half = hn::Set(df, 0.5f);
    const auto reciprocal = hn::Set(df, 1.0f / static_cast<float>(spread));
    for (; x + lanes <= n; x += lanes) {
        const auto a =
            hn::Min(hn::Max(hn::Sub(hn::PromoteTo(di, hn::LoadU(d8, p + x)), vLow), zero), vSpread);
        const auto q = hn::Mul(hn::Add(hn::Mul(hn::ConvertTo(df, a), scale), half), reciprocal);
        hn::StoreU(hn::DemoteTo(d8, hn::ConvertTo(di, q)), d8, p + x);
    }
#endif
    for (; x < n; ++x) {
        const int a = std::clamp(p[x] - low, 0, spread);
        p[x] = static_cast<uint8_t>(a * 250 / spread);
    }
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(StretchRow);

void stretchRow(uint8_t* p, size_t n, int low, int high) {
    HWY_DYNAMIC_DISPATCH(StretchRow)(p, n, low, high);
}

} // namespace quindle::simd
#endif
