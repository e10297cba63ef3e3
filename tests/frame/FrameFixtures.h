// Line records and drawing helpers shared by the frame-detection tests.
#pragma once

#include "frame/CFrameDetection.h"

#include "CImage.h"

#include <cstring>

namespace frame_fixtures {

// A line record of buffer 3 as the edge stage leaves it (spot 0, no flags).
inline TABLE_LINE lineRecord(UINT16 kind, int x1, int y1, int x2, int y2, int length, float slope,
                             float intercept, float grad = 100.0f, UINT16 mark = kMarkCandidate) {
    TABLE_LINE l;
    std::memset(&l, 0, sizeof l);
    l.Kind = kind;
    l.Orient = mark;
    l.X1 = static_cast<INT16>(x1), l.Y1 = static_cast<INT16>(y1);
    l.X2 = static_cast<INT16>(x2), l.Y2 = static_cast<INT16>(y2);
    l.Points = static_cast<UINT16>(length);
    l.Slope = slope;
    l.Intercept = intercept;
    l.AvGrad = grad;
    return l;
}

// A record already marked with a side (its kind follows the side), with its mean grey.
inline TABLE_LINE sideRecord(UINT16 mark, int x1, int y1, int x2, int y2, int length, float grad,
                             float slope = 0.0f, float grey = 100.0f) {
    TABLE_LINE l = lineRecord(isVerticalMark(mark) ? kLineDir90 : kLineDir0, x1, y1, x2, y2, length, slope,
                              0.0f, grad, mark);
    l.MeanGrey = grey;
    return l;
}

// Every channel of the 24-bit pixels of the inclusive rectangle becomes v.
inline void fillGrey24(CImage& img, int x0, int y0, int x1, int y1, int v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            std::memset(img.GetPtrXY(x, y), v, 3);
}

} // namespace frame_fixtures
