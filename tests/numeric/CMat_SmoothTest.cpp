// Median, moving windows, dip filling, the period phase search, local extrema and point-line distance
// of the numeric toolkit, against plain references of their border rules.
#include "CMat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int> randomInts(std::mt19937& rng, int n, int lo, int hi) {
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<int> v(n);
    for (int& x : v)
        x = d(rng);
    return v;
}

// Sum of in[from..to] clipped to the profile, in index order.
template <class T> double rangeSum(const std::vector<T>& in, int from, int to) {
    double s = 0;
    for (int j = std::max(from, 0); j <= std::min(to, static_cast<int>(in.size()) - 1); ++j)
        s += in[j];
    return s;
}

} // namespace

TEST(CMatSmoothTest, MedianSortsAndRoundsEvenMeansDown) {
    struct Case {
        std::vector<int> in;
        int median;
        std::vector<int> sorted;
    };
    const Case cases[] = {
        {{5, 1, 4, 2}, 3, {1, 2, 4, 5}},
        {{-3, -2}, -3, {-3, -2}},
        {{7}, 7, {7}},
        {{9, -1, 3}, 3, {-1, 3, 9}},
        {{2147483647, 2147483645}, 2147483646, {2147483645, 2147483647}},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        std::vector<int> a = c.in;
        EXPECT_EQ(mat.MedianInt(a.data(), static_cast<int>(a.size())), c.median);
        EXPECT_EQ(a, c.sorted);
    }
}

TEST(CMatSmoothTest, SmoothPaddedMatchesPaddedMeanForEveryBorderMode) {
    std::mt19937 rng(11);
    CMat mat;
    for (int mode = 0; mode <= 4; ++mode) {
        for (int window = 1; window <= 8; ++window) {
            for (int n : {4, 5, 9, 17}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " window " + std::to_string(window) + " n " +
                             std::to_string(n));
                const int h = window / 2;
                ASSERT_LE(h, n);
                std::vector<int> ints = randomInts(rng, n, -50, 50);
                std::vector<float> in(ints.begin(), ints.end());
                const float fill = mode == 0 && window % 2 ? 7.0f : 0.0f;
                // Padded sample at virtual index j (j < 0 left pad, j >= n right pad).
                auto padded = [&](int j) -> double {
                    if (j >= 0 && j < n)
                        return in[j];
                    const int k = j < 0 ? -1 - j : j - n; // distance into the pad, from 0
                    switch (mode) {
                    case 0:
                        return fill;
                    case 1:
                        return j < 0 ? in[k] : in[n - 1 - k];
                    case 2:
                        return j < 0 ? in[0] : in[n - 1];
                    case 3:
                        return j < 0 ? in[n - 1 - k] : in[k];
                    default:
                        return 0.0;
                    }
                };
                std::vector<float> out(n, -999.0f);
                mat.SmoothPadded(in.data(), out.data(), n, window, mode, fill);
                for (int i = 0; i < n; ++i) {
                    double s = 0;
                    for (int j = i - h; j < i - h + window; ++j)
                        s += padded(j);
                    EXPECT_NEAR(out[i], s / window, 1e-4) << "i " << i;
                }
            }
        }
    }
}

TEST(CMatSmoothTest, SmoothPaddedDocumentedBorders) {
    CMat mat;
    const float in[] = {4, 8, 12, 16, 20};
    float out[5];
    mat.SmoothPadded(in, out, 5, 4, 0, 0.0f); // even window: in[i-2 .. i+1], zeros beyond
    EXPECT_FLOAT_EQ(out[0], (0 + 0 + 4 + 8) / 4.0f);
    EXPECT_FLOAT_EQ(out[4], (12 + 16 + 20 + 0) / 4.0f);
    mat.SmoothPadded(in, out, 5, 4, 3, 0.0f); // wrap: the first output sees the last two samples
    EXPECT_FLOAT_EQ(out[0], (16 + 20 + 4 + 8) / 4.0f);
    // A window wider than the profile mirrors through pad values already written; it stays inside.
    mat.SmoothPadded(in, out, 2, 9, 1, 0.0f);
    EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
}

