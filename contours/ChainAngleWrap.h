// Whole-turn reductions of path directions in degrees, shared by the min/max search and its tests: the
// results are those of fmod by 360, which is exact, so the common case of a value already within one
// turn skips the division and gives the same bits. And the cyclic index of a path point, likewise
// without a division in the common case.
#pragma once

#include <cmath>

namespace quindle::contours {

// d brought into [-180, 180] by whole turns; a value that is not finite gives 0.
inline float into180(float d) {
    if (!std::isfinite(d))
        return 0.0f;
    if (!(std::fabs(d) < 360.0f))
        d = std::fmod(d, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

// a brought into [0, 360); a value that is not finite gives 0.
inline float into360(float a) {
    if (!std::isfinite(a))
        return 0.0f;
    if (!(std::fabs(a) < 360.0f))
        a = std::fmod(a, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    return a >= 360.0f ? a - 360.0f : a;
}

// Index j brought into [0, n) on a path of n > 0 points, as j % n made non-negative; an index at most
// one path length outside, which is nearly every one a path walk forms, takes no division.
inline int wrapIndex(int j, int n) {
    if (j >= 0) {
        if (j < n)
            return j;
        if (j - n < n)
            return j - n;
    } else if (j >= -n) {
        return j + n;
    }
    j %= n;
    return j < 0 ? j + n : j;
}

// The distance of indices a and b on a closed path of n points: the shorter way round, measured as the
// plain difference up to half the path.
inline int cyclicDistance(int a, int b, int n) {
    const long long d = a > b ? static_cast<long long>(a) - b : static_cast<long long>(b) - a;
    return static_cast<int>(d >= n / 2 ? n - d : d);
}

} // namespace quindle::contours
