// The colour conversions with Highway: the bands of 24-bit pixels come apart in interleaved loads, each
// channel runs in single-precision lanes through the very operations, in the very order, of the pixel
// functions (branches become selects; with no fused multiply-add anywhere the bytes agree), and goes
// back through truncation to bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/colour/ColourSpacesRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/colour/ColourSpacesRows.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D8 = hn::ScalableTag<uint8_t>;
using DF = hn::Repartition<float, D8>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;

// On the x86 vector targets a few steps go straight to the instructions Highway wraps: the packs that
// narrow within 128-bit blocks, and the truncating float-to-int conversion (Highway's adds range
// fix-ups no formula here needs). Set anew for each target this file is compiled for.
#undef QUINDLE_X86_VECTORS
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
#define QUINDLE_X86_VECTORS 1
HWY_INLINE __m128i packWords(__m128i a, __m128i b) {
    return _mm_packs_epi32(a, b);
}
HWY_INLINE __m128i packBytes(__m128i a, __m128i b) {
    return _mm_packus_epi16(a, b);
}
HWY_INLINE __m128i truncate(__m128 v) {
    return _mm_cvttps_epi32(v);
}
#if HWY_TARGET <= HWY_AVX2
HWY_INLINE __m256i packWords(__m256i a, __m256i b) {
    return _mm256_packs_epi32(a, b);
}
HWY_INLINE __m256i packBytes(__m256i a, __m256i b) {
    return _mm256_packus_epi16(a, b);
}
HWY_INLINE __m256i truncate(__m256 v) {
    return _mm256_cvttps_epi32(v);
}
#endif
#if HWY_TARGET <= HWY_AVX3
HWY_INLINE __m512i packWords(__m512i a, __m512i b) {
    return _mm512_packs_epi32(a, b);
}
HWY_INLINE __m512i packBytes(__m512i a, __m512i b) {
    return _mm512_packus_epi16(a, b);
}
HWY_INLINE __m512i truncate(__m512 v) {
    return _mm512_cvttps_epi32(v);
}
#endif
#endif

// A byte vector as four vectors of 32-bit lanes (quarters), and back. On x86, where widening by
// interleaving and narrowing by packing work within 128-bit blocks, the bytes widen through zips with
// zero and narrow through the packs that undo them: one instruction a step, no lane crossing. A quarter
// then holds the pixels of a block order rather than a stretch of the row, which no conversion minds
// (each lane is one pixel of its own); pixelOfLane says which pixel a lane holds.
HWY_INLINE void spread(hn::Vec<D8> v, hn::Vec<DI> (&q)[4]) {
#if HWY_ARCH_X86
    const hn::Repartition<int16_t, D8> d16;
    const auto zero8 = hn::Zero(D8());
    const auto h0 = hn::BitCast(d16, hn::ZipLower(hn::RebindToUnsigned<decltype(d16)>(), v, zero8));
    const auto h1 = hn::BitCast(d16, hn::ZipUpper(hn::RebindToUnsigned<decltype(d16)>(), v, zero8));
    const auto zero = hn::Zero(d16);
    q[0] = hn::ZipLower(DI(), h0, zero), q[1] = hn::ZipUpper(DI(), h0, zero);
    q[2] = hn::ZipLower(DI(), h1, zero), q[3] = hn::ZipUpper(DI(), h1, zero);
#else
    const hn::Half<D8> dh;
    const hn::Half<decltype(dh)> dq;
    const auto lo = hn::LowerHalf(dh, v), hi = hn::UpperHalf(dh, v);
    q[0] = hn::PromoteTo(DI(), hn::LowerHalf(dq, lo)), q[1] = hn::PromoteTo(DI(), hn::UpperHalf(dq, lo));
    q[2] = hn::PromoteTo(DI(), hn::LowerHalf(dq, hi)), q[3] = hn::PromoteTo(DI(), hn::UpperHalf(dq, hi));
#endif
}

// The four quarters of lanes in 0..255 (saturated beyond) back into one byte vector.
HWY_INLINE hn::Vec<D8> narrow(hn::Vec<DI> q0, hn::Vec<DI> q1, hn::Vec<DI> q2, hn::Vec<DI> q3) {
#ifdef QUINDLE_X86_VECTORS
    return hn::Vec<D8>{packBytes(packWords(q0.raw, q1.raw), packWords(q2.raw, q3.raw))};
#elif HWY_ARCH_X86
    // The emulated 128-bit target: a single block.
    const D8 d8;
    const hn::Half<D8> dh;
    const hn::Repartition<int16_t, D8> d16;
    const auto lo = hn::ReorderDemote2To(d16, q0, q1), hi = hn::ReorderDemote2To(d16, q2, q3);
    return hn::Combine(d8, hn::DemoteTo(dh, hi), hn::DemoteTo(dh, lo));
#else
    const D8 d8;
    const hn::Half<D8> dh;
    const hn::Half<decltype(dh)> dq;
    return hn::Combine(d8, hn::Combine(dh, hn::DemoteTo(dq, q3), hn::DemoteTo(dq, q2)),
                       hn::Combine(dh, hn::DemoteTo(dq, q1), hn::DemoteTo(dq, q0)));
#endif
}

