// The running sum of an integral-image row with Highway: prefix sums inside 128-bit blocks by two lane
// shifts, the carry from block to block by a broadcast of the last lane, two blocks in flight so that
// the carry chain is half as long. The portable fallback adds pixel by pixel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/PrefixRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "PrefixRows.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The running sum of n values (load(i) gives element i, widened) plus above[x] where above is given,
// into out. Prefix sums inside 128-bit blocks by two lane shifts, the carry from block to block by a
// broadcast of the last lane, two blocks in flight.
template <class T>
void runningSum(const T* HWY_RESTRICT src, const uint32_t* HWY_RESTRICT above, uint32_t* HWY_RESTRICT out,
                size_t n) {
    size_t x = 0;
    uint32_t run = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::FixedTag<uint32_t, 4> d;
    auto prefix = [&](size_t i) HWY_ATTR {
        hn::Vec<decltype(d)> v;
        if constexpr (sizeof(T) == 1)
            v = hn::PromoteTo(d, hn::LoadU(hn::FixedTag<uint8_t, 4>(), src + i));
        else
            v = hn::LoadU(d, src + i);
        v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
        return hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
    };
    auto carry = hn::Zero(d);
    for (; x + 8 <= n; x += 8) {
        auto a = prefix(x);
        auto b = hn::Add(prefix(x + 4), hn::Broadcast<3>(a));
        a = hn::Add(a, carry);
        b = hn::Add(b, carry);
        carry = hn::Broadcast<3>(b);
        if (above) {
            a = hn::Add(a, hn::LoadU(d, above + x));
            b = hn::Add(b, hn::LoadU(d, above + x + 4));
        }
        hn::StoreU(a, d, out + x);
        hn::StoreU(b, d, out + x + 4);
    }
    run = hn::GetLane(carry);
#endif
    for (; x < n; ++x) {
        run += src[x];
        out[x] = above ? above[x] + run : run;
    }
}

void IntegralRow(const uint8_t* src, const uint32_t* above, uint32_t* out, size_t n) {
    runningSum(src, above, out, n);
}

// One integral row, or two (kTwo: src1 the row after src0), kept in the cache-resident buffer rows (the
// row above on entry, the last row on return) and copied to out0 (and out1) by stores that go around the
// cache: an image larger than the cache would otherwise read every destination line in before writing
// it, and push the row buffer out. Two rows at a time read and write the buffer once for both.
template <bool kTwo>
void integralRowsStreamed(const uint8_t* HWY_RESTRICT src0, const uint8_t* HWY_RESTRICT src1,
                          uint32_t* HWY_RESTRICT rows, uint32_t* HWY_RESTRICT out0,
                          uint32_t* HWY_RESTRICT out1, size_t n, bool first) {
    size_t x = 0;
    uint32_t run0 = 0, run1 = 0;
    auto pixel = [&](size_t i) {
        run0 += src0[i];
        const uint32_t above = first ? 0u : rows[i];
        out0[i] = above + run0;
        if constexpr (kTwo) {
            run1 += src1[i];
            out1[i] = out0[i] + run1;
            rows[i] = out1[i];
        } else {
            rows[i] = out0[i];
        }
    };
#if HWY_TARGET != HWY_SCALAR
    const hn::FixedTag<uint32_t, 4> d;
    // Pixels one by one up to the first destination aligned for the vector stores.
    const size_t misaligned = (reinterpret_cast<uintptr_t>(out0) / sizeof(uint32_t)) & 3;
    const size_t head = std::min(n, misaligned ? 4 - misaligned : size_t{0});
    for (; x < head; ++x)
        pixel(x);
    auto prefix = [&](const uint8_t* HWY_RESTRICT src, size_t i) HWY_ATTR {
        auto v = hn::PromoteTo(d, hn::LoadU(hn::FixedTag<uint8_t, 4>(), src + i));
        v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
        return hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
    };
    auto carry0 = hn::Set(d, run0), carry1 = hn::Set(d, run1);
    for (; x + 8 <= n; x += 8) {
        auto a = prefix(src0, x);
        auto b = hn::Add(prefix(src0, x + 4), hn::Broadcast<3>(a));
        a = hn::Add(a, carry0);
        b = hn::Add(b, carry0);
        carry0 = hn::Broadcast<3>(b);
        if (!first) {
            a = hn::Add(a, hn::LoadU(d, rows + x));
            b = hn::Add(b, hn::LoadU(d, rows + x + 4));
        }
        hn::Stream(a, d, out0 + x);
        hn::Stream(b, d, out0 + x + 4);
        if constexpr (kTwo) {
            auto a1 = prefix(src1, x);
            auto b1 = hn::Add(prefix(src1, x + 4), hn::Broadcast<3>(a1));
            a1 = hn::Add(a1, carry1);
            b1 = hn::Add(b1, carry1);
            carry1 = hn::Broadcast<3>(b1);
            a = hn::Add(a, a1);
            b = hn::Add(b, b1);
            hn::Stream(a, d, out1 + x);
            hn::Stream(b, d, out1 + x + 4);
        }
        hn::StoreU(a, d, rows + x);
        hn::StoreU(b, d, rows + x + 4);
    }
    run0 = hn::GetLane(carry0);
    run1 = hn::GetLane(carry1);
#endif
    for (; x < n; ++x)
        pixel(x);
}