TEST(CMatSmoothTest, SmoothIntShrinksItsWindowAtTheBorders) {
    std::mt19937 rng(5);
    CMat mat;
    for (int window = 1; window <= 9; ++window) {
        for (int n = 1; n <= 14; ++n) {
            SCOPED_TRACE("window " + std::to_string(window) + " n " + std::to_string(n));
            const int h = window / 2;
            const std::vector<int> in = randomInts(rng, n, -1000, 1000);
            std::vector<int> out(n, 12345);
            mat.SmoothInt(in.data(), out.data(), n, window);
            for (int i = 0; i < n; ++i) {
                int from, to;
                if (window >= n) {
                    from = std::max(0, i - h), to = std::min(n - 1, i + h);
                } else if (i < h) {
                    from = 0, to = h + i;
                } else if (i >= n - h) {
                    from = i - h, to = n - 1; // k = n-1-i: in[n-1-h-k .. n-1]
                } else {
                    from = i - h, to = window % 2 ? i + h : i + h - 1;
                }
                const long long s = static_cast<long long>(rangeSum(in, from, to));
                EXPECT_EQ(out[i], static_cast<int>(s / (to - from + 1))) << "i " << i;
            }
        }
    }
    const int in[] = {3, 6, 9};
    int out[3];
    mat.SmoothInt(in, out, 3, 1);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{3, 6, 9}));
}

TEST(CMatSmoothTest, SmoothFloatAndRunningSumUseTheShorterLeftBorder) {
    std::mt19937 rng(7);
    CMat mat;
    for (int window = 1; window <= 9; ++window) {
        for (int n = window; n <= 16; ++n) {
            SCOPED_TRACE("window " + std::to_string(window) + " n " + std::to_string(n));
            const int h = window / 2;
            const std::vector<int> ints = randomInts(rng, n, -100, 100);
            const std::vector<float> in(ints.begin(), ints.end());
            std::vector<float> out(n, -1.0f);
            std::vector<int> sums(n, -1);
            mat.SmoothFloat(in.data(), out.data(), n, window);
            mat.RunningSumInt(ints.data(), sums.data(), n, window);
            for (int i = 0; i < n; ++i) {
                int from, to;
                if (i < h) {
                    from = 0, to = h + i - 1; // h+i samples
                } else if (i >= n - h) {
                    from = i - h, to = n - 1;
                } else {
                    from = i - h, to = window % 2 ? i + h : i + h - 1;
                }
                const double s = rangeSum(in, from, to);
                EXPECT_NEAR(out[i], s / (to - from + 1), 1e-4) << "i " << i;
                EXPECT_EQ(sums[i], static_cast<int>(s)) << "i " << i;
            }
        }
    }
    const float in[] = {2, 4, 6, 8, 10, 12};
    float out[6];
    mat.SmoothFloat(in, out, 6, 5);
    EXPECT_FLOAT_EQ(out[0], 3.0f);  // mean of in[0], in[1]
    EXPECT_FLOAT_EQ(out[5], 10.0f); // mean of in[3 .. 5]
}

TEST(CMatSmoothTest, WindowsWiderThanTheProfileStayInside) {
    CMat mat;
    const int ints[] = {1, 2, 3};
    const float floats[] = {1, 2, 3};
    int iout[3];
    float fout[3];
    mat.RunningSumInt(ints, iout, 3, 7);
    EXPECT_EQ(iout[1], 6);
    mat.SmoothFloat(floats, fout, 3, 7);
    EXPECT_FLOAT_EQ(fout[1], 2.0f);
    mat.SmoothInt(ints, iout, 3, 5); // window >= n: all samples within 2
    EXPECT_EQ(std::vector<int>(iout, iout + 3), (std::vector<int>{2, 2, 2}));
    // Zero and negative windows and empty profiles write nothing.
    iout[0] = 77;
    mat.SmoothInt(ints, iout, 3, 0);
    mat.RunningSumInt(ints, iout, 3, -2);
    mat.SmoothInt(ints, iout, 0, 3);
    EXPECT_EQ(iout[0], 77);
}

