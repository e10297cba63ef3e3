// Hand-made segment records for the table finder's tests: straight horizontal or vertical pieces with
// their line and a step list sampled every 16 pixels, as the segment cutter leaves them.
#pragma once

#include "documents/Quindle_Tables.h"

#include "CImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace table_segments {

// A segment from (x0, y0) to (x1, y1), horizontal (label 1, orientation 16) when it is at least as wide
// as tall, else vertical (label 2, orientation 32), with the given side flags.
inline TABLE_LINE segment(int x0, int y0, int x1, int y1, UINT16 sideFlags = 4) {
    TABLE_LINE s;
    std::memset(&s, 0, sizeof(s));
    const bool horizontal = std::abs(x1 - x0) >= std::abs(y1 - y0);
    s.Kind = horizontal ? kLineDir0 : kLineDir90;
    s.Orient = horizontal ? Quindle_Tables::kHorizontal : Quindle_Tables::kVertical;
    s.X1 = static_cast<INT16>(x0);
    s.Y1 = static_cast<INT16>(y0);
    s.X2 = static_cast<INT16>(x1);
    s.Y2 = static_cast<INT16>(y1);
    const int along = horizontal ? x1 - x0 : y1 - y0;
    const int across = horizontal ? y1 - y0 : x1 - x0;
    s.Slope = along ? static_cast<float>(across) / along : 0.0f;
    s.Intercept = horizontal ? y0 - s.Slope * x0 : x0 - s.Slope * y0;
    s.Points = static_cast<UINT16>(along + 1);
    for (INT16& l : s.Links)
        l = -1;
    s.SideFlags = sideFlags;
    // Steps of 16 along the line while the next sample stays inside the segment.
    int steps = 0, prevAcross = 0;
    for (int t = 16; t <= along && steps < 128; t += 16, ++steps) {
        const int acrossNow = static_cast<int>(s.Slope * t + (s.Slope >= 0 ? 0.5f : -0.5f));
        const int dAcross = acrossNow - prevAcross;
        prevAcross = acrossNow;
        s.Shape[steps][0] = static_cast<INT8>(horizontal ? 16 : dAcross);
        s.Shape[steps][1] = static_cast<INT8>(horizontal ? dAcross : 16);
    }
    s.ShapeSteps = static_cast<UINT16>(steps);
    return s;
}

// A final line of one member: the segment is appended to the segment store and the final line, of the
// given kind, refers to it.
inline int addFinal(Quindle_Tables& t, TABLE_LINE s, UINT16 kind) {
    const int seg = t.m_LineRecs.count;
    t.m_LineRecs.Add(s);
    TABLE_LINE f = s;
    f.Kind = kind;
    f.ShapeSteps = 1;
    std::memset(f.Shape, 0, sizeof(f.Shape));
    const UINT16 member = static_cast<UINT16>(seg);
    std::memcpy(&f.Shape[0][0], &member, sizeof(member));
    t.m_FinalLines.Add(f);
    return t.m_FinalLines.count - 1;
}

// A finder for a page of width x height (heap: the object carries large block tables).
inline std::unique_ptr<Quindle_Tables> finder(int width, int height) {
    auto t = std::make_unique<Quindle_Tables>();
    t->m_nImgWidth = width;
    t->m_nImgHeight = height;
    return t;
}

// An 8-bit page of paper grey.
inline CImage paper(int width, int height, int grey = 249) {
    CImage img(width, height, 8);
    img.Set(static_cast<BYTE>(grey));
    return img;
}

// Fills the inclusive rectangle with value.
inline void fillRect(CImage& img, int x0, int y0, int x1, int y1, int value) {
    for (int y = std::max(y0, 0); y <= std::min(y1, img.GetHeight() - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, img.GetWidth() - 1); ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(value);
}

} // namespace table_segments
