// The colour conversions with Highway: the bands of 24-bit pixels come apart in interleaved loads, each
// channel runs in single-precision lanes through the very operations, in the very order, of the pixel
// functions (branches become selects; with no fused multiply-add anywhere the bytes agree), and goes
// back through truncation to bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/colour/ColourSpacesRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "imaging/colour/ColourSpacesRows.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D8 = hn::ScalableTag<uint8_t>;
using DF = hn::Repartition<float, D8>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;

// The float lanes of quarter q of a byte vector.
template <int Q> HWY_INLINE VF quarter(hn::Vec<D8> v) {
    const hn::Half<D8> dh;
    const hn::Half<decltype(dh)> dq;
    const auto h = Q < 2 ? hn::LowerHalf(dh, v) : hn::UpperHalf(dh, v);
    const auto q = Q % 2 == 0 ? hn::LowerHalf(dq, h) : hn::UpperHalf(dq, h);
    return hn::ConvertTo(DF(), hn::PromoteTo(DI(), q));
}

// A float truncated to a byte: 0 where not above 0 (NaN too: x86 max gives its second operand), 255 from
// 255 on (truncByte of the pixel code). The floor of the clamped value plus 1.5 x 2^23 is exact and leaves
// the byte in the low mantissa bits, with none of the range fix-ups of a float-to-int conversion. A
// formula whose every value lies in [0, 256) skips the clamp (kInRange).
template <bool kInRange> HWY_INLINE hn::Vec<DI> truncated(VF v) {
    const DF df;
    if (!kInRange)
        v = hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 255.0f));
    const auto bits = hn::BitCast(DI(), hn::Add(hn::Floor(v), hn::Set(df, 12582912.0f)));
    return hn::Sub(bits, hn::Set(DI(), 0x4B400000));
}

// Four quarters of truncated bytes back into one byte vector.
template <bool kInRange> HWY_INLINE hn::Vec<D8> bytes(VF q0, VF q1, VF q2, VF q3) {
    const D8 d8;
    const hn::Half<D8> dh;
    const hn::Half<decltype(dh)> dq;
    const auto b0 = hn::DemoteTo(dq, truncated<kInRange>(q0)), b1 = hn::DemoteTo(dq, truncated<kInRange>(q1));
    const auto b2 = hn::DemoteTo(dq, truncated<kInRange>(q2)), b3 = hn::DemoteTo(dq, truncated<kInRange>(q3));
    return hn::Combine(d8, hn::Combine(dh, b3, b2), hn::Combine(dh, b1, b0));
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
        VF o0[4], o1[4], o2[4];
        f(quarter<0>(v0), quarter<0>(v1), quarter<0>(v2), o0[0], o1[0], o2[0]);
        f(quarter<1>(v0), quarter<1>(v1), quarter<1>(v2), o0[1], o1[1], o2[1]);
        f(quarter<2>(v0), quarter<2>(v1), quarter<2>(v2), o0[2], o1[2], o2[2]);
        f(quarter<3>(v0), quarter<3>(v1), quarter<3>(v2), o0[3], o1[3], o2[3]);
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
        const VF rest = hn::Sub(hn::Sub(k(510.0f), mx), mn);
        const VF satLow = hn::Div(hn::Add(hn::Mul(d, k(255.0f)), hn::Div(sum, k(2.0f))),
                                  hn::IfThenElse(grey, k(1.0f), sum));
        const VF satHigh = hn::Div(hn::Add(hn::Mul(d, k(255.0f)), hn::Div(rest, k(2.0f))),
                                   hn::IfThenElse(grey, k(1.0f), rest));
        const VF s = hn::IfThenElse(hn::Le(l, k(127.0f)), satLow, satHigh);
        const VF halfD = hn::Div(d, k(2.0f));
        const VF rd = hn::Div(hn::Add(hn::Mul(hn::Sub(mx, red), k(42.0f)), halfD), dSafe);
        const VF gd = hn::Div(hn::Add(hn::Mul(hn::Sub(mx, green), k(42.0f)), halfD), dSafe);
        const VF bd = hn::Div(hn::Add(hn::Mul(hn::Sub(mx, blue), k(42.0f)), halfD), dSafe);
        VF h = hn::IfThenElse(hn::Eq(red, mx), hn::Sub(bd, gd),
                              hn::IfThenElse(hn::Ne(green, mx), hn::Sub(hn::Add(k(170.0f), gd), rd),
                                             hn::Sub(hn::Add(k(85.0f), rd), bd)));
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
    const VF span = hn::Sub(m2, m1);
    const VF rising = hn::Add(m1, hn::Div(hn::Add(hn::Mul(span, h), k(21.0f)), k(42.0f)));
    const VF falling =
        hn::Add(m1, hn::Div(hn::Add(hn::Mul(span, hn::Sub(k(170.0f), h)), k(21.0f)), k(42.0f)));
    return hn::IfThenElse(
        hn::Lt(h, k(42.0f)), rising,
        hn::IfThenElse(hn::Lt(h, k(127.0f)), m2, hn::IfThenElse(hn::Lt(h, k(170.0f)), falling, m1)));
}

