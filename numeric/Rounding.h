// Rounding to the nearest integer with halves away from zero. The float form rounds in double
// precision, so the largest float below one half gives 0 rather than 1.
#pragma once

inline int RoundDoubleToInt(double x) {
    return x > 0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5);
}

inline int RoundFloatToInt(float x) {
    return RoundDoubleToInt(static_cast<double>(x));
}
