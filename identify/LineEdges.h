// Moves of one text line's top and bottom edges that keep its inner and end values consistent, and the
// cut between two stacked ranges: what the fitting of lines to fields uses to reshape a line.
#pragma once

#include "ContourRecords.h"

#include <algorithm>

namespace quindle::identify {

// The box top, average top and inner top become y; the float tops at the centre and the end tops move
// by the same amount but not above y.
inline void moveTop(CHAIN_INFO& c, int y) {
    const int d = y - c.Top;
    c.Top = c.avTopY = c.LineTop = static_cast<INT16>(y);
    c.TopYAtCenter = std::max(c.TopYAtCenter + static_cast<float>(d), static_cast<float>(y));
    c.TopModeYAtCenter = std::max(c.TopModeYAtCenter + static_cast<float>(d), static_cast<float>(y));
    for (int e : {0, 2})
        c.LTRB[e] = static_cast<INT16>(std::max(c.LTRB[e] + d, y));
}

// The box bottom, average bottom and inner bottom become y; the float bottoms and the end bottoms move
// up by the same amount but not below y.
inline void moveBottom(CHAIN_INFO& c, int y) {
    const int d = c.Bottom - y;
    c.Bottom = c.avBotY = c.LineBottom = static_cast<INT16>(y);
    c.BotYAtCenter = std::min(c.BotYAtCenter - static_cast<float>(d), static_cast<float>(y));
    c.BotModeYAtCenter = std::min(c.BotModeYAtCenter - static_cast<float>(d), static_cast<float>(y));
    for (int e : {1, 3})
        c.LTRB[e] = static_cast<INT16>(std::min(c.LTRB[e] - d, y));
}

// The end tops reach at least up to y and the end bottoms at least down to y.
inline void widenInner(CHAIN_INFO& c, int y) {
    for (int e : {0, 2})
        c.LTRB[e] = static_cast<INT16>(std::min<int>(c.LTRB[e], y));
    for (int e : {1, 3})
        c.LTRB[e] = static_cast<INT16>(std::max<int>(c.LTRB[e], y));
}

// The midpoint between the upper range's bottom and the lower range's top when the two do not overlap
// (touching ranges do not); -1 when they overlap.
inline int cutBetween(int upperBottom, int lowerTop) {
    if (upperBottom > lowerTop)
        return -1;
    return (upperBottom + lowerTop) / 2;
}

} // namespace quindle::identify