TEST(CMatSmoothTest, SmoothInPlaceIsTheClippedCentredMean) {
    std::mt19937 rng(3);
    CMat mat;
    for (int window : {1, 3, 4, 5, 9}) {
        const int h = window / 2;
        for (int n = 2 * h + 1; n <= 20; ++n) {
            SCOPED_TRACE("window " + std::to_string(window) + " n " + std::to_string(n));
            const std::vector<int> ints = randomInts(rng, n, -100, 100);
            std::vector<float> a(ints.begin(), ints.end());
            const std::vector<float> in = a;
            mat.SmoothInPlace(a.data(), n, window);
            for (int i = 0; i < n; ++i) {
                const int from = std::max(0, i - h), to = std::min(n - 1, i + h);
                EXPECT_NEAR(a[i], rangeSum(in, from, to) / (to - from + 1), 1e-4) << "i " << i;
            }
        }
    }
    float shortProfile[] = {1, 2, 3, 4};
    mat.SmoothInPlace(shortProfile, 4, 5); // fewer samples than the window: unchanged
    EXPECT_EQ(shortProfile[3], 4.0f);
}

TEST(CMatSmoothTest, FillNarrowDipsFillsOnlyNarrowValleys) {
    struct Case {
        const char* name;
        std::vector<int> in;
        int w;
        std::vector<int> out;
        int sum;
    };
    const Case cases[] = {
        {"no dips", {5, 6, 7, 6, 5, 4, 5}, 2, {5, 6, 7, 6, 5, 4, 5}, 38},
        {"one-sample dip", {10, 10, 10, 2, 10, 10, 10}, 2, {10, 10, 10, 10, 10, 10, 10}, 70},
        // The left maximum sees the sample filled one step before.
        {"filled value carries on", {20, 20, 4, 4, 4, 20, 20}, 2, {20, 20, 4, 20, 20, 20, 20}, 124},
        {"shallow dip stays", {10, 10, 6, 10, 10}, 1, {10, 10, 6, 10, 10}, 46},
        {"unequal sides", {30, 30, 1, 10, 10}, 1, {30, 30, 20, 10, 10}, 100},
        {"too short to filter", {9, 0, 9}, 2, {9, 0, 9}, 18},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> a = c.in;
        EXPECT_EQ(mat.FillNarrowDips(a.data(), static_cast<int>(a.size()), c.w), c.sum);
        EXPECT_EQ(a, c.out);
    }
}

TEST(CMatSmoothTest, PeriodPhaseFindsTheBrightEdges) {
    CMat mat;
    std::vector<unsigned char> line(80, 20);
    for (int i = 3; i < 80; i += 8)
        line[i] = 250; // one bright pixel per period of 8, at offset 3
    const float phase = mat.FindPeriodPhase(line.data(), 80, 8.0f);
    EXPECT_NEAR(phase, 3.0f, 0.4f);

    EXPECT_EQ(mat.FindPeriodPhase(line.data(), 80, 0.0f), 0.0f);
    EXPECT_EQ(mat.FindPeriodPhase(line.data(), 80, -3.0f), 0.0f);

    // Every phase scores alike on a dark line: the middle of the whole phase range.
    const std::vector<unsigned char> dark(40, 0);
    float last = 0.0f;
    for (float p = 0.0f; p < 2.0f; p += 0.35f)
        last = p;
    EXPECT_FLOAT_EQ(mat.FindPeriodPhase(dark.data(), 40, 2.0f), last * 0.5f);
}

TEST(CMatSmoothTest, PeriodPhaseEndsForPeriodsBeyondFloatResolution) {
    CMat mat;
    const unsigned char line[] = {200, 200};
    EXPECT_EQ(mat.FindPeriodPhase(line, 2, INFINITY), 0.0f);
    EXPECT_EQ(mat.FindPeriodPhase(line, 2, NAN), 0.0f);
    // Past 2^23 a step of 0.35 no longer advances the phase; the search ends there.
    const float phase = mat.FindPeriodPhase(line, 2, 1e9f);
    EXPECT_TRUE(std::isfinite(phase));
}