// The pixel (of the vector's) that lane j of quarter `part` holds.
HWY_INLINE size_t pixelOfLane(size_t part, size_t j) {
#if HWY_ARCH_X86
    // Block b of the bytes gives lanes 4b .. 4b + 3 of each quarter: its bytes 0..3 to quarter 0,
    // 4..7 to quarter 1, 8..11 to quarter 2 and 12..15 to quarter 3.
    return (j / 4) * 16 + part * 4 + j % 4;
#else
    return part * hn::Lanes(DF()) + j;
#endif
}

// A float truncated to a byte: 0 where not above 0 (NaN too), 255 from 255 on (truncByte of the pixel
// code). On the x86 vector targets the truncating conversion gives it for every value below 2^31 (all
// the formulas here stay far below): toward zero, so (-1, 1) gives 0 and below that a negative number,
// and NaN the least integer, all of which narrowing saturates to 0, as it saturates 255 on to 255.
// Elsewhere, the floor of the value plus 1.5 x 2^23 is exact below 2^22 and leaves the whole number in
// the low mantissa bits, with none of the range fix-ups of a float-to-int conversion; above, it stays
// above 255, where narrowing saturates. A formula whose every value lies in [0, 256) skips the clamp at
// 0 (kInRange).
template <bool kInRange> HWY_INLINE hn::Vec<DI> truncated(VF v) {
#ifdef QUINDLE_X86_VECTORS
    return hn::Vec<DI>{truncate(v.raw)};
#else
    const DF df;
    if (!kInRange)
        v = hn::Max(v, hn::Zero(df));
    const auto bits = hn::BitCast(DI(), hn::Add(hn::Floor(v), hn::Set(df, 12582912.0f)));
    return hn::Sub(bits, hn::Set(DI(), 0x4B400000));
#endif
}

// Four quarters of truncated bytes back into one byte vector.
template <bool kInRange> HWY_INLINE hn::Vec<D8> bytes(VF q0, VF q1, VF q2, VF q3) {
    return narrow(truncated<kInRange>(q0), truncated<kInRange>(q1), truncated<kInRange>(q2),
                  truncated<kInRange>(q3));
}

// The float lanes of the four quarters of a byte vector.
HWY_INLINE void spreadFloat(hn::Vec<D8> v, VF (&f)[4]) {
    hn::Vec<DI> q[4];
    spread(v, q);
    for (int i = 0; i < 4; ++i)
        f[i] = hn::ConvertTo(DF(), q[i]);
}

// The pixels of a row through f(c0, c1, c2, o0, o1, o2), channels in memory order (byte 0, 1, 2 of a
// pixel), four float quarters at a time.
template <bool kInRange = false, class F>
HWY_INLINE size_t convertRow(uint8_t* HWY_RESTRICT p, size_t n, F f) {
    const D8 d8;
    const size_t lanes = hn::Lanes(d8);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<D8> v0, v1, v2;
        hn::LoadInterleaved3(d8, p + 3 * i, v0, v1, v2);
        VF c0[4], c1[4], c2[4], o0[4], o1[4], o2[4];
        spreadFloat(v0, c0), spreadFloat(v1, c1), spreadFloat(v2, c2);
        for (int j = 0; j < 4; ++j)
            f(c0[j], c1[j], c2[j], o0[j], o1[j], o2[j]);
        hn::StoreInterleaved3(bytes<kInRange>(o0[0], o0[1], o0[2], o0[3]),
                              bytes<kInRange>(o1[0], o1[1], o1[2], o1[3]),
                              bytes<kInRange>(o2[0], o2[1], o2[2], o2[3]), d8, p + 3 * i);
    }
    return i;
}

HWY_INLINE VF k(float v) {
    return hn::Set(DF(), v);
}

// Y lies in [16, 235.1], Cb and Cr in [15.8, 240): no clamp.
size_t RgbToYCbCrRow(uint8_t* p, size_t n) {
    return convertRow<true>(p, n, [](VF b, VF g, VF r, VF& cr, VF& cb, VF& y) HWY_ATTR {
        y = hn::Add(hn::Add(hn::Add(k(16.0f), hn::Mul(k(0.183f), r)), hn::Mul(k(0.614f), g)),
                    hn::Mul(k(0.062f), b));
        cb = hn::Add(hn::Sub(hn::Sub(k(128.0f), hn::Mul(k(0.101f), r)), hn::Mul(k(0.339f), g)),
                     hn::Mul(k(0.439f), b));
        cr = hn::Sub(hn::Sub(hn::Add(k(128.0f), hn::Mul(k(0.439f), r)), hn::Mul(k(0.399f), g)),
                     hn::Mul(k(0.040f), b));
    });
}

