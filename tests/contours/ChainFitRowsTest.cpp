// The nine-point fits in SIMD against the point-by-point loop they replace, bit for bit, on every SIMD
// target: chain-coded walks (unit steps, smoothed or not) and random coordinates, lengths around the
// vector widths, cubic and quadratic.
#include "contours/ChainFitRows.h"

#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The loop as it was: each point's sums from k = 1 to 4, each coefficient in the same order.
void pointByPoint(const float* x, const float* y, int n, bool cubic, float* const xFit[4],
                  float* const yFit[4]) {
    // The factors invert the normal equations of a least-squares fit over nine points at t = -1 to
    // 1 in steps of 0.25. For example, the squares of t sum to 3.75, and 1 / 3.75 gives kQuadA1.
    // Equal pairs such as kA0S2 and kA2S0 come from the symmetry of that system.
    constexpr float kA0S0 = 0.2554113f, kA0S2 = -0.3463204f;
    constexpr float kA1S1 = 1.8294052f, kA1S3 = -2.1189675f;
    constexpr float kA2S2 = 0.8311688f, kA2S0 = -0.3463204f;
    constexpr float kA3S3 = 2.8731761f, kA3S1 = -2.1189675f;
    constexpr float kQuadA1 = 0.2666667f;
    // Point i reads x[i - 4] to x[i + 4], so both arrays need four valid points before index 0 and
    // after n - 1.
    for (int i = 0; i < n; ++i) {
        const float xi = x[i], yi = y[i];
        float a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
        for (int k = 1; k <= 4; ++k) {
            const float t = static_cast<float>(k) * 0.25f, t2 = t * t, t3 = t2 * t;
            const float xa = x[i + k] - xi, xb = x[i - k] - xi;
            const float ya = y[i + k] - yi, yb = y[i - k] - yi;
            // Sums and differences of mirrored points split the fit into an even part (a0, a2) and
            // an odd part (a1, a3). The centre adds nothing, since values are taken relative to
            // it. Regrouping these additions would change the rounding and so the last bits.
            a0 += xa + xb, a1 += t * (xa - xb), a2 += t2 * (xa + xb), a3 += t3 * (xa - xb);
            b0 += ya + yb, b1 += t * (ya - yb), b2 += t2 * (ya + yb), b3 += t3 * (ya - yb);
        }
        xFit[0][i] = kA0S0 * a0 + kA0S2 * a2;
        xFit[2][i] = kA2S2 * a2 + kA2S0 * a0;
        yFit[0][i] = kA0S0 * b0 + kA0S2 * b2;
        yFit[2][i] = kA2S2 * b2 + kA2S0 * b0;
        xFit[1][i] = cubic ? kA1S1 * a1 + kA1S3 * a3 : kQuadA1 * a1;
        xFit[3][i] = cubic ? kA3S3 * a3 + kA3S1 * a1 : 0.0f;
        yFit[1][i] = cubic ? kA1S1 * b1 + kA1S3 * b3 : kQuadA1 * b1;
        yFit[3][i] = cubic ? kA3S3 * b3 + kA3S1 * b1 : 0.0f;
    }
}

// Arrays 0 to 3 take the x coefficients, 4 to 7 those of y. The fill of -1 makes a slot the fit
// leaves unwritten stand out against the reference, which writes every slot.
struct Fits {
    std::vector<float> c[8];
    explicit Fits(int n) {
        for (auto& v : c)
            v.assign(static_cast<size_t>(n), -1.0f);
    }
    float* const* x() { return xp; }
    float* const* y() { return yp; }
    // Until this has run, x() and y() hand out null pointers. They lead into this object's own
    // vectors, so a copy needs its own bind().
    void bind() {
        for (int k = 0; k < 4; ++k)
            xp[k] = c[k].data(), yp[k] = c[4 + k].data();
    }
    float *xp[4] = {}, *yp[4] = {};
};

TEST(ChainFitRowsTest, FitsEqualThePointByPointLoopOnEveryTarget) {
    simd_targets::forEachSimdTarget([&] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> any(-500.0f, 500.0f);
        long long compared = 0;
        for (int trial = 0; trial < 240; ++trial) {
            // Lengths run from 1 to 60, each in four of the 240 trials; the final count relies on
            // it.
            const int n = 1 + trial % 60;
            // Coordinates with four margin points on each side.
            std::vector<float> xs(static_cast<size_t>(n) + 8), ys(xs.size());
            float px = 100, py = 50;
            for (size_t j = 0; j < xs.size(); ++j) {
                if (trial % 3 == 2) {
                    xs[j] = any(rng), ys[j] = any(rng);
                } else {
                    // The remainder is made signed before 1 is taken off; unsigned, a remainder of
                    // 0 would wrap instead of giving -1.
                    px += static_cast<float>(static_cast<int>(rng() % 3) - 1);
                    py += static_cast<float>(static_cast<int>(rng() % 3) - 1);
                    // Every other walk smoothed a little, as the feature stages smooth them.
                    xs[j] = trial % 3 == 1 ? px + 0.37f * static_cast<float>(rng() % 5) : px;
                    ys[j] = trial % 3 == 1 ? py - 0.21f * static_cast<float>(rng() % 7) : py;
                }
            }
            for (const bool cubic : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "trial " << trial << ", n " << n << ", cubic " << cubic);
                Fits want(n), got(n);
                want.bind();
                got.bind();
                pointByPoint(xs.data() + 4, ys.data() + 4, n, cubic, want.x(), want.y());
                quindle::simd::ninePointFits(xs.data() + 4, ys.data() + 4, n, cubic, got.x(), got.y());
                for (int k = 0; k < 8; ++k)
                    for (int i = 0; i < n; ++i) {
                        const float w = want.c[k][static_cast<size_t>(i)],
                                    g = got.c[k][static_cast<size_t>(i)];
                        // Bit patterns tell 0.0 from -0.0, which a float comparison would accept
                        // as equal.
                        ASSERT_EQ(std::bit_cast<uint32_t>(g), std::bit_cast<uint32_t>(w))
                            << "coefficient " << k % 4 << (k < 4 ? " of x" : " of y") << " at " << i;
                        ++compared;
                    }
            }
        }
        // The yardstick: every trial compared its coefficients.
        EXPECT_EQ(compared, 8LL * 2 * (240 / 60) * (60 * 61 / 2));
    });
}

} // namespace
