// Least-squares lines, consensus means, the weighted histogram mode and the robust slope and
// intercept estimates of the numeric toolkit.
#include "CMat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

template <class T> CVector<T> vec(std::initializer_list<T> values) {
    CVector<T> v;
    for (T x : values)
        v.Add(x);
    return v;
}

template <class T> CVector<T> vec(const std::vector<T>& values) {
    CVector<T> v;
    for (T x : values)
        v.Add(x);
    return v;
}

// Values and weights for WeightedHistMode whose result shows whether a bin border lies at border:
// anchors at 0 and range carry almost no weight, fillers sit at 0, and two values straddle border
// closely. Split by the border, the heavier value alone is the mode; in one bin their weighted mean is.
struct BorderProbe {
    CVector<float> v, w;
    float heavy;
    BorderProbe(int n, float range, float border, float eps) {
        heavy = border + eps;
        v.Add(0.0f), w.Add(1e-4f);
        v.Add(range), w.Add(1e-4f);
        v.Add(border - eps), w.Add(1.0f);
        v.Add(heavy), w.Add(2.0f);
        while (v.count < n)
            v.Add(0.0f), w.Add(1e-4f);
    }
};

} // namespace

TEST(CMatLineFitTest, LinearRegressionFitsAndFallsBack) {
    CMat mat;
    float slope = -1, intercept = -1;
    mat.LinearRegression(vec<float>({0, 1, 2, 3}), vec<float>({1, 3, 5, 7}), &slope, &intercept, 0);
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);

    // n limits the points used; an n past the counts uses what there is.
    mat.LinearRegression(vec<float>({0, 1, 2, 3}), vec<float>({1, 3, 50, 70}), &slope, &intercept, 2);
    EXPECT_FLOAT_EQ(slope, 2.0f);
    mat.LinearRegression(vec<float>({0, 1, 2}), vec<float>({1, 3, 5}), &slope, &intercept, 50);
    EXPECT_FLOAT_EQ(slope, 2.0f);

    struct Case {
        const char* name;
        CVector<float> x, y;
        float slope, intercept;
    };
    const Case cases[] = {
        {"all x equal", vec<float>({4, 4, 4}), vec<float>({1, 2, 9}), 0.0f, 1.0f},
        {"empty y", vec<float>({1, 2}), CVector<float>(), 0.0f, 0.0f},
        {"lengths differ", vec<float>({1, 2, 3}), vec<float>({6, 7}), 0.0f, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mat.LinearRegression(c.x, c.y, &slope, &intercept, 0);
        EXPECT_EQ(slope, c.slope);
        EXPECT_EQ(intercept, c.intercept);
    }

    mat.LinearRegressionInt(vec<int>({10, 20, 30}), vec<int>({5, 4, 3}), &slope, &intercept, 0);
    EXPECT_FLOAT_EQ(slope, -0.1f);
    EXPECT_FLOAT_EQ(intercept, 6.0f);
}

TEST(CMatLineFitTest, FitErrorsMeasureAlongTheShorterExtent) {
    CMat mat;
    float maxSq = -1;
    // Residuals -1, +1, -2 (line minus point) against y = x.
    EXPECT_FLOAT_EQ(mat.FitErrorInt(vec<int>({0, 10, 20}), vec<int>({1, 9, 22}), 1.0f, 0.0f, &maxSq), 2.0f);
    EXPECT_FLOAT_EQ(maxSq, 4.0f);
    // A horizontal set is measured along y ...
    EXPECT_FLOAT_EQ(mat.FitError(vec<float>({0, 10, 20}), vec<float>({1, 3, 2}), 0.0f, 2.0f, &maxSq),
                    2.0f / 3);
    EXPECT_FLOAT_EQ(maxSq, 1.0f);
    // ... a vertical one along x, as x = slope*y + intercept.
    EXPECT_FLOAT_EQ(mat.FitError(vec<float>({5, 7, 5}), vec<float>({0, 10, 20}), 0.0f, 5.0f, &maxSq),
                    4.0f / 3);
    EXPECT_FLOAT_EQ(maxSq, 4.0f);

    maxSq = 123;
    EXPECT_EQ(mat.FitError(vec<float>({1, 2}), vec<float>({1}), 1, 0, &maxSq), 10000.0f);
    EXPECT_EQ(mat.FitErrorInt(vec<int>({1}), vec<int>({1, 2}), 1, 0, &maxSq), 10000.0f);
    EXPECT_EQ(maxSq, 123.0f);
}