size_t YCbCrToRgbRow(uint8_t* p, size_t n) {
    return convertRow(p, n, [](VF crByte, VF cbByte, VF yByte, VF& b, VF& g, VF& r) HWY_ATTR {
        const VF y = hn::Mul(k(1.164f), hn::Sub(yByte, k(16.0f)));
        const VF cb = hn::Sub(cbByte, k(128.0f)), cr = hn::Sub(crByte, k(128.0f));
        r = hn::Add(y, hn::Mul(k(1.793f), cr));
        g = hn::Sub(hn::Sub(y, hn::Mul(k(0.213f), cb)), hn::Mul(k(0.533f), cr));
        b = hn::Add(y, hn::Mul(k(2.112f), cb));
    });
}

size_t RgbToHsvRow(uint8_t* p, size_t n) {
    return convertRow(p, n, [](VF blue, VF green, VF red, VF& value, VF& sat, VF& hue) HWY_ATTR {
        const DF df;
        const VF zero = hn::Zero(df);
        const VF v = hn::Max(hn::Max(red, green), blue);
        const VF delta = hn::Sub(v, hn::Min(hn::Min(red, green), blue));
        // delta / V * 255 where V is not 0; V = 0 divides nothing (delta is 0 there).
        sat = hn::IfThenElse(hn::Eq(v, zero), zero, hn::Mul(hn::Div(delta, v), k(255.0f)));
        // Whole channel values: delta >= 0.1 is delta > 0; a zero delta divides by one, unselected.
        const auto chroma = hn::Gt(delta, zero);
        const VF safe = hn::IfThenElse(chroma, delta, k(1.0f));
        const VF hr = hn::Div(hn::Sub(green, blue), safe);
        const VF hg = hn::Add(hn::Div(hn::Sub(blue, red), safe), k(2.0f));
        const VF hb = hn::Add(hn::Div(hn::Sub(red, green), safe), k(4.0f));
        VF h = hn::IfThenElse(hn::Eq(red, v), hr, hn::IfThenElse(hn::Eq(green, v), hg, hb));
        h = hn::Mul(hn::IfThenElseZero(chroma, h), k(42.51f));
        hue = hn::IfThenElse(hn::Lt(h, zero), hn::Add(h, k(255.0f)), h);
        value = v;
    });
}

// Every channel is the value, low or low + chroma * f with f in [0, 1]; chroma = V * S / 255 is at most
// V, so all lie in [0, V] up to one rounding of the last sum: no clamp.
size_t HsvToRgbRow(uint8_t* p, size_t n) {
    return convertRow<true>(p, n, [](VF value, VF sat, VF hue, VF& blue, VF& green, VF& red) HWY_ATTR {
        const DF df;
        const VF x = hn::Mul(hue, k(0.02347418f));
        // Hues 0..255 give sectors 0..5 (floor of x, held to 0..5).
        const VF sector = hn::Min(hn::Max(hn::Floor(x), hn::Zero(df)), k(5.0f));
        const VF chroma = hn::Div(hn::Mul(value, sat), k(255.0f));
        const VF low = hn::Sub(value, chroma);
        const auto s0 = hn::Eq(sector, k(0.0f)), s1 = hn::Eq(sector, k(1.0f)), s2 = hn::Eq(sector, k(2.0f));
        const auto s3 = hn::Eq(sector, k(3.0f)), s4 = hn::Eq(sector, k(4.0f));
        // The rising or falling channel: low + chroma * f, f = x, 2 - x, x - 2, 4 - x, x - 4, 6 - x.
        VF f = hn::Sub(k(6.0f), x);
        f = hn::IfThenElse(s4, hn::Sub(x, k(4.0f)), f);
        f = hn::IfThenElse(s3, hn::Sub(k(4.0f), x), f);
        f = hn::IfThenElse(s2, hn::Sub(x, k(2.0f)), f);
        f = hn::IfThenElse(s1, hn::Sub(k(2.0f), x), f);
        f = hn::IfThenElse(s0, x, f);
        const VF t = hn::Add(low, hn::Mul(chroma, f));
        // Sector: red, green, blue = 0: v, t, low; 1: t, v, low; 2: low, v, t; 3: low, t, v; 4: t, low, v;
        // 5: v, low, t.
        const auto redV = hn::Or(s0, hn::Not(hn::Or(hn::Or(s1, s2), hn::Or(s3, s4))));
        red = hn::IfThenElse(redV, value, hn::IfThenElse(hn::Or(s1, s4), t, low));
        green = hn::IfThenElse(hn::Or(s1, s2), value, hn::IfThenElse(hn::Or(s0, s3), t, low));
        blue = hn::IfThenElse(hn::Or(s3, s4), value, hn::IfThenElse(hn::Or(s0, s1), low, t));
        // No saturation: every channel is the value.
        const auto grey = hn::Eq(sat, hn::Zero(df));
        red = hn::IfThenElse(grey, value, red);
        green = hn::IfThenElse(grey, value, green);
        blue = hn::IfThenElse(grey, value, blue);
    });
}

