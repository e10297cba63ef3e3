// The image library's point template: two coordinates of one arithmetic type.
#pragma once

template <class T> struct CTPoint {
    T x{};
    T y{};

    CTPoint() = default;
    CTPoint(T px, T py) : x(px), y(py) {}
    bool operator==(const CTPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CTPoint& p) const { return !(*this == p); }
};