size_t HlsToRgbRow(uint8_t* p, size_t n) {
    return convertRow(p, n, [](VF light, VF sat, VF hue, VF& blue, VF& green, VF& red) HWY_ATTR {
        const DF df;
        const VF m2 = hn::IfThenElse(
            hn::Le(light, k(127.0f)),
            hn::Div(hn::Add(hn::Mul(hn::Add(sat, k(255.0f)), light), k(127.0f)), k(255.0f)),
            hn::Sub(hn::Add(light, sat), hn::Div(hn::Add(hn::Mul(light, sat), k(127.0f)), k(255.0f))));
        const VF m1 = hn::Sub(hn::Mul(k(2.0f), light), m2);
        auto channel = [&](VF h) HWY_ATTR {
            return hn::Div(hn::Add(hn::Mul(hueToChannel(m1, m2, h), k(255.0f)), k(127.0f)), k(255.0f));
        };
        const auto grey = hn::Eq(sat, hn::Zero(df));
        const VF greyValue = hn::Div(hn::Mul(light, k(255.0f)), k(255.0f));
        red = hn::IfThenElse(grey, greyValue, channel(hn::Add(hue, k(85.0f))));
        green = hn::IfThenElse(grey, greyValue, channel(hue));
        blue = hn::IfThenElse(grey, greyValue, channel(hn::Sub(hue, k(85.0f))));
    });
}

using DD = hn::ScalableTag<double>;
using VD = hn::Vec<DD>;

HWY_INLINE VD kd(double v) {
    return hn::Set(DD(), v);
}

// t^(1/3) for t in (0.008856, 2): the reciprocal cube root from the float bit estimate (within 4%), two
// float and two double Newton steps r (4 - t r^3) / 3, then t r^2; relative error near 1e-16.
HWY_INLINE VD cubeRoot(VD t) {
    const DD dd;
    const hn::Rebind<float, DD> df;
    const hn::Rebind<int32_t, DD> di;
    const auto tf = hn::DemoteTo(df, t);
    const auto third =
        hn::ConvertTo(di, hn::Mul(hn::ConvertTo(df, hn::BitCast(di, tf)), hn::Set(df, 1.0f / 3.0f)));
    auto rf = hn::BitCast(df, hn::Sub(hn::Set(di, 0x54a2fa8c), third));
    for (int k = 0; k < 2; ++k) {
        const auto r3 = hn::Mul(hn::Mul(rf, rf), rf);
        rf = hn::Mul(hn::Mul(rf, hn::Sub(hn::Set(df, 4.0f), hn::Mul(tf, r3))), hn::Set(df, 1.0f / 3.0f));
    }
    VD r = hn::PromoteTo(dd, rf);
    for (int k = 0; k < 2; ++k) {
        const VD r3 = hn::Mul(hn::Mul(r, r), r);
        r = hn::Mul(hn::Mul(r, hn::Sub(kd(4.0), hn::Mul(t, r3))), kd(1.0 / 3.0));
    }
    return hn::Mul(t, hn::Mul(r, r));
}