size_t RgbToHlsRow(uint8_t* p, size_t n) {
    return convertRow(p, n, [](VF blue, VF green, VF red, VF& light, VF& sat, VF& hue) HWY_ATTR {
        const DF df;
        const VF mx = hn::Max(hn::Max(red, green), blue);
        const VF mn = hn::Min(hn::Min(red, green), blue);
        const VF sum = hn::Add(mx, mn);
        const VF l = hn::Div(hn::Add(hn::Mul(sum, k(255.0f)), k(255.0f)), k(510.0f));
        const auto grey = hn::Eq(mx, mn);
        const VF d = hn::Sub(mx, mn);
        // Greys divide by one, unselected.
        const VF dSafe = hn::IfThenElse(grey, k(1.0f), d);
        // Halving is exact, so x / 2 is x * 0.5; each branch's operands are chosen before the one division
        // it takes, which is the division the pixel code makes.
        const VF rest = hn::Sub(hn::Sub(k(510.0f), mx), mn);
        const VF part = hn::IfThenElse(hn::Le(l, k(127.0f)), sum, rest);
        const VF s = hn::Div(hn::Add(hn::Mul(d, k(255.0f)), hn::Mul(part, k(0.5f))),
                             hn::IfThenElse(grey, k(1.0f), part));
        const VF halfD = hn::Mul(d, k(0.5f));
        // Of rd, gd and bd each sextant takes two: h = base + p / d - q / d, base 0 (where p / d is bd, never
        // -0, so 0 + bd is bd), 170 or 85.
        const auto redMax = hn::Eq(red, mx), greenNotMax = hn::Ne(green, mx);
        const VF cp = hn::IfThenElse(redMax, blue, hn::IfThenElse(greenNotMax, green, red));
        const VF cq = hn::IfThenElse(redMax, green, hn::IfThenElse(greenNotMax, red, blue));
        const VF base =
            hn::IfThenElse(redMax, hn::Zero(df), hn::IfThenElse(greenNotMax, k(170.0f), k(85.0f)));
        const VF pd = hn::Div(hn::Add(hn::Mul(hn::Sub(mx, cp), k(42.0f)), halfD), dSafe);
        const VF qd = hn::Div(hn::Add(hn::Mul(hn::Sub(mx, cq), k(42.0f)), halfD), dSafe);
        VF h = hn::Sub(hn::Add(base, pd), qd);
        h = hn::IfThenElse(hn::Lt(h, hn::Zero(df)), hn::Add(h, k(255.0f)), h);
        h = hn::IfThenElse(hn::Gt(h, k(255.0f)), hn::Sub(h, k(255.0f)), h);
        light = l;
        sat = hn::IfThenElse(grey, hn::Zero(df), s);
        hue = hn::IfThenElse(grey, k(170.0f), h);
    });
}

// The channel of hue h between m1 and m2, as HueToRGB takes it.
HWY_INLINE VF hueToChannel(VF m1, VF m2, VF h) {
    const DF df;
    h = hn::IfThenElse(hn::Lt(h, hn::Zero(df)), hn::Add(h, k(255.0f)), h);
    h = hn::IfThenElse(hn::Gt(h, k(255.0f)), hn::Sub(h, k(255.0f)), h);
    // The rising and the falling edge differ only in the factor of span: it is chosen first, and one
    // division serves both.
    const VF span = hn::Sub(m2, m1);
    const auto risingEdge = hn::Lt(h, k(42.0f));
    const VF along = hn::IfThenElse(risingEdge, h, hn::Sub(k(170.0f), h));
    const VF edge = hn::Add(m1, hn::Div(hn::Add(hn::Mul(span, along), k(21.0f)), k(42.0f)));
    return hn::IfThenElse(
        risingEdge, edge,
        hn::IfThenElse(hn::Lt(h, k(127.0f)), m2, hn::IfThenElse(hn::Lt(h, k(170.0f)), edge, m1)));
}

