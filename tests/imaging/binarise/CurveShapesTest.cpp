// Comma and minus tests on direction curves drawn in code, and the pixel test of dot candidates.
#include "QuindleBinarise.h"

#include "CVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

CVector<float> curve(const std::function<float(int)>& f, int n = 64) {
    CVector<float> v;
    v.SetSize(n);
    for (int k = 0; k < n; ++k)
        v[k] = f(k);
    return v;
}

// The x values the delimiter search passes: 64 steps of 5.625 degrees.
CVector<float> steps() {
    return curve([](int k) { return k * 5.625f; });
}

// Direction function of a circle traced clockwise from its top: 360 falling evenly to 0. With steps()
// as the first curve, its summed curve is flat.
float circleDir(int k) {
    return 360.0f - k * 5.625f;
}

// A triangle of the given height centred on sample c, four samples each side.
float bump(int k, int c, float height) {
    const int d = std::abs(k - c);
    return d >= 4 ? 0.0f : height * (4 - d) / 4.0f;
}

// Direction function of a stadium (two straight edges of length pi * r joined by half circles of radius
// r) traced clockwise from the left end of its top edge, sampled at 64 equal steps of arc length: the
// shape the minus test is made for.
float stadiumDir(int k) {
    const double quarter = 16.0; // samples per edge and per half circle
    const double t = k;
    if (t < 8)
        return 360.0f;
    if (t < 8 + quarter)
        return static_cast<float>(360.0 - (t - 8 + 0.5) * 180.0 / quarter);
    if (t < 8 + 2 * quarter)
        return 180.0f;
    if (t < 8 + 3 * quarter)
        return static_cast<float>(180.0 - (t - 40 + 0.5) * 180.0 / quarter);
    return 0.0f;
}

float minusReference(int k) {
    if (k < 8)
        return 360.0f;
    if (k < 24)
        return 360.0f - 11.25f * (k - 7);
    if (k < 40)
        return 180.0f;
    if (k < 56)
        return 180.0f - 11.25f * (k - 39);
    return 0.0f;
}

} // namespace

TEST(CurveShapesTest, CommaNeedsTwoToFourSharpTurns) {
    struct Case {
        const char* name;
        std::function<float(int)> b;
        bool expected;
    };
    const Case cases[] = {
        {"round dot: flat sum, no turns", circleDir, false},
        {"tail: one peak and one dip", [](int k) { return circleDir(k) + bump(k, 45, 80) - bump(k, 55, 80); },
         true},
        {"single peak is its own neighbour", [](int k) { return circleDir(k) + bump(k, 45, 80); }, false},
        {"two peaks and two dips",
         [](int k) {
             return circleDir(k) + bump(k, 36, 80) - bump(k, 44, 80) + bump(k, 52, 80) - bump(k, 60, 80);
         },
         true},
        {"turns of 20 do not count", [](int k) { return circleDir(k) + bump(k, 45, 10) - bump(k, 55, 10); },
         false},
        {"step up of 11 in the first half",
         [](int k) {
             return circleDir(k) + (k >= 10 ? 11.0f + 5.625f : 0.0f) + bump(k, 45, 80) - bump(k, 55, 80);
         },
         false},
        {"step up of 11 after sample 32 is allowed",
         [](int k) {
             return circleDir(k) + (k >= 34 ? 11.0f + 5.625f : 0.0f) + bump(k, 45, 80) - bump(k, 55, 80);
         },
         true},
    };
    CVector<float> a = steps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector<float> b = curve(c.b);
        EXPECT_EQ(bCheckCurveForComma(a, b), c.expected);
    }
}

TEST(CurveShapesTest, CommaTurnEqualNeighbours) {
    CVector<float> a = curve([](int) { return 360.0f; }); // the sum is b itself
    // A peak whose right neighbour repeats it stays a turn at its left sample; the repeated sample has
    // an equal neighbour on its left and is none. With the dip that makes two turns.
    CVector<float> plateau = curve([](int k) {
        if (k == 40 || k == 41)
            return 100.0f;
        return k > 41 ? 100.0f - 20.0f * (k - 41) : 100.0f - 20.0f * (40 - k);
    });
    for (int k = 0; k < 64; ++k)
        plateau[k] = std::max(plateau[k], 0.0f) - bump(k, 54, 80); // rises only after sample 33
    EXPECT_TRUE(bCheckCurveForComma(a, plateau));

    // The same peak repeated three samples to the right (j > 2) is no turn, leaving the dip alone.
    CVector<float> far = curve([](int k) { return (k == 40 || k == 43) ? 100.0f : 0.0f; });
    for (int k = 0; k < 64; ++k)
        far[k] -= bump(k, 54, 80);
    EXPECT_FALSE(bCheckCurveForComma(a, far));
}

TEST(CurveShapesTest, MinusFitsTheFallingBarShape) {
    struct Case {
        const char* name;
        std::function<float(int)> b;
        bool expected;
    };
    const Case cases[] = {
        {"reference curve", minusReference, true},
        {"stadium drawn by arc length", stadiumDir, true},
        {"reference with +-4 degrees of noise", [](int k) { return minusReference(k) + ((k * 7) % 9 - 4); },
         true},
        {"constant 180: band 0 never entered", [](int) { return 180.0f; }, false},
        {"traced the other way round", [](int k) { return 360.0f - minusReference(k); }, false},
        {"square: four quarter turns", [](int k) { return 360.0f - 90.0f * (k / 16); }, false},
    };
    CVector<float> a = steps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector<float> b = curve(c.b);
        EXPECT_EQ(bCheckCurveForMinus(a, b), c.expected);
    }
}

TEST(CurveShapesTest, ShortCurvesFail) {
    CVector<float> a = steps(), shortB = curve(minusReference, 63);
    CVector<float> shortA = curve([](int k) { return k * 5.625f; }, 10);
    CVector<float> comma = curve([](int k) { return circleDir(k) + bump(k, 45, 80) - bump(k, 55, 80); });
    EXPECT_FALSE(bCheckCurveForMinus(a, shortB));
    EXPECT_FALSE(bCheckCurveForComma(shortA, comma));
    EXPECT_FALSE(bCheckCurveForComma(a, shortB));
}

TEST(DotCandidateTest, DepthAndSizeDecide) {
    struct Case {
        const char* name;
        int bits, x, y, a, b;
        bool expected;
    };
    const Case cases[] = {
        {"8-bit small box", 8, 5, 5, 3, 4, true},
        {"8-bit 499 x 499", 8, 5, 5, 499, 499, true},
        {"centre outside the image", 8, -50, 900, 2, 2, true},
        {"width 500", 8, 5, 5, 500, 1, false},
        {"height 500", 8, 5, 5, 1, 500, false},
        {"24-bit", 24, 5, 5, 3, 3, false},
        {"1-bit", 1, 5, 5, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(16, 16, c.bits);
        EXPECT_EQ(bCheckPixelsForDot(img, c.x, c.y, c.a, c.b), c.expected);
    }
}
