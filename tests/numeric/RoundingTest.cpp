// Rounding with halves away from zero, halves up, and the add-a-half-and-truncate forms.
#include "numeric/Rounding.h"

#include <gtest/gtest.h>

TEST(RoundingTest, HalvesGoAwayFromZero) {
    struct Case {
        float x;
        int expect;
    };
    // 0.49999997f + 0.5f rounds to 1 in float, so the expected 0 rules out a plain float sum;
    // widened to double, the sum stays below 1.
    const Case cases[] = {{2.5f, 3},  {-2.5f, -3},      {0.f, 0},
                          {-0.4f, 0}, {0.49999997f, 0}, {-0.49999997f, 0},
                          {1.49f, 1}, {-1.51f, -2},     {1e6f + 0.5f, 1000001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundFloatToInt(c.x), c.expect);
        EXPECT_EQ(RoundDoubleToInt(static_cast<double>(c.x)), c.expect);
    }
    EXPECT_EQ(RoundDoubleToInt(0.49999999999999994), 1); // double sum rounds up: the documented form
}

// The three forms agree from zero up and part below it; the clamped form keeps values beyond int range.
TEST(RoundingTest, HalfUpAndTruncatingFormsPartBelowZero) {
    struct Case {
        const char* name;
        float x;
        int awayFromZero, halfUp, truncated;
    };
    // Below zero the forms differ in how they drop the fraction after adding a half. For -1.7 the
    // sum is -1.2: rounding down gives -2, truncating gives -1. For -3 it is -2.5, so truncation
    // even moves a whole number, to -2.
    const Case cases[] = {
        {"zero", 0.f, 0, 0, 0},
        {"half", 0.5f, 1, 1, 1},
        {"largest float below a half: the float sum is 1", 0.49999997f, 0, 1, 1},
        {"two and a half", 2.5f, 3, 3, 3},
        {"just below one and a half", 1.49f, 1, 1, 1},
        {"minus a fifth", -0.2f, 0, 0, 0},
        {"minus a half", -0.5f, -1, 0, 0},
        {"minus 1.2", -1.2f, -1, -1, 0},
        {"minus 1.7", -1.7f, -2, -2, -1},
        {"minus two and a half", -2.5f, -3, -2, -2},
        {"minus three", -3.f, -3, -3, -2},
        {"a million and a half", 1e6f + 0.5f, 1000001, 1000001, 1000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundFloatToInt(c.x), c.awayFromZero);
        EXPECT_EQ(quindle::roundHalfUp(c.x), c.halfUp);
        EXPECT_EQ(quindle::addHalfTruncate(c.x), c.truncated);
        EXPECT_EQ(quindle::addHalfTruncateClamped(c.x), c.truncated);
    }
    // Converting a float outside the int range is undefined, so the limit must apply before the
    // cast. Both limits, 2000000000 and its negative, fit in an int, and infinity ends at the same
    // bound.
    EXPECT_EQ(quindle::addHalfTruncateClamped(1e12f), 2000000000);
    EXPECT_EQ(quindle::addHalfTruncateClamped(-1e12f), -2000000000);
    EXPECT_EQ(quindle::addHalfTruncateClamped(HUGE_VALF), 2000000000);
}
