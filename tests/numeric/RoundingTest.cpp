// Rounding with halves away from zero.
#include "numeric/Rounding.h"

#include <gtest/gtest.h>

TEST(RoundingTest, HalvesGoAwayFromZero) {
    struct Case {
        float x;
        int expect;
    };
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
