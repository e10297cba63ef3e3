// One border side candidate of the card frame detector: a side line with its crop position in image
// pixels, owned by the detector's list of border lines.
#pragma once

#include "frame/CPathPos.h"

#include "WinTypes.h"

#include <vector>

class CBorderLine {
public:
    CBorderLine() = default;
    CBorderLine(const CBorderLine&) = default;
    CBorderLine& operator=(const CBorderLine&) = default;
    virtual ~CBorderLine() = default;

    // Orientation from the directions of the segments: those within 45 degrees of the vertical count as
    // vertical, those within 45 degrees of the horizontal (from -45 to 405) as horizontal; horizontal on a
    // larger count, else vertical. Without segments, or on an invalid line, the orientation is kept.
    void VoteOrientation() {
        if (!valid || segments.empty())
            return;
        int vertical = 0, horizontal = 0;
        for (const CPathPos& p : segments) {
            const float d = p.dir;
            if ((d > 45.0f && d <= 135.0f) || (d > 225.0f && d <= 315.0f))
                ++vertical;
            else if ((d > 135.0f && d <= 225.0f) || (d > 315.0f && d <= 405.0f) || (d > -45.0f && d <= 45.0f))
                ++horizontal;
        }
        orientation = horizontal > vertical ? kHorizontal : kVertical;
    }

    // Sides in the detector's order.
    static constexpr INT32 kLeft = 0, kTop = 1, kRight = 2, kBottom = 3, kNoSide = 5;
    // Orientation: 1 horizontal (y = A x + B), 0 vertical (x = A y + B), 2 not yet known.
    static constexpr INT32 kVertical = 0, kHorizontal = 1, kUnknown = 2;

    INT32 orientation = kUnknown;
    INT32 side = kNoSide;
    INT32 rejected = 0; // 1 when the crop position rule rejected the line
    INT32 valid = 1;    // a line with 0 is ignored everywhere
    // Contour points of the line (spot-contour border lines only; empty for edge-line border lines).
    std::vector<CPathPos> segments;
    float A = 0.0f, B = 0.0f; // B in reduced pixels until the crop positions are computed, then image pixels
    float angle = 0.0f;       // degrees
    float position = 0.0f;    // crop position in image pixels: x for vertical lines, y for horizontal ones
    float strength = 0.0f;    // length x average gradient / 100
    float score = 0.0f;       // straightness score of spot-contour border lines
    float grey1 = 0.0f;       // mean grey left of (above) the line
    float grey2 = 0.0f;       // mean grey right of (below) the line
    float scoreDivisor = 0.0f;
    INT32 big = 0;       // 1 for a large reduced image: position tolerance 0.2 instead of 0.3
    CPathPos start, end; // end points in reduced pixels
    float length = 0.0f;
    INT32 extent[2] = {}; // first and last column (row) spanned by all valid border lines together
};
