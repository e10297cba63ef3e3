// Geometry of the bar lines (SLine) shared by the contour store's bar-line members and the crop
// detection: lengths, end ordering and coordinates along and across the bars.
#pragma once

#include "BarcodeRecords.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quindle::barcodes {

inline float lineLength(const SLine& l) {
    return std::hypot(l.x2 - l.x1, l.y2 - l.y1);
}

// Puts the ends of a horizontal line left to right, of a vertical one top to bottom.
inline void orderEnds(SLine& l) {
    if (l.horizontal ? l.x1 > l.x2 : l.y1 > l.y2) {
        std::swap(l.x1, l.x2);
        std::swap(l.y1, l.y2);
    }
}

// Coordinates of a point along and across lines of one orientation, before any turn: y and x for
// vertical lines, x and y for horizontal ones.
inline float alongOf(float x, float y, bool horizontal) {
    return horizontal ? x : y;
}
inline float acrossOf(float x, float y, bool horizontal) {
    return horizontal ? y : x;
}

// The coordinate along the bars of (x, y) turned about (cx, cy) by minus angle a (radians, the arc
// tangent of the bars' slope), offset by the centre's own coordinate along them.
inline float alongTurned(float x, float y, float a, bool horizontal, float cx, float cy) {
    const float c = std::cos(a), s = std::sin(a);
    return horizontal ? (x - cx) * c - (y - cy) * s + cx : (y - cy) * c + (x - cx) * s + cy;
}

// All four end coordinates within tolerance of each other.
inline bool sameEnds(const SLine& a, const SLine& b, float tolerance = 0.5f) {
    return std::fabs(a.x1 - b.x1) <= tolerance && std::fabs(a.y1 - b.y1) <= tolerance &&
           std::fabs(a.x2 - b.x2) <= tolerance && std::fabs(a.y2 - b.y2) <= tolerance;
}

} // namespace quindle::barcodes
