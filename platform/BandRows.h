// Rows of 24-bit pixels split into their three bands and joined back, in SIMD dispatched at run time.
// Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// b[i], g[i], r[i] = bytes 3i, 3i + 1, 3i + 2 of src, for i < n.
void splitBands3(const uint8_t* src, uint8_t* b, uint8_t* g, uint8_t* r, size_t n);

} // namespace quindle::simd
