// The seed search of a Canny row in SIMD, dispatched at run time. Not exported.
#pragma once

#include <cstdint>

namespace quindle::simd {

// The columns x < width with e[x] == candidate and m[x] >= threshold, in order, into found (room for
// width + 1); returns their number.
int cannyRowSeeds(const uint8_t* e, const uint16_t* m, int width, int threshold, uint8_t candidate,
                  int* found);

} // namespace quindle::simd
