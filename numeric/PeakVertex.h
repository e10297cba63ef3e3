// The sub-sample position of a peak: the vertex of the parabola through a sampled peak and its two
// neighbours, the way edge and correlation peaks are placed between pixels.
#pragma once

#include <algorithm>

// Offset of the vertex from the middle sample, for the samples before (a), at (b) and after (c) a peak of
// either sign, in samples and within -0.5 .. 0.5 (a peak sample is not below its neighbours in
// magnitude); 0 for three equal samples.
inline double parabolaVertexOffset(double a, double b, double c) {
    const double den = a - 2 * b + c;
    if (den == 0)
        return 0;
    return std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
}
