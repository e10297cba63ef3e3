// Template fields as the template matcher measures them: the used field count, a field's rectangle at an
// offset, its size and its role in grading.
#pragma once

#include "QuindleTemplates.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The fields of a template that are used (a count outside 0 to 60 is read as the nearest of them).
inline int usedFields(const STATE_INFO& t) {
    return std::clamp<int>(t.nFields, 0, kMaxTemplateFields);
}

// Low three bits of the field flag byte: 0 text, 1 must stay empty, 2 must stay empty (strongly),
// 3 penalises ink, 4 takes no part (side-aligned text in the colour fit), 5 text that must not run past
// its sides, 6 text, 7 colour check.
inline int fieldRole(const FIELD_INFO& f) {
    return f.Flags & 7;
}

inline bool fieldOnAnyPlane(const FIELD_INFO& f) {
    return f.PlaneEnable[0] || f.PlaneEnable[1] || f.PlaneEnable[2];
}

// A field's inclusive rectangle moved by an offset.
struct FieldBox {
    int l, t, r, b;
    int width() const { return r - l + 1; }
    int height() const { return b - t + 1; }
    long long area() const { return static_cast<long long>(width()) * height(); }
};

inline FieldBox fieldAt(const FIELD_INFO& f, int dx, int dy) {
    return FieldBox{f.Left + dx, f.Top + dy, f.Right + dx, f.Bottom + dy};
}

// A coordinate multiplied by a scale and rounded to the nearest integer (halves away from zero), held
// within the 16-bit range of the records.
inline INT16 scaledCoord(int v, double factor) {
    const long r = std::lround(v * factor);
    return static_cast<INT16>(
        std::clamp<long>(r, std::numeric_limits<INT16>::min(), std::numeric_limits<INT16>::max()));
}

// Every used field's left and right scaled by sx, its top and bottom by sy.
inline void scaleFieldRects(STATE_INFO& t, double sx, double sy) {
    for (int i = 0; i < usedFields(t); ++i) {
        FIELD_INFO& f = t.Fields[i];
        f.Left = scaledCoord(f.Left, sx);
        f.Right = scaledCoord(f.Right, sx);
        f.Top = scaledCoord(f.Top, sy);
        f.Bottom = scaledCoord(f.Bottom, sy);
    }
}
