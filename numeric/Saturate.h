// Narrowing of coordinates and counts to the 16-bit fields of the records: a value beyond the range
// stays at its nearer end rather than wrapping (a box of a wide image or of a hostile file stays a box on
// the same side).
#pragma once

#include <algorithm>
#include <cstdint>

namespace quindle {

inline int16_t saturateToInt16(long long v) {
    return static_cast<int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

} // namespace quindle