TEST(CMatLineFitTest, MeansKeepTheConsensus) {
    CMat mat;
    EXPECT_EQ(mat.Mean(CVector<float>()), 0.0f);
    EXPECT_FLOAT_EQ(mat.Mean(vec<float>({1, 2, 6})), 3.0f);

    // n = 4: values farther than 2n / factor = 8 from more than two others are dropped.
    EXPECT_FLOAT_EQ(mat.ConsensusMean(vec<float>({10, 10.5f, 11, 100}), 1.0f), 10.5f);
    EXPECT_FLOAT_EQ(mat.ConsensusMean(vec<float>({10, 12, 14, 16}), 1.0f), 13.0f); // all within 8
    EXPECT_FLOAT_EQ(mat.ConsensusMean(vec<float>({10, 12, 14, 16}), 4.0f),
                    13.0f); // the ends: two far, not more
    EXPECT_EQ(mat.ConsensusMean(CVector<float>(), 1.0f), 0.0f);

    int kept = -1;
    EXPECT_FLOAT_EQ(mat.ConsensusMeanRelative(vec<float>({100, 102, 98, 200}), 0.1f, &kept), 100.0f);
    EXPECT_EQ(kept, 3);
    // Nothing agrees within 10 %, but within 20 % the first two do.
    EXPECT_FLOAT_EQ(mat.ConsensusMeanRelative(vec<float>({100, 115, 300}), 0.1f, &kept), 107.5f);
    EXPECT_EQ(kept, 2);
    // No pair agrees even at twice the tolerance: the mean of all.
    EXPECT_FLOAT_EQ(mat.ConsensusMeanRelative(vec<float>({1, 10, 100}), 0.1f, &kept), 37.0f);
    EXPECT_EQ(kept, 0);
}

TEST(CMatLineFitTest, WeightedModeBinCountFollowsTheNumberOfValues) {
    struct Case {
        const char* name;
        int n;
        float range;
        int bins;
        int maxBins;
        float binWidth;
    };
    const Case cases[] = {
        {"40 values: at least 13", 40, 1.0f, 13, 50, 0},
        {"100 values: n / 4", 100, 1.0f, 25, 50, 0},
        {"400 values: maxBins - 1", 400, 1.0f, 49, 50, 0},
        {"2000 values spread wide: n / 8 up to 250", 2000, 1.0f, 250, 50, 0},
        {"2000 values spread narrow", 2000, 0.9f, 49, 50, 0},
        {"bin width cap", 20, 1.0f, 16, 50, 0.0625f},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float width = c.range / c.bins;
        const int mid = c.bins / 2;
        // The probe straddles a border of the expected bin count that no neighbouring count shares.
        BorderProbe at(c.n, c.range, mid * width, width * 0.1f);
        float result = 0;
        mat.WeightedHistMode(at.v, at.w, &result, c.maxBins, c.binWidth);
        EXPECT_FLOAT_EQ(result, at.heavy);
        for (int other : {c.bins - 1, c.bins + 1}) {
            SCOPED_TRACE(other);
            const float otherWidth = c.range / other;
            BorderProbe off(c.n, c.range, (other / 2) * otherWidth, otherWidth * 0.1f);
            mat.WeightedHistMode(off.v, off.w, &result, c.maxBins, c.binWidth);
            EXPECT_NE(result, off.heavy);
        }
    }
}

TEST(CMatLineFitTest, WeightedModeEdgeRules) {
    CMat mat;
    float result = -1;
    // Spanning less than 0.05: the plain mean, whatever the weights.
    mat.WeightedHistMode(vec<float>({1.0f, 1.02f, 1.04f}), vec<float>({100, 1, 1}), &result, 50, 0);
    EXPECT_FLOAT_EQ(result, (1.0f + 1.02f + 1.04f) / 3);
    mat.WeightedHistMode(CVector<float>(), CVector<float>(), &result, 50, 0);
    EXPECT_EQ(result, 0.0f);
    // The heaviest bin wins; its weighted mean is the result.
    mat.WeightedHistMode(vec<float>({0, 0.1f, 5, 5.1f, 10}), vec<float>({1, 1, 2, 2, 1}), &result, 50, 0);
    EXPECT_NEAR(result, 5.05f, 1e-5);
    // A maxBins below the 13-bin floor still gives a usable bin count.
    mat.WeightedHistMode(vec<float>({0, 10, 10}), vec<float>({1, 1, 1}), &result, 1, 0);
    EXPECT_TRUE(std::isfinite(result));
    mat.WeightedHistMode(vec<float>({0, 10, 10}), vec<float>({1, 1, 1}), &result, 1000, 0);
    EXPECT_FLOAT_EQ(result, 10.0f);
}

