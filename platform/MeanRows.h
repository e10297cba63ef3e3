// Row passes of the 3 x 3 mean of the image class, in SIMD dispatched at run time to the best level the
// machine has (a portable fallback where it has none). Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

// sums[i] = a[i] + b[i] + c[i] for i < n.
void verticalSums3(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint16_t* sums, size_t n);

// out[i] = (sums[i - step] + sums[i] + sums[i + step] + 4) / 9 for i < n: the rounded mean of three
// vertical sums step elements apart (step 1 for grey, 3 for the bands of 24-bit pixels). Reads
// sums[-step] to sums[n - 1 + step].
void rowMeans3(const uint16_t* sums, ptrdiff_t step, uint8_t* out, size_t n);

} // namespace quindle::simd
