// Walks of spot paths for the tests: a chain code moved through the library's step tables, the points
// a path visits from its start, and the point where it ends.
#pragma once

#include "CContours.h"
#include "contours/ChainCodeSteps.h"

#include <utility>
#include <vector>

namespace path_walk {

// Moves (x, y) by the step of code; false, and no move, for a byte that is no step code.
inline bool step(BYTE code, int& x, int& y) {
    x += quindle::contours::kSteps.dx[code];
    y += quindle::contours::kSteps.dy[code];
    return quindle::contours::kSteps.isStep[code] != 0;
}

// All points of a spot path from its start (PathLen + 1 of them); bytes that are no step add no point.
inline std::vector<std::pair<int, int>> pathPoints(const SPOT_INFO& s) {
    std::vector<std::pair<int, int>> pts{{s.StartX, s.StartY}};
    int x = s.StartX, y = s.StartY;
    for (UINT32 i = 0; i < s.PathLen; ++i)
        if (step(s.pPath[i], x, y))
            pts.emplace_back(x, y);
    return pts;
}

// End point of a path walked from its start.
inline void pathEnd(const SPOT_INFO& s, int& x, int& y) {
    x = s.StartX;
    y = s.StartY;
    for (UINT32 i = 0; i < s.PathLen; ++i)
        step(s.pPath[i], x, y);
}

} // namespace path_walk
