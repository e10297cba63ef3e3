// Work records of the chain geometry's feature code: candidate min/max points of a path and the
// straight pieces between them, and the row runs of the scan-line path area.
#pragma once

#include "WinTypes.h"

#include <type_traits>

// One candidate minimum or maximum of a path coordinate.
struct MIN_MAX_INFO {
    INT32 Index; // point index in the orientation order of the path
    INT32 Unused;
    INT32 DirCode;  // 0-7: direction into the shape, in steps of 45 degrees counter-clockwise from +x
    float DirAngle; // DirCode * 45
    float Value;    // the examined coordinate at the extremum
    float X, Y;     // smoothed point
    INT32 Kind;     // 1-4 minimum x, minimum y, maximum x, maximum y; 5-8 the same of the rotated axes
    INT32 Axis;     // 0 x and rotated x, 1 y and rotated y
    UINT16 Zero;
    UINT8 Deleted;
};

// One straight piece of a path between two candidate extrema.
struct STRATE_LINE {
    INT16 From;  // first extremum of the piece (index into the MIN_MAX_INFO array)
    INT16 To;    // last extremum
    INT16 Count; // extrema on the piece
    INT16 Inner; // 1: From up to To; 0: From (the larger index) round the path end to To
    INT32 Dropped;
    float Slope, Intercept;
    float Error; // half the spread of the extrema's distances from the line
};

// One run of path pixels on one row of the scan-line area.
struct AREA_LINE {
    INT16 Y;
    INT16 Start;
    INT16 End;
    INT16 Unused;
    INT16 UpLeft, UpMid, UpRight;       // runs of the row above touching this one (-1 none)
    INT16 DownLeft, DownMid, DownRight; // the same for the row below
    INT32 Partner;                      // run that closes the span this run begins (-1 new)
    INT32 Branch;                       // touches two or more runs above or below
    INT32 Open;                         // touches no run above or none below
};

static_assert(std::is_trivially_copyable_v<MIN_MAX_INFO> && std::is_trivially_copyable_v<STRATE_LINE> &&
                  std::is_trivially_copyable_v<AREA_LINE>,
              "work records are plain data");
