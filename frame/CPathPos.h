// One contour point or frame corner of the card frame detector.
#pragma once

#include "WinTypes.h"

class CPathPos {
public:
    CPathPos() = default;
    CPathPos(const CPathPos&) = default;
    CPathPos& operator=(const CPathPos&) = default;
    virtual ~CPathPos() = default;

    float x = 0.0f;
    float y = 0.0f;
    float dir = 0.0f; // contour direction in degrees
    INT32 value = 0;  // 0 for a contour point
    BYTE flag = 0;    // 0 for a contour point
};
