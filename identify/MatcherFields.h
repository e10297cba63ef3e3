// Template fields as the template matcher measures them: the used field count, a field's rectangle at an
// offset, its size and its role in grading.
#pragma once

#include "QuindleTemplates.h"

#include <algorithm>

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
