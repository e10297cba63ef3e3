// Rounding helpers of the image library.
#pragma once

#include <cmath>

namespace gvkmisc {

// Nearest integer; halves round away from zero.
inline int round(float v) {
    return static_cast<int>(std::lround(v));
}
inline int round(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace gvkmisc
