// The verdicts of the Canny non-maximum suppression for one row in SIMD, dispatched at run time: from a
// pixel's magnitude, direction code and eight neighbours, whether it is a ridge maximum, not one, or on
// a plateau that needs the walk along its direction list. Not exported.
#pragma once

#include <cstdint>

namespace quindle::simd {

// Verdicts of the row.
constexpr uint8_t kNmsNotMax = 0, kNmsMax = 1, kNmsWalk = 2;

// For x = 0 .. n - 1, with mid the magnitude row (up, down the rows above and below, each read from
// x - 1 to x + 1) and dir the direction codes: out[x] is kNmsNotMax where dir[x] >= 16 or mid[x] <
// threshold, else the verdict of the first steps of the pixel's direction class (dir & 7): forward and
// backward neighbours N / S for classes 0 and 1, NE / SW for 2, E / W for 3 to 5, SE / NW for 6, S / N for
// 7, the odd classes with a second step (NE / SW for 1 and 3, SE / NW for 5 and 7). oddRule: a larger
// first value of an odd class is passed over in favour of the second. The positions that need the walk
// go to walks (room for n), in increasing order; returns their number.
int nmsVerdictRow(const uint16_t* up, const uint16_t* mid, const uint16_t* down, const uint8_t* dir, int n,
                  uint16_t threshold, bool oddRule, uint8_t* out, int* walks);

} // namespace quindle::simd