TEST(CMatLineFitTest, SlopeModesIgnoreShortDifferences) {
    CMat mat;
    float r = -1;
    struct Case {
        const char* name;
        std::vector<float> dx, dy;
        float slack, plain;
    };
    const Case cases[] = {
        {"rising", {11}, {2}, 0.1f, 2.0f / 11},
        {"falling", {11}, {-2}, -0.1f, -2.0f / 11},
        {"flat takes a pixel of slack upward", {11}, {0}, 0.1f, 0.0f},
        {"too short", {1, -1, 0.5f}, {5, 5, 5}, 0.0f, 0.0f},
        {"negative dx", {-20}, {4}, 0.0f, -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mat.DominantSlopeSlack(vec(c.dx), vec(c.dy), &r);
        EXPECT_FLOAT_EQ(r, c.slack);
        mat.DominantSlope(vec(c.dx), vec(c.dy), &r);
        EXPECT_FLOAT_EQ(r, c.plain);
    }
    // Most differences agree on 0.25; two outliers do not move the mode.
    std::vector<float> dx, dy;
    for (int i = 0; i < 20; ++i)
        dx.push_back(4.0f + i), dy.push_back(0.25f * (4.0f + i));
    dx.push_back(10), dy.push_back(9);
    dx.push_back(12), dy.push_back(-8);
    mat.DominantSlope(vec(dx), vec(dy), &r);
    EXPECT_NEAR(r, 0.25f, 0.02f);

    r = 5;
    mat.DominantSlope(vec<float>({1, 2}), vec<float>({1}), &r);
    EXPECT_EQ(r, 0.0f);
    mat.DominantRatio(vec<float>({0, 0}), vec<float>({3, 4}), &r);
    EXPECT_EQ(r, 0.0f);
    mat.DominantRatio(vec<float>({2, 4, 0, 10}), vec<float>({1, 2, 7, 5}), &r);
    EXPECT_FLOAT_EQ(r, 0.5f);
}

TEST(CMatLineFitTest, PairwiseSlopesOverAllPairs) {
    CMat mat;
    std::vector<float> x, y;
    for (int i = 0; i < 12; ++i)
        x.push_back(10.0f * i), y.push_back(3 + 0.5f * 10.0f * i);
    y[7] += 40; // one stray point
    float slope = 0;
    mat.PairwiseSlope(vec(x), vec(y), &slope);
    EXPECT_NEAR(slope, 0.5f, 0.03f);

    // Two sets on parallel lines at different heights: only pairs within a set count.
    std::vector<float> x2 = x, y2;
    for (float xi : x2)
        y2.push_back(100 + 0.5f * xi);
    y[7] -= 40;
    mat.PairwiseSlopeTwoSets(vec(x), vec(y), vec(x2), vec(y2), &slope);
    EXPECT_NEAR(slope, 0.5f, 0.01f);
    mat.PairwiseSlope(CVector<float>(), CVector<float>(), &slope);
    EXPECT_EQ(slope, 0.0f);
}

TEST(CMatLineFitTest, RobustLineFitIgnoresOutliers) {
    CMat mat;
    std::vector<float> x, y;
    for (int i = 0; i < 30; ++i)
        x.push_back(5.0f * i), y.push_back(20 - 0.2f * 5.0f * i);
    y[3] += 15, y[17] -= 12, y[25] += 30;
    float slope = 0, intercept = 0;
    mat.RobustLineFit(vec(x), vec(y), &slope, &intercept);
    EXPECT_NEAR(slope, -0.2f, 0.01f);
    EXPECT_NEAR(intercept, 20.0f, 0.5f);

    struct Case {
        const char* name;
        std::vector<float> x, y;
        float slope, intercept;
    };
    const Case cases[] = {
        {"single point", {3}, {7}, 0.0f, 7.0f},
        {"no points", {}, {}, 0.0f, 0.0f},
        // Residuals of the ten points 31.5 above the mean: the last bin, so no intercept.
        {"densest band at the top bin",
         std::vector<float>(11, 0.0f),
         {346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 346.5f, 0},
         0.0f,
         0.0f},
        // 31.5 below the mean: bin 1, whose band gives the intercept.
        {"densest band at bin 1",
         std::vector<float>(11, 0.0f),
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 351.5f},
         0.0f,
         5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mat.RobustLineFit(vec(c.x), vec(c.y), &slope, &intercept);
        EXPECT_EQ(slope, c.slope);
        EXPECT_FLOAT_EQ(intercept, c.intercept);
    }
}

TEST(CMatLineFitTest, InterceptExtremesAndModes) {
    CMat mat;
    float extreme = 0, typical = 0;
    // Intercepts for slope 0.5: 10, 11, 10, 30 (four points: the extreme serves as both).
    const CVector<float> x4 = vec<float>({0, 2, 4, 6}), y4 = vec<float>({10, 12, 12, 33});
    mat.InterceptMaxAndMode(x4, y4, 0.5f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, 30.0f);
    EXPECT_FLOAT_EQ(typical, 30.0f);
    mat.InterceptMinAndMode(x4, y4, 0.5f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, 10.0f);
    EXPECT_FLOAT_EQ(typical, 10.0f);

    // Five points and more: the mode of the intercepts.
    const CVector<float> x6 = vec<float>({0, 2, 4, 6, 8, 10}), y6 = vec<float>({10, 11, 12, 33, 14, -5});
    mat.InterceptMaxAndMode(x6, y6, 0.5f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, 30.0f);
    EXPECT_FLOAT_EQ(typical, 10.0f);
    mat.InterceptMinAndMode(x6, y6, 0.5f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, -10.0f);
    EXPECT_FLOAT_EQ(typical, 10.0f);

    // One point: the search starts from y[0], so the extreme is never beyond it.
    mat.InterceptMaxAndMode(vec<float>({4}), vec<float>({10}), 1.0f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, 10.0f); // max(10, 10 - 4)
    mat.InterceptMinAndMode(vec<float>({4}), vec<float>({10}), -1.0f, &extreme, &typical);
    EXPECT_FLOAT_EQ(extreme, 10.0f); // min(10, 10 + 4)
    mat.InterceptMaxAndMode(CVector<float>(), CVector<float>(), 1.0f, &extreme, &typical);
    EXPECT_EQ(extreme, 0.0f);
    EXPECT_EQ(typical, 0.0f);
}

TEST(CMatLineFitTest, MaskedInterceptsUseOnlyMarkedPoints) {
    CMat mat;
    const CVector<float> x = vec<float>({0, 2, 4, 6, 8, 10}), y = vec<float>({10, 11, 12, 33, 14, -5});
    float extreme = 0, typical = 0;
    struct Case {
        const char* name;
        std::vector<int> mask;
        float minExtreme, minTypical, maxExtreme, maxTypical;
    };
    const Case cases[] = {
        {"three marked", {0, 1, 0, 1, 0, 1}, -10.0f, -10.0f, 30.0f, 30.0f},
        {"four marked: the mode", {1, 1, 1, 1, 0, 0}, 10.0f, 10.0f, 30.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mat.InterceptMinAndModeMasked(x, y, c.mask.data(), 0.5f, &extreme, &typical);
        EXPECT_FLOAT_EQ(extreme, c.minExtreme);
        EXPECT_FLOAT_EQ(typical, c.minTypical);
        mat.InterceptMaxAndModeMasked(x, y, c.mask.data(), 0.5f, &extreme, &typical);
        EXPECT_FLOAT_EQ(extreme, c.maxExtreme);
        EXPECT_FLOAT_EQ(typical, c.maxTypical);
    }
    const int none[6] = {};
    extreme = 42;
    typical = 0;
    mat.InterceptMinAndModeMasked(x, y, none, 0.5f, &extreme, &typical);
    EXPECT_EQ(extreme, 42.0f);
    EXPECT_EQ(typical, 42.0f);
    extreme = -3;
    mat.InterceptMaxAndModeMasked(x, y, none, 0.5f, &extreme, &typical);
    EXPECT_EQ(extreme, -3.0f);
    EXPECT_EQ(typical, -3.0f);
}
