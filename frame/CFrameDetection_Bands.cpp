// Thin bands of the TulkPass tuning: a top line crossed by the vertical lines of a band along the image
// top, and pairs of close opposite lines (a light or dark strip, not a card edge) are dropped; the
// highest of them lowers the limit for a missing top line.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kTopBandRows = 15;
constexpr int kMaxBandVerticals = 64;
constexpr float kFlatSlope = 0.1f;
constexpr float kStrongGrad = 120.0f;
constexpr int kTopRows = 16;
constexpr float kBandTolerance = 3.95f;
constexpr float kWideBandTolerance = 8.0f;
constexpr float kPairSlopeDiff = 0.15f;
// Squared distance below which the end of a line of another side makes a corner.
constexpr int kCornerDistSq = 26;
constexpr float kNoCommonExtent = 10000.0f;

bool vertical(const TABLE_LINE& l) {
    return isVerticalMark(l.Orient);
}

int opposite(int mark) {
    switch (mark) {
    case kMarkLeft:
        return kMarkRight;
    case kMarkRight:
        return kMarkLeft;
    case kMarkTop:
        return kMarkBottom;
    default:
        return kMarkTop;
    }
}

// Middle across the line's direction: x of a vertical line, y of a horizontal one.
float middleAcross(const TABLE_LINE& l) {
    return vertical(l) ? 0.5f * static_cast<float>(l.X1 + l.X2) : 0.5f * static_cast<float>(l.Y1 + l.Y2);
}

// The mean distance of two lines of one orientation over their common extent along it.
float meanDistance(const TABLE_LINE& a, const TABLE_LINE& b) {
    const bool v = vertical(a);
    const float from = static_cast<float>(v ? std::max(a.Y1, b.Y1) : std::max(a.X1, b.X1));
    const float to = static_cast<float>(v ? std::min(a.Y2, b.Y2) : std::min(a.X2, b.X2));
    if (from > to)
        return kNoCommonExtent;
    auto diff = [&](float u) { return (a.Slope * u + a.Intercept) - (b.Slope * u + b.Intercept); };
    return std::fabs(0.5f * (diff(from) + diff(to)));
}

// Which end of a line of side `mark` meets which end of a line of side `other` at their common corner
// (false: start, true: end). Vertical lines start at the top, horizontal ones at the left.
void cornerEnds(int mark, int other, bool& markEnd, bool& otherEnd) {
    const bool markIsVertical = mark == kMarkLeft || mark == kMarkRight;
    const int v = markIsVertical ? mark : other;
    const int hz = markIsVertical ? other : mark;
    // The vertical line's end is at the bottom corner, the horizontal line's end at the right corner.
    const bool verticalEnd = hz == kMarkBottom;
    const bool horizontalEnd = v == kMarkRight;
    markEnd = markIsVertical ? verticalEnd : horizontalEnd;
    otherEnd = markIsVertical ? horizontalEnd : verticalEnd;
}

void endPoint(const TABLE_LINE& l, bool end, int& x, int& y) {
    x = end ? l.X2 : l.X1;
    y = end ? l.Y2 : l.Y1;
}

// Whether a record marked with one of the two sides other than l's has an end near the matching end of l.
bool makesCorner(const CVector<TABLE_LINE>& lines, const TABLE_LINE& l) {
    const bool lv = vertical(l);
    for (int k = 0; k < lines.count; ++k) {
        const TABLE_LINE& c = lines[k];
        if (!isSideMark(c.Orient) || vertical(c) == lv)
            continue;
        bool lEnd = false, cEnd = false;
        cornerEnds(l.Orient, c.Orient, lEnd, cEnd);
        int lx = 0, ly = 0, cx = 0, cy = 0;
        endPoint(l, lEnd, lx, ly);
        endPoint(c, cEnd, cx, cy);
        const int dx = lx - cx, dy = ly - cy;
        if (dx * dx + dy * dy < kCornerDistSq)
            return true;
    }
    return false;
}

} // namespace

