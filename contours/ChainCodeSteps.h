// Steps of the chain codes as lookup tables over all 256 byte values, and the walk of a spot path point by
// point: a byte that is not a step code (the tag-layer saddles 133 and 134 among them) moves nothing.
#pragma once

#include "ContourRecords.h"

#include <array>

namespace quindle::contours {

struct StepTables {
    std::array<signed char, 256> dx{};
    std::array<signed char, 256> dy{};
    // The code of the same step taken backwards; bytes that are not step codes map to themselves.
    std::array<BYTE, 256> opposite{};
    // 1 for the eight step codes.
    std::array<BYTE, 256> isStep{};
};

constexpr StepTables makeStepTables() {
    StepTables t{};
    for (int i = 0; i < 256; ++i)
        t.opposite[i] = static_cast<BYTE>(i);
    struct Step {
        BYTE code, back;
        signed char dx, dy;
    };
    constexpr Step steps[8] = {
        {kCodeLeft, kCodeRight, -1, 0},        {kCodeRight, kCodeLeft, 1, 0},
        {kCodeUp, kCodeDown, 0, -1},           {kCodeDown, kCodeUp, 0, 1},
        {kCodeUpLeft, kCodeDownRight, -1, -1}, {kCodeUpRight, kCodeDownLeft, 1, -1},
        {kCodeDownLeft, kCodeUpRight, -1, 1},  {kCodeDownRight, kCodeUpLeft, 1, 1},
    };
    for (const Step& s : steps) {
        t.dx[s.code] = s.dx;
        t.dy[s.code] = s.dy;
        t.opposite[s.code] = s.back;
        t.isStep[s.code] = 1;
    }
    return t;
}

inline constexpr StepTables kSteps = makeStepTables();

// Code of a king's move (mx, my), both in -1..1, indexed 3 * (my + 1) + (mx + 1); 0 for no move.
inline constexpr BYTE kMoveCode[9] = {kCodeUpLeft, kCodeUp,       kCodeUpRight, kCodeLeft,     0,
                                      kCodeRight,  kCodeDownLeft, kCodeDown,    kCodeDownRight};

// Walks the path from its start: visit(x, y, dx, dy) at the start point (with the first valid step) and
// at the point after each step code (with that step). Bytes that are no step code are skipped. With
// includeEnd false the point after the last code is left out.
template <class Visit> void walkPath(const SPOT_INFO& s, bool includeEnd, Visit visit) {
    const BYTE* path = s.pPath;
    const UINT32 len = path ? s.PathLen : 0;
    int x = s.StartX, y = s.StartY;
    int fdx = 0, fdy = 0;
    for (UINT32 i = 0; i < len; ++i)
        if (kSteps.isStep[path[i]]) {
            fdx = kSteps.dx[path[i]];
            fdy = kSteps.dy[path[i]];
            break;
        }
    if (len > 0 || includeEnd)
        visit(x, y, fdx, fdy);
    for (UINT32 i = 0; i < len; ++i) {
        const BYTE code = path[i];
        if (!kSteps.isStep[code])
            continue;
        const int dx = kSteps.dx[code], dy = kSteps.dy[code];
        x += dx;
        y += dy;
        if (i + 1 < len || includeEnd)
            visit(x, y, dx, dy);
    }
}

} // namespace quindle::contours
