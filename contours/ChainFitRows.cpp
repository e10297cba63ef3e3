// The nine-point fits of a path with Highway: the sums of a vector of points at once, each lane taking
// the operations the point-by-point loop takes for its point, in the same order.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "contours/ChainFitRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "contours/ChainFitRows.h"

HWY_BEFORE_NAMESPACE();
namespace quindle::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Least-squares weights of the nine-point fits over t = k / 4, k = -4..4: the inverses of the normal
// matrices of {1, t^2} and {t, t^3}.
constexpr float kA0S0 = 0.2554113f, kA0S2 = -0.3463204f;
constexpr float kA1S1 = 1.8294052f, kA1S3 = -2.1189675f;
constexpr float kA2S2 = 0.8311688f, kA2S0 = -0.3463204f;
constexpr float kA3S3 = 2.8731761f, kA3S1 = -2.1189675f;
constexpr float kQuadA1 = 0.2666667f; // 1 / sum of t^2

// The four sums of one coordinate at point i: s0 (even, constant), s1 (odd, t), s2 (even, t^2),
// s3 (odd, t^3) of the offsets from the point.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void sums(D d, const float* HWY_RESTRICT c, int i, V& s0, V& s1, V& s2, V& s3) {
    const V ci = hn::LoadU(d, c + i);
    s0 = s1 = s2 = s3 = hn::Zero(d);
    for (int k = 1; k <= 4; ++k) {
        const float t = static_cast<float>(k) * 0.25f, t2 = t * t, t3 = t2 * t;
        const V a = hn::Sub(hn::LoadU(d, c + i + k), ci), b = hn::Sub(hn::LoadU(d, c + i - k), ci);
        const V even = hn::Add(a, b), odd = hn::Sub(a, b);
        s0 = hn::Add(s0, even);
        s1 = hn::Add(s1, hn::Mul(hn::Set(d, t), odd));
        s2 = hn::Add(s2, hn::Mul(hn::Set(d, t2), even));
        s3 = hn::Add(s3, hn::Mul(hn::Set(d, t3), odd));
    }
}

template <bool Cubic, class D>
HWY_INLINE void fitsOf(D d, const float* HWY_RESTRICT c, int i, float* const fit[4]) {
    hn::Vec<D> s0, s1, s2, s3;
    sums(d, c, i, s0, s1, s2, s3);
    hn::StoreU(hn::Add(hn::Mul(hn::Set(d, kA0S0), s0), hn::Mul(hn::Set(d, kA0S2), s2)), d, fit[0] + i);
    hn::StoreU(hn::Add(hn::Mul(hn::Set(d, kA2S2), s2), hn::Mul(hn::Set(d, kA2S0), s0)), d, fit[2] + i);
    if (Cubic) {
        hn::StoreU(hn::Add(hn::Mul(hn::Set(d, kA1S1), s1), hn::Mul(hn::Set(d, kA1S3), s3)), d, fit[1] + i);
        hn::StoreU(hn::Add(hn::Mul(hn::Set(d, kA3S3), s3), hn::Mul(hn::Set(d, kA3S1), s1)), d, fit[3] + i);
    } else {
        hn::StoreU(hn::Mul(hn::Set(d, kQuadA1), s1), d, fit[1] + i);
        hn::StoreU(hn::Zero(d), d, fit[3] + i);
    }
}

template <bool Cubic>
void fits(const float* HWY_RESTRICT x, const float* HWY_RESTRICT y, int n, float* const xFit[4],
          float* const yFit[4]) {
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    for (; i + lanes <= n; i += lanes) {
        fitsOf<Cubic>(d, x, i, xFit);
        fitsOf<Cubic>(d, y, i, yFit);
    }
#endif
    // The last points one lane at a time, with the same operations.
    const hn::CappedTag<float, 1> d1;
    for (; i < n; ++i) {
        fitsOf<Cubic>(d1, x, i, xFit);
        fitsOf<Cubic>(d1, y, i, yFit);
    }
}

void NinePointFits(const float* HWY_RESTRICT x, const float* HWY_RESTRICT y, int n, bool cubic,
                   float* const xFit[4], float* const yFit[4]) {
    if (cubic)
        fits<true>(x, y, n, xFit, yFit);
    else
        fits<false>(x, y, n, xFit, yFit);
}

} // namespace quindle::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quindle::simd {

HWY_EXPORT(NinePointFits);

void ninePointFits(const float* x, const float* y, int n, bool cubic, float* const xFit[4],
                   float* const yFit[4]) {
    HWY_DYNAMIC_DISPATCH(NinePointFits)(x, y, n, cubic, xFit, yFit);
}

} // namespace quindle::simd
#endif