void IntegralRowStreamed(const uint8_t* src, uint32_t* rows, uint32_t* out, size_t n, bool first) {
    integralRowsStreamed<false>(src, nullptr, rows, out, nullptr, n, first);
}

void IntegralTwoRowsStreamed(const uint8_t* src0, const uint8_t* src1, uint32_t* rows, uint32_t* out0,
                             uint32_t* out1, size_t n, bool first) {
    integralRowsStreamed<true>(src0, src1, rows, out0, out1, n, first);
}

void FlushStreams() {
    hwy::FlushStream();
}

void PrefixSums32(const uint32_t* v, uint32_t* out, size_t n) {
    runningSum<uint32_t>(v, nullptr, out, n);
}

void SlideColumnSums(uint32_t* HWY_RESTRICT sums, const uint8_t* HWY_RESTRICT add,
                     const uint8_t* HWY_RESTRICT sub, size_t n) {
    const hn::ScalableTag<uint32_t> d;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        auto s = hn::LoadU(d, sums + x);
        if (add)
            s = hn::Add(s, hn::PromoteTo(d, hn::LoadU(d8, add + x)));
        if (sub)
            s = hn::Sub(s, hn::PromoteTo(d, hn::LoadU(d8, sub + x)));
        hn::StoreU(s, d, sums + x);
    }
    for (; x < n; ++x)
        sums[x] += (add ? uint32_t{add[x]} : 0u) - (sub ? uint32_t{sub[x]} : 0u);
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(IntegralRow);
HWY_EXPORT(IntegralRowStreamed);
HWY_EXPORT(IntegralTwoRowsStreamed);
HWY_EXPORT(FlushStreams);
HWY_EXPORT(PrefixSums32);

HWY_EXPORT(SlideColumnSums);

void integralRow(const uint8_t* src, const uint32_t* above, uint32_t* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(IntegralRow)(src, above, out, n);
}

void integralRowStreamed(const uint8_t* src, uint32_t* rows, uint32_t* out, size_t n, bool first) {
    HWY_DYNAMIC_DISPATCH(IntegralRowStreamed)(src, rows, out, n, first);
}

void integralTwoRowsStreamed(const uint8_t* src0, const uint8_t* src1, uint32_t* rows, uint32_t* out0,
                             uint32_t* out1, size_t n, bool first) {
    HWY_DYNAMIC_DISPATCH(IntegralTwoRowsStreamed)(src0, src1, rows, out0, out1, n, first);
}

void flushStreams() {
    HWY_DYNAMIC_DISPATCH(FlushStreams)();
}

void prefixSums32(const uint32_t* v, uint32_t* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(PrefixSums32)(v, out, n);
}

void slideColumnSums(uint32_t* sums, const uint8_t* add, const uint8_t* sub, size_t n) {
    HWY_DYNAMIC_DISPATCH(SlideColumnSums)(sums, add, sub, n);
}

} // namespace quindle::simd
#endif
