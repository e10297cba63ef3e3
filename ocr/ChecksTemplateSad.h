// The sum of absolute differences of a 28 x 36 window of a magnetic-ink band against one template of the
// checks database, in SIMD dispatched at run time to the best level the machine has (a portable fallback
// where it has none). Not exported.
#pragma once

#include <cstdint>

namespace quindle::simd {

// The sum over rows r = 0 .. 35 and columns i = 0 .. 27 of |rows[r][x + i] - tmpl[28 r + i]|, the rows taken
// in order while the sum stays below limit: the sum so far, at or above limit, when it gets there
// (every window whose whole sum is below limit gives that sum). Reads rows[r][x] to rows[r][x + 27] only.
int templateSad28x36(const uint8_t* const* rows, int x, const uint8_t* tmpl, int limit);
// The same in plain code, row by row: the portable fallback, and the reference of the tests.
int templateSad28x36Reference(const uint8_t* const* rows, int x, const uint8_t* tmpl, int limit);

} // namespace quindle::simd
