// One row of the morphology of 8-bit ink images in SIMD, dispatched at run time: the minimum or maximum
// over a structuring element, and the two-level marks made from them; and the test for a third grey
// level. Not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::simd {

enum class MorphFinish : int {
    Value,                 // out = the minimum or maximum itself
    InkTouchingBackground, // out = 250 where c < 128 and the maximum > 128, else c
    BackgroundTouchingInk, // out = 10 where c > 128 and the minimum < 128, else c
    Spread,                // out = the maximum less the minimum (the morphological gradient)
};

// out[x] = finish(c[x], m(x)) for x < n, with rows[k] pixel row y - 2 + k from the first output column
// on (k = 0 .. 4, c = rows[2]) and m(x) the minimum (useMax false) or maximum of the element's taps
// around x: element 1 the four axis neighbours, 2 the eight neighbours, 3 those and the pixels two steps
// along each axis, 4 the 5 x 5 square without centre and corners (the centre never taken). out is no
// input row (the pass may compute a lane twice); rows the element does not reach are not read. The
// two-level finishes take the maximum (ink touching background) and the minimum (the reverse) whatever
// useMax says; the spread takes both.
void morphRow(const uint8_t* const rows[5], int element, bool useMax, MorphFinish finish, uint8_t* out,
              int n);

// The same as morphRow with a two-level finish (not Value), the element folded in two passes through
// scratch, 2 * (n + 4) bytes apart from every row.
void morphRowTwoLevel(const uint8_t* const rows[5], int element, MorphFinish finish, uint8_t* out, int n,
                      uint8_t* scratch);

// The two-level finish of element 2 on row (from the first output column, n columns) in place, with
// above the original row above it (read over columns -1 .. n). hRow and hBelow hold the row fold of three
// columns (maximum for ink touching background, else minimum) of the original row and the original row
// below it, hAbove (apart from both) receives that of above. True when every value of above over columns
// -1 .. n is a or b.
bool twoLevelRingRow(const uint8_t* above, uint8_t* row, const uint8_t* hRow, const uint8_t* hBelow,
                     uint8_t* hAbove, int n, MorphFinish finish, uint8_t a, uint8_t b);

// True when the 8-bit image of h rows of w bytes (row y at first + y step) holds more than two distinct
// values.
bool moreThanTwoLevels(const uint8_t* first, ptrdiff_t step, int w, int h);

// One row of that count: a is the first level met, *levelB the second (a while no other was met), set
// to the first other value of the row when it was a; true when the row holds a third value.
bool rowHoldsThirdLevel(const uint8_t* row, int w, uint8_t a, uint8_t* levelB);

} // namespace quindle::simd
