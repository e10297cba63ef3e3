// The cells of the built-in template readers' lines: dropping the cells before the first and after the
// last good one, so that a line keeps its inner poor cells but none at its ends.
#pragma once

#include "WinTypes.h"

namespace quindle::ocr {

// Moves the cells from the first to the last that pass good(score, cell) to the front of the four arrays
// (characters, scores, boxes, cells); answers how many there are, 0 when none passes.
template <typename Score, typename Cell, typename Good>
int KeepGoodSpan(wchar_t* chars, Score* scores, RECT* boxes, Cell* cells, int n, Good good) {
    int first = 0, last = n - 1;
    while (first < n && !good(scores[first], cells[first]))
        ++first;
    while (last >= first && !good(scores[last], cells[last]))
        --last;
    const int count = last - first + 1;
    for (int i = 0; i < count; ++i) {
        chars[i] = chars[first + i];
        scores[i] = scores[first + i];
        boxes[i] = boxes[first + i];
        cells[i] = cells[first + i];
    }
    return count;
}

} // namespace quindle::ocr
