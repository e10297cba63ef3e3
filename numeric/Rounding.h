// Rounding of measures to whole pixels and counts: halves away from zero (RoundDoubleToInt), halves up
// (roundHalfUp), and the add-a-half-and-truncate of the stages that round that way (addHalfTruncate and
// its clamped form). From zero up they differ only where the float sum v + 0.5 rounds (the largest float
// below one half gives 1 in the float forms); below zero they part.
#pragma once

#include <algorithm>
#include <cmath>

// Halves away from zero. The float form rounds in double precision, so the largest float below one half
// gives 0 rather than 1.
inline int RoundDoubleToInt(double x) {
    return x > 0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5);
}

inline int RoundFloatToInt(float x) {
    return RoundDoubleToInt(static_cast<double>(x));
}

// RoundFloatToInt for every float, as static_cast<int>(std::lround(x)) gives it: below 2^31 in magnitude
// x +- 0.5 is exact in double, so the truncation is the rounded value; other values (and NaN) go through
// lround, without its library call in the common range.
inline int RoundHalfAway(float x) {
    if (std::fabs(x) < 2147483648.0f)
        return RoundFloatToInt(x);
    return static_cast<int>(std::lround(x));
}

namespace quindle {

// The nearest integer, halves going up on both sides of zero (-2.5 gives -2): floor(v + 0.5), the sum
// taken in float.
inline int roundHalfUp(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

// v + 0.5 in float, truncated toward zero: the nearest integer (halves up) for v of -0.5 and above;
// below that a value goes one toward zero (-1.7 gives -1, -3 gives -2). v must lie within int range.
inline int addHalfTruncate(float v) {
    return static_cast<int>(v + 0.5f);
}

// addHalfTruncate with the sum held within +-2e9 first, so that a line end far off the image (or an
// infinite one) still gives an int.
inline int addHalfTruncateClamped(float v) {
    return static_cast<int>(std::clamp(v + 0.5f, -2.0e9f, 2.0e9f));
}

} // namespace quindle
