// The mapping pass of the grey-level stretch in SIMD, dispatched at run time. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// p[x] for x < n becomes 0 below low, 250 from high on, and (p[x] - low) * 250 / (high - low) rounded
// down between, for 0 <= low < high <= 250 (the stretch table's own formula, computed).
void stretchRow(uint8_t* p, size_t n, int low, int high);

} // namespace quindle::simd