size_t HlsToRgbRow(uint8_t* p, size_t n) {
    return convertRow(p, n, [](VF light, VF sat, VF hue, VF& blue, VF& green, VF& red) HWY_ATTR {
        const DF df;
        // Both forms of m2 divide one product by 255: the product is chosen first.
        const auto dark = hn::Le(light, k(127.0f));
        const VF q = hn::Div(
            hn::Add(hn::IfThenElse(dark, hn::Mul(hn::Add(sat, k(255.0f)), light), hn::Mul(light, sat)),
                    k(127.0f)),
            k(255.0f));
        const VF m2 = hn::IfThenElse(dark, q, hn::Sub(hn::Add(light, sat), q));
        const VF m1 = hn::Sub(hn::Mul(k(2.0f), light), m2);
        auto channel = [&](VF h) HWY_ATTR {
            return hn::Div(hn::Add(hn::Mul(hueToChannel(m1, m2, h), k(255.0f)), k(127.0f)), k(255.0f));
        };
        const auto grey = hn::Eq(sat, hn::Zero(df));
        // light x 255 / 255 of a whole light below 256: both steps are exact, and give light.
        const VF greyValue = light;
        red = hn::IfThenElse(grey, greyValue, channel(hn::Add(hue, k(85.0f))));
        green = hn::IfThenElse(grey, greyValue, channel(hue));
        blue = hn::IfThenElse(grey, greyValue, channel(hn::Sub(hue, k(85.0f))));
    });
}

// L*a*b* in single-precision lanes, held to the double-precision pixel function by a margin: every
// output is formed within 2e-4 of the double value (float sums of positive terms, a cube root to a few
// units of the last place, differences scaled by at most 500), so where the float value lies farther
// than the channel's margin from a rounding step, both round alike; a pixel with a channel inside its
// margin (about one in two hundred) is converted by the pixel function itself.

// t^(-1/3) for t in (0.003, 2) from the float bit estimate (within 4%) and `steps` Newton steps
// r (4 - t r^3) / 3.
HWY_INLINE VF reciprocalCubeRoot(VF t, int steps) {
    const DF df;
    const auto third = hn::ConvertTo(DI(), hn::Mul(hn::ConvertTo(df, hn::BitCast(DI(), t)), k(1.0f / 3.0f)));
    VF r = hn::BitCast(df, hn::Sub(hn::Set(DI(), 0x54a2fa8c), third));
    for (int i = 0; i < steps; ++i) {
        const VF r3 = hn::Mul(hn::Mul(r, r), r);
        r = hn::Mul(hn::Mul(r, hn::Sub(k(4.0f), hn::Mul(t, r3))), k(1.0f / 3.0f));
    }
    return r;
}

// t^(1/3) as x = t r^2 after one Newton step, then one Halley step x (x^3 + 2 t) / (2 x^3 + t): within
// 4e-7 of the root, closer than three Newton steps and fewer operations.
HWY_INLINE VF cubeRoot(VF t) {
    const VF r = reciprocalCubeRoot(t, 1);
    const VF x = hn::Mul(t, hn::Mul(r, r));
    const VF x3 = hn::Mul(hn::Mul(x, x), x);
    return hn::Div(hn::Mul(x, hn::Add(hn::Add(x3, t), t)), hn::Add(hn::Add(x3, x3), t));
}

// labF of the pixel code: the cube root above 0.008856, the linear part below (computed only when a
// lane needs it; most colours lie above). The two parts meet within 3e-7, so a lane that falls on the
// other side of the bend than the double value stays well inside the margin.
HWY_INLINE VF labF(VF t) {
    const DF df;
    const auto above = hn::Gt(t, k(0.008856f));
    // Lanes below take the linear part; their cube root is of a harmless 1.
    const VF root = cubeRoot(hn::IfThenElse(above, t, k(1.0f)));
    if (hn::AllTrue(df, above))
        return root;
    const VF linear = hn::Mul(hn::Add(hn::Mul(k(903.3f), t), k(16.0f)), k(1.0f / 116.0f));
    return hn::IfThenElse(above, root, linear);
}

// v + 0.5 for the floor that rounds it, noting in near whether that lies within margin of a whole number.
HWY_INLINE VF roundingSum(VF v, float margin, hn::Mask<DF>& near) {
    const VF u = hn::Add(v, k(0.5f));
    const VF f = hn::Sub(u, hn::Floor(u));
    near = hn::Or(near, hn::Or(hn::Lt(f, k(margin)), hn::Gt(f, k(1.0f - margin))));
    return u;
}

// Margins per output, above the largest difference from the double value over all 2^24 colours (8.5e-5
// for 2.5 L from 290 fy, 1.9e-4 for a from 500 (fx - fy), 8.4e-5 for b from 200 (fy - fz)) plus the
// rounding of v + 0.5 (1.5e-5 below 256), which the test of every colour against the pixel function holds
// them to: a lane inside one is redone with doubles, so each unneeded part of a margin costs pixels;
// every lane operation is an exact IEEE operation, so the float values, and so the margins' sufficiency,
// are the same on every target.
constexpr float kMarginL = 1.2e-4f, kMarginA = 2.4e-4f, kMarginB = 1.2e-4f;

