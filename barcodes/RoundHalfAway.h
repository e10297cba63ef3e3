// Rounding of a float to the nearest int, halves away from zero, as static_cast<int>(std::lround(x))
// gives it, without the library call in the common range: below 2^31 in magnitude x +- 0.5 is exact in
// double, so its truncation is the rounded value. Other values (and NaN) still go through lround.
#pragma once

#include <cmath>

inline int RoundHalfAway(float x) {
    if (x >= 0 && x < 2147483648.0f)
        return static_cast<int>(static_cast<double>(x) + 0.5);
    if (x < 0 && x > -2147483648.0f)
        return -static_cast<int>(0.5 - static_cast<double>(x));
    return static_cast<int>(std::lround(x));
}
