// Tests of RANSAC line fitting and of the library's pseudo-random generator it draws samples with.
#include "Ransac.h"

#include "RandomGenerator.h"

#include "Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using LineFitter = Ransac<float, RansacLine>;

// Counts the sample-failure traces written while it lives.
class TraceCounter {
public:
    // The sink receives this object as its context, so the counter has to stay at one address
    // while it is installed. The returned sink is kept for the destructor to put back.
    TraceCounter() { m_previous = SetTraceSink(&TraceCounter::sink, this); }
    ~TraceCounter() { SetTraceSink(m_previous, nullptr); }
    int failures = 0;
    int others = 0;

private:
    static void sink(const char* text, void* context) {
        auto* self = static_cast<TraceCounter*>(context);
        // The whole text must match, newline included; a reworded message would be counted in
        // others and leave failures at zero.
        if (std::string(text) == "Ransac::test: failed to solve matrix\n")
            ++self->failures;
        else
            ++self->others;
    }
    QuindleTraceSink m_previous = nullptr;
};

// Points on y = 0.5 x + 3 with small deterministic noise (|noise| <= 0.2), and every fifth point moved
// far off the line; outliers lists which.
struct Scene {
    // Coordinates are interleaved, with point i at points[2 * i] and points[2 * i + 1], while
    // outlier holds one flag per point and is therefore half as long.
    std::vector<float> points;
    std::vector<bool> outlier;
};

Scene lineWithOutliers(int n) {
    Scene s;
    // The fixed seed gives the same scene on every run, which the exact inlier counts in the tests
    // rely on.
    RandomGenerator random(7);
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i);
        // below(401) yields 0 to 400, so the noise runs from -0.2 to 0.2 in steps of 0.001.
        float y = 0.5f * x + 3.0f + (static_cast<float>(random.below(401)) - 200.0f) / 1000.0f;
        const bool off = i % 5 == 2;
        // Odd points move up and even ones down by 10 to 59. Even with opposing noise an outlier
        // stays at least about 9.8 from the line, far outside the tolerances used here.
        if (off)
            y += (i % 2 ? 1 : -1) * (10.0f + static_cast<float>(random.below(50)));
        s.points.push_back(x);
        s.points.push_back(y);
        s.outlier.push_back(off);
    }
    return s;
}

// Least-squares line through the points with the given flags, in long double.
void referenceLine(const std::vector<float>& points, const uint8_t* use, size_t n, double& a, double& c) {
    long double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!use[i])
            continue;
        const long double x = points[2 * i], y = points[2 * i + 1];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        count += 1;
    }
    // Determinant of the 2x2 normal equations; it is zero unless at least two used points differ
    // in x. For (1, 3) and (5, 11) the sums are sx 6, sy 14, sxx 26 and sxy 58, so det = 2 * 26 -
    // 36 = 16, a = (116 - 84) / 16 = 2 and c = (364 - 348) / 16 = 1.
    const long double det = count * sxx - sx * sx;
    a = static_cast<double>((count * sxy - sx * sy) / det);
    c = static_cast<double>((sxx * sy - sx * sxy) / det);
}

} // namespace

TEST(RandomGeneratorTest, FollowsTheReferenceSequence) {
    // Published output of the reference pcg32 for seed 42, stream 54.
    RandomGenerator reference(42, 54);
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t e : expected)
        EXPECT_EQ(reference.next(), e);

    RandomGenerator a(0), b(123);
    std::vector<uint32_t> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(a.next());
    // Seeding must restore the full state that the constructor set up, so that even the first
    // number drawn afterwards matches.
    a.seed(0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.next(), first[i]) << "reseeding repeats the sequence";
    EXPECT_NE(b.next(), first[0]);
}

TEST(RandomGeneratorTest, BelowCoversLargeRanges) {
    // Unlike a 15-bit rand, indices of large point sets are all reachable.
    RandomGenerator random(0);
    uint32_t highest = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t v = random.below(100000);
        ASSERT_LT(v, 100000u);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 90000u);
    EXPECT_EQ(random.below(1), 0u);
    // No value lies below 0, so this bound needs an answer of its own; the test fixes it as 0.
    EXPECT_EQ(random.below(0), 0u);
}