void CFrameDetection::RemoveBands(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int n = lines.count;

    // A top line along the image top that vertical lines of a band cross in its middle part.
    for (int i = 0; i < n; ++i) {
        TABLE_LINE& t = lines[i];
        if (t.Orient != kMarkTop || t.Y1 >= kTopBandRows || t.Y2 >= kTopBandRows)
            continue;
        const int tMid = (t.Y1 + t.Y2) / 2;
        std::vector<int> mids;
        for (int k = 0; k < n && static_cast<int>(mids.size()) < kMaxBandVerticals; ++k) {
            const TABLE_LINE& v = lines[k];
            if (isVerticalMark(v.Orient) && v.Y1 < kTopRows && v.Y1 - tMid < 10)
                mids.push_back((v.X1 + v.X2) / 2);
        }
        const int count = static_cast<int>(mids.size());
        if (count < 4)
            continue;
        int lo = m_reducedW, hi = 0;
        for (int m : mids)
            lo = std::min(lo, m), hi = std::max(hi, m);
        const int spread = (hi - lo) / 5;
        const int inLo = lo + spread, inHi = hi - spread;
        int inside = 0;
        for (int m : mids)
            inside += m > inLo && m < inHi;
        if (inside > count / 2)
            t.Orient = kMarkDropped;
    }

    // Pairs of close opposite lines.
    const int h = m_reducedH;
    const int wideLength = static_cast<int>(0.9f * m_cardHr);
    auto takesPart = [](const TABLE_LINE& l) {
        if (!isSideMark(l.Orient) || std::fabs(l.Slope) > kFlatSlope)
            return false;
        return l.AvGrad <= kStrongGrad || l.Y1 < kTopRows || l.Y2 < kTopRows;
    };
    std::vector<char> recorded(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const TABLE_LINE& a = lines[i];
        if (!takesPart(a))
            continue;
        const int want = opposite(a.Orient);
        float tol = kBandTolerance;
        if (a.Points > wideLength && ((a.Orient == kMarkTop && a.Y1 < 10 && a.Y2 < 10) ||
                                      (a.Orient == kMarkBottom && a.Y1 < 15 && a.Y2 < 15)))
            tol = kWideBandTolerance;
        for (int j = 0; j < n; ++j) {
            const TABLE_LINE& b = lines[j];
            if (b.Orient != want || !takesPart(b))
                continue;
            if (a.Orient == kMarkTop && middleAcross(a) - middleAcross(b) > 1.0f)
                continue;
            if (a.Orient == kMarkBottom && middleAcross(b) - middleAcross(a) > 1.0f)
                continue;
            if (meanDistance(a, b) > tol || std::fabs(b.Slope - a.Slope) >= kPairSlopeDiff)
                continue;
            if (makesCorner(lines, a) || makesCorner(lines, b))
                continue;
            const int longer = std::max(a.Points, b.Points), shorter = std::min(a.Points, b.Points);
            const bool similar = longer < 2 * shorter;
            const bool aLonger = a.Points > b.Points, bLonger = b.Points > a.Points;
            const bool topOverBottom = a.Orient == kMarkTop && b.Orient == kMarkBottom;
            const bool bottomOverTop = a.Orient == kMarkBottom && b.Orient == kMarkTop;
            if (!(similar || (topOverBottom && a.Y1 < h / 5 && bLonger) ||
                  (topOverBottom && a.Y1 > 4 * h / 5 && aLonger) ||
                  (bottomOverTop && a.Y1 < h / 5 && aLonger)))
                continue;
            recorded[static_cast<size_t>(i)] = recorded[static_cast<size_t>(j)] = 1;
            break;
        }
    }

    for (int i = 0; i < n; ++i) {
        if (!recorded[static_cast<size_t>(i)])
            continue;
        TABLE_LINE& l = lines[i];
        const float value = (l.Orient == kMarkTop || l.Orient == kMarkBottom)
                                ? 0.5f * (l.Y1 + l.Y2)
                                : static_cast<float>(std::min(l.Y1, l.Y2));
        m_topLimit = m_topLimit == 0.0f ? value : std::min(m_topLimit, value);
        l.Orient = kMarkDropped;
    }
}
