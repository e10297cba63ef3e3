// The vertex of the parabola through a sampled peak and its neighbours, against parabolas and step
// profiles whose true peaks are known.
#include "numeric/PeakVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(PeakVertexTest, VertexOfSampledParabolasAndFlatTops) {
    // Samples of k - (x - x0)^2 at x = -1, 0, 1 give x0 back exactly, for peaks of either sign.
    for (double x0 : {-0.5, -0.3, 0.0, 0.1, 0.45})
        for (double k : {100.0, -100.0}) {
            SCOPED_TRACE(std::to_string(x0) + ", " + std::to_string(k));
            const auto f = [&](double x) {
                return k > 0 ? k - (x - x0) * (x - x0) : k + (x - x0) * (x - x0);
            };
            EXPECT_NEAR(parabolaVertexOffset(f(-1), f(0), f(1)), x0, 1e-9);
        }
    const struct {
        const char* name;
        double a, b, c, expected;
    } cases[] = {
        {"symmetric", 3, 9, 3, 0},
        {"flat top to the right: between the two", 2, 9, 9, 0.5},
        {"flat top to the left", 9, 9, 2, -0.5},
        {"the 5-tap derivative of a step between pixels 9 and 10, peak taken at 9", 255, 765, 765, 0.5},
        {"three equal samples", 5, 5, 5, 0},
        {"a neighbour above the peak is clamped", 10, 9, 0, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(parabolaVertexOffset(c.a, c.b, c.c), c.expected, 1e-9);
    }
}
