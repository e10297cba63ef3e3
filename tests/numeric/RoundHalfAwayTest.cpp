// The half-away rounding of every float (the PDF417 readers use it): the same int as
// static_cast<int>(std::lround(x)) for halves of both signs, the float neighbours of a half, the ends of
// the int range and values beyond it.
#include "numeric/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(RoundHalfAwayTest, GivesWhatLroundGives) {
    const float cases[] = {0.0f,
                           -0.0f,
                           0.5f,
                           -0.5f,
                           1.5f,
                           -1.5f,
                           2.5f,
                           -2.5f,
                           std::nextafter(0.5f, 0.0f),
                           std::nextafter(-0.5f, 0.0f),
                           std::nextafter(2.5f, 3.0f),
                           8388607.5f,
                           -8388607.5f,
                           16777217.0f,
                           2147483520.0f,
                           -2147483520.0f,
                           -2147483648.0f};
    for (const float x : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(RoundHalfAway(x), static_cast<int>(std::lround(x)));
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-1e6f, 1e6f);
    for (int i = 0; i < 200000; ++i) {
        const float x = wide(rng);
        ASSERT_EQ(RoundHalfAway(x), static_cast<int>(std::lround(x))) << x;
    }
}