// labF of the pixel code: the cube root above 0.008856, the linear part below (computed only when a
// lane needs it; most colours lie above).
HWY_INLINE VD labF(VD t) {
    const auto above = hn::Gt(t, kd(0.008856));
    // Lanes below take the linear part; their cube root is of a harmless 1.
    const VD root = cubeRoot(hn::IfThenElse(above, t, kd(1.0)));
    if (hn::AllTrue(DD(), above))
        return root;
    const VD linear = hn::Div(hn::Add(hn::Mul(kd(903.3), t), kd(16.0)), kd(116.0));
    return hn::IfThenElse(above, root, linear);
}

// floor(v + 0.5) as roundByte clamps it, and whether v + 0.5 lies within 1e-9 of a whole number.
HWY_INLINE VD roundedByte(VD v, hn::Mask<DD>& near) {
    const DD dd;
    const VD u = hn::Add(v, kd(0.5));
    const VD f = hn::Floor(u);
    near = hn::Or(near, hn::Or(hn::Lt(hn::Sub(u, f), kd(1e-9)), hn::Gt(hn::Sub(u, f), kd(1.0 - 1e-9))));
    return hn::IfThenElse(hn::Gt(f, hn::Zero(dd)), hn::Min(f, kd(255.0)), hn::Zero(dd));
}

size_t RgbToLabRow(uint8_t* p, size_t n, const double* linear100, void (*pixel)(uint8_t*)) {
    const DD dd;
    const size_t lanes = hn::Lanes(dd);
    HWY_ALIGN double lin[3][HWY_MAX_BYTES / sizeof(double)];
    HWY_ALIGN double out[3][HWY_MAX_BYTES / sizeof(double)];
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        uint8_t* q = p + 3 * i;
        for (size_t j = 0; j < lanes; ++j)
            for (int c = 0; c < 3; ++c)
                lin[c][j] = linear100[q[3 * j + c]];
        const VD b = hn::Load(dd, lin[0]), g = hn::Load(dd, lin[1]), r = hn::Load(dd, lin[2]);
        const VD x =
            hn::Add(hn::Add(hn::Mul(kd(0.4124564), r), hn::Mul(kd(0.3575761), g)), hn::Mul(kd(0.1804375), b));
        const VD y =
            hn::Add(hn::Add(hn::Mul(kd(0.2126729), r), hn::Mul(kd(0.7151522), g)), hn::Mul(kd(0.072175), b));
        const VD z =
            hn::Add(hn::Add(hn::Mul(kd(0.0193339), r), hn::Mul(kd(0.119192), g)), hn::Mul(kd(0.9503041), b));
        const VD fx = labF(hn::Div(x, kd(95.047))), fy = labF(hn::Div(y, kd(100.0))),
                 fz = labF(hn::Div(z, kd(108.883)));
        const VD l = hn::Sub(hn::Mul(kd(116.0), fy), kd(16.0));
        const VD a = hn::Mul(kd(500.0), hn::Sub(fx, fy));
        const VD bb = hn::Mul(kd(200.0), hn::Sub(fy, fz));
        auto near = hn::FirstN(dd, 0);
        hn::Store(roundedByte(hn::Mul(kd(2.5), l), near), dd, out[2]);
        hn::Store(roundedByte(hn::Add(a, kd(127.0)), near), dd, out[1]);
        hn::Store(roundedByte(hn::Add(bb, kd(127.0)), near), dd, out[0]);
        uint8_t redo[8] = {};
        hn::StoreMaskBits(dd, near, redo);
        for (size_t j = 0; j < lanes; ++j) {
            if ((redo[j / 8] >> (j % 8)) & 1) {
                pixel(q + 3 * j);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                q[3 * j + c] = static_cast<uint8_t>(out[c][j]);
        }
    }
    return i;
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
size_t RgbToLabRow(uint8_t*, size_t, const double*, void (*)(uint8_t*)) {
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
size_t rgbToLabRow(uint8_t* p, size_t n, const double* linear100, void (*pixel)(uint8_t*)) {
    return HWY_DYNAMIC_DISPATCH(RgbToLabRow)(p, n, linear100, pixel);
}

} // namespace quindle::simd
#endif
