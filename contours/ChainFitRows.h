// The nine-point least-squares fits along a path in SIMD, dispatched at run time. Not exported.
#pragma once

namespace quindle::simd {

// The coefficients of the nine-point fit (cubic, else quadratic in the path parameter t = k / 4,
// k = -4..4) of the n points x, y, whose coordinates with margins start at x[-4], y[-4]: xFit[c][i] and
// yFit[c][i] for c = 0..3 (the quadratic's c = 3 is 0). Each sum is accumulated from k = 1 to 4 and each
// coefficient formed in one order, so every target gives the same floats.
void ninePointFits(const float* x, const float* y, int n, bool cubic, float* const xFit[4],
                   float* const yFit[4]);

} // namespace quindle::simd
