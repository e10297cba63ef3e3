// The sum of absolute differences of a 28 x 36 window against a template, written once with Highway and
// compiled for every SIMD level: each 28-byte row as a 16-byte and a 12-byte part (the second loaded from
// byte 12 with its first four lanes masked off, so that nothing beyond the row's 28 bytes is read), summed
// by SumsOf8 of the absolute differences (max - min: the library has no AbsDiff of bytes).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ocr/ChecksTemplateSad.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "ocr/ChecksTemplateSad.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

int TemplateSad28x36(const uint8_t* const* rows, int x, const uint8_t* tmpl, int limit) {
#if HWY_TARGET == HWY_SCALAR
    return templateSad28x36Reference(rows, x, tmpl, limit);
#else
    constexpr int kWidth = 28, kHeight = 36;
    // A limit is checked every kCheckRows rows: a reduction per row would cost as much as the row.
    constexpr int kCheckRows = 4;
    const hn::FixedTag<uint8_t, 16> d8;
    const hn::FixedTag<uint64_t, 2> d64;
    // Lanes 0 to 3 of the second part repeat bytes 12 to 15 of the first: masked off.
    alignas(16) static constexpr uint8_t kTail[16] = {0,   0,   0,   0,   255, 255, 255, 255,
                                                      255, 255, 255, 255, 255, 255, 255, 255};
    const auto tail = hn::Load(d8, kTail);
    int64_t sum = 0;
    for (int r0 = 0; r0 < kHeight; r0 += kCheckRows) {
        auto acc = hn::Zero(d64);
        for (int r = r0; r < r0 + kCheckRows; ++r) {
            const uint8_t* p = rows[r] + x;
            const uint8_t* t = tmpl + r * kWidth;
            const auto a0 = hn::LoadU(d8, p), b0 = hn::LoadU(d8, t);
            const auto a1 = hn::And(hn::LoadU(d8, p + 12), tail), b1 = hn::And(hn::LoadU(d8, t + 12), tail);
            acc = hn::Add(acc, hn::SumsOf8(hn::Sub(hn::Max(a0, b0), hn::Min(a0, b0))));
            acc = hn::Add(acc, hn::SumsOf8(hn::Sub(hn::Max(a1, b1), hn::Min(a1, b1))));
        }
        sum += static_cast<int64_t>(hn::GetLane(hn::SumOfLanes(d64, acc)));
        if (sum >= limit)
            break;
    }
    return static_cast<int>(sum);
#endif
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(TemplateSad28x36);

int templateSad28x36Reference(const uint8_t* const* rows, int x, const uint8_t* tmpl, int limit) {
    int sum = 0;
    for (int r = 0; r < 36; ++r) {
        for (int i = 0; i < 28; ++i) {
            const int d = int(rows[r][x + i]) - int(tmpl[28 * r + i]);
            sum += d < 0 ? -d : d;
        }
        if (sum >= limit)
            break;
    }
    return sum;
}

int templateSad28x36(const uint8_t* const* rows, int x, const uint8_t* tmpl, int limit) {
    return HWY_DYNAMIC_DISPATCH(TemplateSad28x36)(rows, x, tmpl, limit);
}

} // namespace quindle::simd
#endif