// The linear channels through the matrix with the white folded in, labF, and the three stored bytes
// rounded: l, a, b receive v + 0.5 (the floor of which is the byte), near the lanes too close to call.
HWY_INLINE void labOf(VF blue, VF green, VF red, VF& l, VF& a, VF& b, hn::Mask<DF>& near) {
    constexpr double kToX = 100.0 / 95.047, kToZ = 100.0 / 108.883;
    const VF x = hn::Add(hn::Add(hn::Mul(k(static_cast<float>(0.4124564 * kToX)), red),
                                 hn::Mul(k(static_cast<float>(0.3575761 * kToX)), green)),
                         hn::Mul(k(static_cast<float>(0.1804375 * kToX)), blue));
    const VF y = hn::Add(hn::Add(hn::Mul(k(0.2126729f), red), hn::Mul(k(0.7151522f), green)),
                         hn::Mul(k(0.072175f), blue));
    const VF z = hn::Add(hn::Add(hn::Mul(k(static_cast<float>(0.0193339 * kToZ)), red),
                                 hn::Mul(k(static_cast<float>(0.119192 * kToZ)), green)),
                         hn::Mul(k(static_cast<float>(0.9503041 * kToZ)), blue));
    const VF fx = labF(x), fy = labF(y), fz = labF(z);
    l = roundingSum(hn::Sub(hn::Mul(k(290.0f), fy), k(40.0f)), kMarginL, near);
    a = roundingSum(hn::Add(hn::Mul(k(500.0f), hn::Sub(fx, fy)), k(127.0f)), kMarginA, near);
    b = roundingSum(hn::Add(hn::Mul(k(200.0f), hn::Sub(fy, fz)), k(127.0f)), kMarginB, near);
}

// Stores the floors of the four quarters of three channels (v + 0.5 sums) as the bytes of the block at q,
// then converts the pixels of the lanes marked near with pixel() from their original bytes.
HWY_INLINE void storeOrRedo(uint8_t* HWY_RESTRICT q, size_t lanes, size_t perQuarter, const VF* o0,
                            const VF* o1, const VF* o2, const hn::Mask<DF>* near, const PixelRedo& pixel) {
    const D8 d8;
    const DF df;
    const auto anyNear = hn::Or(hn::Or(near[0], near[1]), hn::Or(near[2], near[3]));
    uint8_t original[3 * HWY_MAX_BYTES];
    const bool redo = !hn::AllFalse(df, anyNear);
    if (redo)
        std::copy(q, q + 3 * lanes, original);
    hn::StoreInterleaved3(bytes<false>(o0[0], o0[1], o0[2], o0[3]), bytes<false>(o1[0], o1[1], o1[2], o1[3]),
                          bytes<false>(o2[0], o2[1], o2[2], o2[3]), d8, q);
    if (!redo)
        return;
    for (size_t part = 0; part < 4; ++part) {
        uint8_t bits[8] = {};
        hn::StoreMaskBits(df, near[part], bits);
        for (size_t j = 0; j < perQuarter; ++j)
            if ((bits[j / 8] >> (j % 8)) & 1) {
                const size_t at = 3 * pixelOfLane(part, j);
                std::copy(original + at, original + at + 3, q + at);
                pixel(q + at);
            }
    }
}

// The pixels of a row through f(c0, c1, c2, o0, o1, o2, near) on the 32-bit lanes of the channels in
// memory order, four quarters at a time, each o the v + 0.5 whose floor is the byte; the pixels of the
// lanes f marks near are converted by pixel() instead.
template <class F> HWY_INLINE size_t convertRowOrRedo(uint8_t* p, size_t n, const PixelRedo& pixel, F f) {
    const D8 d8;
    const DF df;
    const size_t lanes = hn::Lanes(d8), perQuarter = hn::Lanes(df);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        uint8_t* HWY_RESTRICT q = p + 3 * i;
        hn::Vec<D8> v0, v1, v2;
        hn::LoadInterleaved3(d8, q, v0, v1, v2);
        VF o0[4], o1[4], o2[4];
        hn::Mask<DF> near[4] = {hn::FirstN(df, 0), hn::FirstN(df, 0), hn::FirstN(df, 0), hn::FirstN(df, 0)};
        hn::Vec<DI> c0[4], c1[4], c2[4];
        spread(v0, c0), spread(v1, c1), spread(v2, c2);
        for (int j = 0; j < 4; ++j)
            f(c0[j], c1[j], c2[j], o0[j], o1[j], o2[j], near[j]);
        storeOrRedo(q, lanes, perQuarter, o0, o1, o2, near, pixel);
    }
    return i;
}