TEST(CMatSmoothTest, IntegerExtremaAndPlateaus) {
    struct Case {
        const char* name;
        std::vector<int> a;
        int radius;
        std::vector<std::vector<int>> expect; // {position, value, type}
    };
    const Case cases[] = {
        {"plateau radius 2", {0, 5, 5, 5, 0}, 2, {{0, 0, 2}, {2, 5, 1}}},
        {"plateau radius 1", {0, 5, 5, 5, 0}, 1, {{0, 0, 2}, {4, 0, 2}}},
        {"valley plateau centre", {9, 5, 2, 2, 2, 5, 9}, 4, {{0, 9, 1}, {3, 2, 2}, {6, 9, 1}}},
        // The sample after a reported maximum run is skipped, so the valley run is entered late.
        {"skip after a run", {9, 9, 2, 2, 9, 9}, 2, {{0, 9, 1}, {3, 2, 2}, {5, 9, 1}}},
        {"too long a valley", {9, 9, 2, 2, 2, 2, 9, 9}, 2, {{0, 9, 1}, {6, 9, 1}}},
        {"alternating", {1, 3, 1, 3, 1}, 1, {{0, 1, 2}, {2, 1, 2}, {4, 1, 2}}},
        {"single sample is both", {4}, 3, {{0, 4, 2}, {0, 4, 1}}},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EXTREMUM_INFO> out(2 * c.a.size() + 2);
        const int count =
            mat.FindLocalExtremaInt(c.a.data(), static_cast<int>(c.a.size()), out.data(), c.radius);
        std::vector<std::vector<int>> got;
        for (int i = 0; i < count; ++i)
            got.push_back({out[i].position, out[i].value, out[i].type});
        EXPECT_EQ(got, c.expect);
    }
}

TEST(CMatSmoothTest, PaddedExtremaNeverAtTheEndsAndDominateTheirNeighbours) {
    std::mt19937 rng(21);
    CMat mat;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + trial % 30;
        const int radius = 1 + trial % 4;
        const std::vector<int> ints = randomInts(rng, n, 0, 6); // small range: many plateaus
        const std::vector<float> a(ints.begin(), ints.end());
        std::vector<EXTREMUM_INFO> out(2 * n);
        const int count = mat.FindLocalExtremaPadded(a.data(), n, out.data(), radius);
        ASSERT_LE(count, 2 * n);
        for (int e = 0; e < count; ++e) {
            const int p = out[e].position;
            ASSERT_GT(p, 0);
            ASSERT_LT(p, n - 1);
            for (int d = -radius; d <= radius; ++d) {
                const float w = a[std::clamp(p + d, 0, n - 1)];
                if (out[e].type == 1)
                    ASSERT_LE(w, a[p]);
                else
                    ASSERT_GE(w, a[p]);
            }
        }

        // With margins equal to the end values the margin-reading finder sees the same profile.
        std::vector<float> margins(n + 2 * radius);
        for (int j = 0; j < n + 2 * radius; ++j)
            margins[j] = a[std::clamp(j - radius, 0, n - 1)];
        std::vector<EXTREMUM_INFO> out2(2 * n);
        ASSERT_EQ(mat.FindLocalExtremaFloat(margins.data() + radius, n, out2.data(), radius), count);
        for (int e = 0; e < count; ++e) {
            EXPECT_EQ(out2[e].position, out[e].position);
            EXPECT_EQ(out2[e].type, out[e].type);
        }
    }
}

TEST(CMatSmoothTest, FloatExtremumValuesRoundHalfUp) {
    CMat mat;
    const float a[] = {0.0f, 0.0f, 2.5f, 0.0f, -0.7f, 0.0f, 0.0f};
    EXTREMUM_INFO out[14];
    const int count = mat.FindLocalExtremaPadded(a, 7, out, 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].position, 2);
    EXPECT_EQ(out[0].value, 3);
    EXPECT_EQ(out[0].type, 1);
    EXPECT_EQ(out[1].position, 4);
    EXPECT_EQ(out[1].value, 0); // (int)(-0.7 + 0.5) truncates toward zero
    EXPECT_EQ(out[1].type, 2);
    EXPECT_EQ(mat.FindLocalExtremaPadded(a, 0, out, 1), 0);
}

TEST(CMatSmoothTest, SignedDistanceFromALine) {
    struct Case {
        float slope, intercept;
        bool yOfX;
        float p1, p2, expect;
    };
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {0, 0, true, 0, 1, 1.0f},    {0, 0, true, 0, -1, -1.0f}, {1, 0, true, 0, 2, r2},
        {1, 0, true, 2, 0, -r2},     {0, 2, false, 5, 0, 3.0f},  {0, 2, false, -1, 0, -3.0f},
        {0.5f, 1, true, 4, 3, 0.0f},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.slope << " " << c.intercept << " " << c.yOfX << " " << c.p1 << "," << c.p2);
        EXPECT_NEAR(mat.SignedDistToLine(c.slope, c.intercept, c.yOfX, c.p1, c.p2), c.expect, 1e-5);
    }
}