TEST(RansacTest, TooFewPointsThrowBeforeAnythingChanges) {
    LineFitter fitter(2, 1);
    const float one[] = {1.0f, 2.0f};
    // One point supplies one equation for the two unknowns, slope and intercept. The second call
    // passes a null pointer, so the count has to be checked before any point is read.
    EXPECT_THROW(fitter.test(one, 1, 0.99, 0.6, 0.5, 1.0, 1), NotEnoughEquationsT);
    EXPECT_THROW(fitter.test(nullptr, 0, 0.99, 0.6, 0.5, 1.0, 1), NotEnoughEquationsT);
    // A null model, the single design row and the zero parameters are the state left by the
    // constructor, so the exception must come before any of them is set up for the new points.
    EXPECT_EQ(fitter.model, nullptr);
    EXPECT_EQ(fitter.design.rows, 1u);
    EXPECT_EQ(fitter.parameters(0, 0), 0);
    EXPECT_EQ(fitter.parameters(1, 0), 0);
}

TEST(RansacTest, TwoPointsGiveTheLineThroughThem) {
    LineFitter fitter(2, 1);
    const float pts[] = {1.0f, 3.0f, 5.0f, 11.0f};
    ASSERT_TRUE(fitter.test(pts, 2, 0.99, 0.6, 0.5, 0.01, 1));
    // The slope is (11 - 3) / (5 - 1) = 2 and the intercept 3 - 2 * 1 = 1; row 0 of parameters
    // holds the slope, row 1 the intercept.
    EXPECT_DOUBLE_EQ(fitter.parameters(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(fitter.parameters(1, 0), 1.0);
    ASSERT_NE(fitter.model, nullptr);
    EXPECT_EQ(fitter.model->count, 2);
    EXPECT_EQ(fitter.model->mask[0], 1);
    EXPECT_EQ(fitter.model->mask[1], 1);
}

TEST(RansacTest, FindsTheLineAmongOutliersAndRefitsOnItsInliers) {
    const Scene scene = lineWithOutliers(60);
    LineFitter fitter(2, 1);
    ASSERT_TRUE(fitter.test(scene.points.data(), 60, 0.99, 0.6, 0.5, 1.0, 1));
    ASSERT_NE(fitter.model, nullptr);
    for (size_t i = 0; i < scene.outlier.size(); ++i)
        EXPECT_EQ(fitter.model->mask[i], scene.outlier[i] ? 0 : 1) << "point " << i;
    // i % 5 == 2 holds for 12 of the 60 points, leaving 48 inliers.
    EXPECT_EQ(fitter.model->count, 48);

    double a = 0, c = 0;
    // The reference uses the mask the fitter itself reported. Agreement to 1e-9 is only possible
    // if the final parameters come from least squares over all inliers, since a line through two
    // noisy sample points would miss it.
    referenceLine(scene.points, fitter.model->mask.get(), 60, a, c);
    EXPECT_NEAR(fitter.parameters(0, 0), a, 1e-9);
    EXPECT_NEAR(fitter.parameters(1, 0), c, 1e-8);
    EXPECT_NEAR(fitter.parameters(0, 0), 0.5, 0.01);
    EXPECT_NEAR(fitter.parameters(1, 0), 3.0, 0.2);
}

TEST(RansacTest, RepeatsExactlyAcrossCallsAndFitters) {
    const Scene scene = lineWithOutliers(200);
    LineFitter first(2, 1);
    ASSERT_TRUE(first.test(scene.points.data(), 200, 0.999, 0.7, 0.5, 0.3, 1));
    const double a = first.parameters(0, 0), c = first.parameters(1, 0);
    // The mask is copied because the next call on the same fitter may replace the model that owns
    // it.
    const std::vector<uint8_t> mask(first.model->mask.get(), first.model->mask.get() + 200);
    const int count = first.model->count;

    // Running the same fitter again catches generator state carried over between calls, which
    // would draw different samples; the second fitter catches dependence on the object. Results
    // are compared bit for bit, without a tolerance.
    ASSERT_TRUE(first.test(scene.points.data(), 200, 0.999, 0.7, 0.5, 0.3, 1));
    LineFitter second(2, 1);
    ASSERT_TRUE(second.test(scene.points.data(), 200, 0.999, 0.7, 0.5, 0.3, 1));
    for (const LineFitter* f : {&first, &second}) {
        EXPECT_EQ(f->parameters(0, 0), a);
        EXPECT_EQ(f->parameters(1, 0), c);
        EXPECT_EQ(f->model->count, count);
        EXPECT_EQ(std::memcmp(f->model->mask.get(), mask.data(), mask.size()), 0);
    }
}

TEST(RansacTest, IntegerPointsFitLikeFloatPoints) {
    std::vector<int> ints;
    std::vector<float> floats;
    for (int i = 0; i < 40; ++i) {
        // Every seventh point from i = 3 lies on 100 + i, at least 28 above the line y = 3x - 4;
        // the others stray from it by -1, 0 or 1. These small integers are exact in float, so both
        // fitters see the same coordinates and their results can be compared for equality.
        const int y = (i % 7 == 3) ? 100 + i : 3 * i - 4 + (i % 3) - 1;
        ints.insert(ints.end(), {i, y});
        floats.insert(floats.end(), {static_cast<float>(i), static_cast<float>(y)});
    }
    Ransac<int, RansacLine> intFitter(2, 1);
    LineFitter floatFitter(2, 1);
    ASSERT_TRUE(intFitter.test(ints.data(), 40, 0.99, 0.5, 0.5, 1.5, 1));
    ASSERT_TRUE(floatFitter.test(floats.data(), 40, 0.99, 0.5, 0.5, 1.5, 1));
    EXPECT_EQ(intFitter.parameters(0, 0), floatFitter.parameters(0, 0));
    EXPECT_EQ(intFitter.parameters(1, 0), floatFitter.parameters(1, 0));
    EXPECT_EQ(intFitter.model->count, floatFitter.model->count);
    EXPECT_NEAR(intFitter.parameters(0, 0), 3.0, 0.05);
}

TEST(RansacTest, AllPointsOnOneLineAreAllInliers) {
    struct Case {
        const char* name;
        double a, c;
    };
    const Case cases[] = {{"rising", 1.25, -2.0}, {"horizontal", 0.0, 7.5}, {"steep falling", -8.0, 40.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<float> pts;
        // With x = 2i and these coefficients each y is a multiple of 0.5 and exact in float, so
        // rounding of the input cannot push a point past the small tolerance.
        for (int i = 0; i < 25; ++i)
            pts.insert(pts.end(), {static_cast<float>(i * 2), static_cast<float>(k.a * i * 2 + k.c)});
        LineFitter fitter(2, 1);
        ASSERT_TRUE(fitter.test(pts.data(), 25, 0.99, 0.6, 0.5, 1e-3, 1));
        EXPECT_NEAR(fitter.parameters(0, 0), k.a, 1e-9);
        EXPECT_NEAR(fitter.parameters(1, 0), k.c, 1e-8);
        EXPECT_EQ(fitter.model->count, 25);
    }
}

TEST(RansacTest, VerticalPointsFailEverySample) {
    // All points share x = 4, so any two of them give the equal design rows (4, 1) and (4, 1),
    // whose determinant is zero.
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i)
        pts.insert(pts.end(), {4.0f, static_cast<float>(i)});
    TraceCounter traces;
    LineFitter fitter(2, 1);
    // probability 0.99 and outlierRatio 0.6 give 26 samples, each one singular.
    EXPECT_FALSE(fitter.test(pts.data(), 10, 0.99, 0.6, 0.5, 1.0, 1));
    // The usual sample count is ln(1 - 0.99) / ln(1 - 0.4 * 0.4), about 26.4, giving 26 whole
    // samples. Each must write exactly one failure trace and the loop must go on to the next.
    EXPECT_EQ(traces.failures, 26);
    EXPECT_EQ(traces.others, 0);
    EXPECT_EQ(fitter.parameters(0, 0), 0) << "no sample solved: the parameters keep their contents";
    EXPECT_EQ(fitter.parameters(1, 0), 0);
}

TEST(RansacTest, NoUsableIterationCountDrawsNoSample) {
    const Scene scene = lineWithOutliers(20);
    struct Case {
        const char* name;
        double probability, outlierRatio;
    };
    // Each row breaks the sample-count formula ln(1 - p) / ln(1 - (1 - r)^2) differently: r = 0
    // makes the divisor minus infinity and the quotient 0, p = 1 makes the dividend minus
    // infinity, r = 1 makes the divisor 0, and NaN passes through.
    const Case cases[] = {
        {"no outliers expected", 0.99, 0.0},
        {"certainty asked", 1.0, 0.5},
        {"only outliers expected", 0.99, 1.0},
        {"not a number", std::nan(""), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCounter traces;
        LineFitter fitter(2, 1);
        EXPECT_FALSE(fitter.test(scene.points.data(), 20, c.probability, c.outlierRatio, 0.5, 1.0, 1));
        EXPECT_EQ(fitter.parameters(0, 0), 0);
        // The model exists here although no sample was drawn, unlike after a refused shape or
        // mode, where it stays null. Callers must look at the return value, not at the pointer.
        ASSERT_NE(fitter.model, nullptr);
        EXPECT_EQ(fitter.model->count, 0);
    }
}

TEST(RansacTest, OnlyTheLineFitterShapeAndModeOneRun) {
    const Scene scene = lineWithOutliers(20);
    struct Case {
        const char* name;
        uint32_t sampleSize, equationsPerPoint;
        int mode;
    };
    // Only two unknowns, one equation per point and mode 1 together are accepted; each row departs
    // from that in one value and must return false before a model is created.
    const Case cases[] = {
        {"mode 0 is not offered", 2, 1, 0}, {"undefined mode", 2, 1, 7},          {"one unknown", 1, 1, 1},
        {"three unknowns", 3, 1, 1},        {"two equations per point", 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineFitter fitter(c.sampleSize, c.equationsPerPoint);
        EXPECT_FALSE(fitter.test(scene.points.data(), 20, 0.99, 0.6, 0.5, 1.0, c.mode));
        EXPECT_EQ(fitter.model, nullptr);
    }
}

TEST(RansacTest, CountInliersUsesAStrictTolerance) {
    // Line y = 1 x + 0 over points at vertical distances 0, 0.5, 1 (exactly the tolerance) and 2.
    std::vector<float> pts = {0, 0, 1, 1.5f, 2, 3, 3, 1};
    // Each of the four points takes two design entries, x and 1, and one rhs entry, y. Point 1
    // therefore sits at design[2], design[3] and rhs[1].
    double design[8], rhs[4];
    RansacLine line(design, rhs, pts.data(), 4);
    EXPECT_EQ(design[2], 1.0);
    EXPECT_EQ(design[3], 1.0);
    EXPECT_EQ(rhs[1], 1.5);
    const double params[] = {1.0, 0.0};
    uint8_t out[4];
    // The residuals |x - y| are 0, 0.5, 1 and 2, all exact in binary, so the third really equals
    // the tolerance and is left out. The flags go both to the caller's buffer and to the object's
    // own mask.
    EXPECT_EQ(line.CountInliers(params, design, rhs, 4, 1.0, out), 2);
    EXPECT_EQ(line.count, 2);
    const uint8_t expected[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
        EXPECT_EQ(line.mask[i], expected[i]) << i;
    }
    // A call with no points must reset count as well as return 0, or the 2 from the call before
    // would remain.
    EXPECT_EQ(line.CountInliers(params, design, rhs, 0, 1.0, out), 0);
    EXPECT_EQ(line.count, 0);
}