size_t RgbToLabRow(uint8_t* p, size_t n, const float* linear, const PixelRedo& pixel) {
    return convertRowOrRedo(p, n, pixel,
                            [linear](hn::Vec<DI> b, hn::Vec<DI> g, hn::Vec<DI> r, VF& o0, VF& o1, VF& o2,
                                     hn::Mask<DF>& near) HWY_ATTR {
                                const DF df;
                                labOf(hn::GatherIndex(df, linear, b), hn::GatherIndex(df, linear, g),
                                      hn::GatherIndex(df, linear, r), o2, o1, o0, near);
                            });
}

// The way back from stored L*a*b* bytes in float lanes, held to the double-precision pixel function by a
// margin as the way there is. The byte of a linear value is the number of companding thresholds at or
// below it, which one table entry per 1/4096 bucket gives without a power (LabBackLanes): the byte at
// the bucket's start, plus one where the value reaches the bucket's threshold. Away from the bend of the
// inverse L*a*b* function (where the float and the double value may take different parts; such lanes are
// redone), each float linear channel lies within a small multiple of the float precision of its spread
// (the sum of the magnitudes of its three matrix terms) from the double value. A lane within
// kLinearError x spread of the threshold below or above it (or within the 1/4096 of a bucket to which the
// entry knows the threshold) is too close to call and is redone. kLinearError is five times 1e-7, which
// already gives every one of the 2^24 inputs its byte (with 0 some miss); every lane operation is an
// exact IEEE operation, so this holds on every target.
constexpr float kLinearError = 5e-7f;

HWY_INLINE VF labFInverseF(VF t, hn::Mask<DF>& near) {
    const DF df;
    const VF t3 = hn::Mul(hn::Mul(t, t), t);
    // The cube and the straight part differ by 1e-6 at the bend: a lane within 1e-7 of it may fall on
    // the other side than the double value does. Most colours lie clear above it.
    if (hn::AllTrue(df, hn::Gt(t3, k(0.008856f + 1e-7f))))
        return t3;
    near = hn::Or(near, hn::Lt(hn::Abs(hn::Sub(t3, k(0.008856f))), k(1e-7f)));
    const auto above = hn::Gt(t3, k(0.008856f));
    return hn::IfThenElse(above, t3, hn::Mul(hn::Sub(hn::Mul(k(116.0f), t), k(16.0f)), k(1.0f / 903.3f)));
}

// A field of the bucket entries as float lanes: (entry >> kShift) & (2^kBits - 1) times scale.
// The byte of linear value c (as a float lane, for the truncation that stores it), noting in near the
// lanes within err (in 1/4096 of a bucket) of the threshold below or above them. All in whole 1/4096ths of
// a bucket: c's position is known to one, and so is the threshold's, which the margin adds.
HWY_INLINE VF companded(VF c, hn::Vec<DI> err, const LabBackLanes& t, hn::Mask<DF>& near) {
    const DF df;
    const DI di;
    constexpr float kUnits = LabBackLanes::kBuckets * 4096.0f; // 2^24: exact scaling
    const auto at =
        hn::ConvertTo(di, hn::Min(hn::Max(hn::Mul(c, k(kUnits)), hn::Zero(df)), k(kUnits - 1.0f)));
    const auto sub = hn::And(at, hn::Set(di, 4095));
    const auto entry = hn::GatherIndex(di, reinterpret_cast<const int32_t*>(t.entry), hn::ShiftRight<12>(at));
    const auto threshold = hn::And(hn::ShiftRight<8>(entry), hn::Set(di, 0x1FFF)); // 8191: none
    const auto below = hn::And(hn::ShiftRight<14>(entry), hn::Set(di, 31 << 7));
    const auto above = hn::And(hn::ShiftRight<19>(entry), hn::Set(di, 31 << 7));
    const auto notReached = hn::Gt(threshold, sub);
    const auto past = hn::Add(hn::Sub(hn::Set(di, 4096), sub), above);
    const auto lower = hn::IfThenElse(notReached, hn::Add(sub, below), hn::Sub(sub, threshold));
    const auto upper = hn::IfThenElse(notReached, hn::Min(hn::Sub(threshold, sub), past), past);
    const auto margin = hn::Add(err, hn::Set(di, 2));
    near = hn::Or(near, hn::RebindMask(df, hn::Or(hn::Gt(margin, lower), hn::Gt(margin, upper))));
    const auto byte =
        hn::Add(hn::Add(hn::And(entry, hn::Set(di, 0xFF)), hn::Set(di, 1)), hn::VecFromMask(di, notReached));
    return hn::ConvertTo(df, byte);
}

