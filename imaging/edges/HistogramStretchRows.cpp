// The stretch mapping with Highway, in 16-bit lanes: with a = p - low held to 0 .. d (d = high - low),
// 250 a < 2^16 and q = (250 a * floor(2^16 / d)) >> 16 falls short of floor(250 a / d) by at most one (by
// less than 250 a / 2^16 before the floor), which the remainder against d puts right. The portable
// fallback maps pixel by pixel by the same formula.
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
    const hn::ScalableTag<uint16_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t lanes = hn::Lanes(d);
    const auto vLow = hn::Set(d, static_cast<uint16_t>(low));
    const auto vSpread = hn::Set(d, static_cast<uint16_t>(spread));
    const auto vScale = hn::Set(d, uint16_t{250});
    const auto vInverse = hn::Set(d, static_cast<uint16_t>(spread == 1 ? 65535 : 65536 / spread));
    for (; x + lanes <= n; x += lanes) {
        const auto a = hn::Min(hn::SaturatedSub(hn::PromoteTo(d, hn::LoadU(d8, p + x)), vLow), vSpread);
        const auto scaled = hn::Mul(a, vScale);
        const auto q = hn::MulHigh(scaled, vInverse);
        const auto rest = hn::Sub(scaled, hn::Mul(q, vSpread));
        const auto fixed = hn::Sub(q, hn::VecFromMask(d, hn::Not(hn::Lt(rest, vSpread))));
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, fixed)), d8, p + x);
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
