// Records of the table finder beside the shared TABLE_LINE: the square boxes, the check-box tables and the
// line record handed to a host's copy of the table lines.
#pragma once

#include "WinTypes.h"

#include <type_traits>

// One square box found among the final lines.
struct TABLE_BOX {
    INT32 left, top, right, bottom;
    INT32 links[3]; // -1 when unused
    UINT16 checked; // 1 when ink fills the box
    float fill;     // sum of the top and bottom side overlaps / 40
};

// One table of check boxes: its rows and columns and the box of every cell.
struct CB_TABLE {
    static constexpr int kMaxRows = 32;
    static constexpr int kMaxCols = 32;
    INT32 left, top, right, bottom;
    INT32 index;
    INT32 nRows;
    INT32 nCols;
    INT32 rowY[kMaxRows];
    INT32 colX[kMaxCols];
    INT32 boxes[kMaxRows][kMaxCols]; // index into the box store by row, then column; -1 for no box
    INT32 spare[kMaxRows][kMaxCols]; // kept 0
};

// A table line as a host receives it.
struct HV_LINE {
    INT32 x0, y0, x1, y1;
    INT32 orientation; // 16 horizontal, 32 vertical
};

static_assert(std::is_trivially_copyable_v<TABLE_BOX> && std::is_trivially_copyable_v<CB_TABLE> &&
                  std::is_trivially_copyable_v<HV_LINE>,
              "table records are plain data");