HWY_INLINE void rgbOfLab(VF bByte, VF aByte, VF lByte, const LabBackLanes& t, VF& blue, VF& green, VF& red,
                         hn::Mask<DF>& near) {
    const VF fy = hn::Mul(hn::Add(hn::Mul(lByte, k(0.4f)), k(16.0f)), k(1.0f / 116.0f));
    const VF fx = hn::Add(hn::Mul(hn::Sub(aByte, k(127.0f)), k(0.002f)), fy);
    const VF fz = hn::Sub(fy, hn::Mul(hn::Sub(bByte, k(127.0f)), k(0.005f)));
    const VF x = hn::Mul(labFInverseF(fx, near), k(0.95047f)), y = labFInverseF(fy, near);
    const VF z = hn::Mul(labFInverseF(fz, near), k(1.08883f));
    // |x| + |y| + |z| times the channel's largest coefficient bounds its spread.
    const VF sum = hn::Add(hn::Add(hn::Abs(x), hn::Abs(y)), hn::Abs(z));
    auto channel = [&](float cx, float cy, float cz) HWY_ATTR {
        const VF c = hn::Add(hn::Add(hn::Mul(k(cx), x), hn::Mul(k(cy), y)), hn::Mul(k(cz), z));
        const float most = std::max({std::abs(cx), std::abs(cy), std::abs(cz)});
        // The bound of the float value, in whole 1/4096ths of a bucket rounded down (the margin adds one).
        const DI di;
        return companded(
            c, hn::ConvertTo(di, hn::Mul(sum, k(most * kLinearError * LabBackLanes::kBuckets * 4096.0f))), t,
            near);
    };
    red = channel(3.2404542f, -1.5371385f, -0.4985314f);
    green = channel(-0.969266f, 1.8760108f, 0.041556f);
    blue = channel(0.0556434f, -0.2040259f, 1.0572252f);
}

size_t LabToRgbRow(uint8_t* p, size_t n, const LabBackLanes& t, const PixelRedo& pixel) {
    return convertRowOrRedo(p, n, pixel,
                            [&t](hn::Vec<DI> b, hn::Vec<DI> a, hn::Vec<DI> l, VF& o0, VF& o1, VF& o2,
                                 hn::Mask<DF>& near) HWY_ATTR {
                                const DF df;
                                rgbOfLab(hn::ConvertTo(df, b), hn::ConvertTo(df, a), hn::ConvertTo(df, l), t,
                                         o0, o1, o2, near);
                            });
}

#else

size_t RgbToYCbCrRow(uint8_t*, size_t) {
    return 0;
}
size_t YCbCrToRgbRow(uint8_t*, size_t) {
    return 0;
}
size_t RgbToHsvRow(uint8_t*, size_t) {
    return 0;
}
size_t HsvToRgbRow(uint8_t*, size_t) {
    return 0;
}
size_t RgbToHlsRow(uint8_t*, size_t) {
    return 0;
}
size_t HlsToRgbRow(uint8_t*, size_t) {
    return 0;
}
size_t RgbToLabRow(uint8_t*, size_t, const float*, const PixelRedo&) {
    return 0;
}
size_t LabToRgbRow(uint8_t*, size_t, const LabBackLanes&, const PixelRedo&) {
    return 0;
}

#endif

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(RgbToYCbCrRow);
HWY_EXPORT(YCbCrToRgbRow);
HWY_EXPORT(RgbToHsvRow);
HWY_EXPORT(HsvToRgbRow);
HWY_EXPORT(RgbToHlsRow);
HWY_EXPORT(HlsToRgbRow);
HWY_EXPORT(RgbToLabRow);
HWY_EXPORT(LabToRgbRow);

size_t rgbToYCbCrRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(RgbToYCbCrRow)(p, n);
}
size_t yCbCrToRgbRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(YCbCrToRgbRow)(p, n);
}
size_t rgbToHsvRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(RgbToHsvRow)(p, n);
}
size_t hsvToRgbRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(HsvToRgbRow)(p, n);
}
size_t rgbToHlsRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(RgbToHlsRow)(p, n);
}
size_t hlsToRgbRow(uint8_t* p, size_t n) {
    return HWY_DYNAMIC_DISPATCH(HlsToRgbRow)(p, n);
}
size_t rgbToLabRow(uint8_t* p, size_t n, const float* linear, const PixelRedo& pixel) {
    return HWY_DYNAMIC_DISPATCH(RgbToLabRow)(p, n, linear, pixel);
}
size_t labToRgbRow(uint8_t* p, size_t n, const LabBackLanes& tables, const PixelRedo& pixel) {
    return HWY_DYNAMIC_DISPATCH(LabToRgbRow)(p, n, tables, pixel);
}

} // namespace quindle::simd
#endif
