// Rectangles of the chart's cells from the straight edge lines of the contour store: the two edges of
// every dark printed line are paired (the band between them must be darker than its surroundings), the
// edges that meet at a cell's corners are linked, and every cycle of four linked edges closes a
// rectangle; a cell whose fourth edge is missing is closed with a line made from the other three.
//
// The calibration keeps its per-line values in the records' own fields: the orientation word (Orient),
// the side word (Flags), the band partner (Links[0]), the two corner partners (the two 16-bit halves
// of Work[0]) with their corner points (Work[1..2] and Work[3..4] as floats) and the used mask (SideFlags).
#include "CVornCam_Utils.h"

#include "CContours.h"
#include "ChartPixels.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using quindle::camera::ChannelView;

namespace {

constexpr UINT16 kHorizontal = 16, kVertical = 32, kUnusable = 4096;
// Sides: the left and right edge of a vertical dark line, the upper and lower edge of a horizontal one.
constexpr UINT16 kSideLeft = 1, kSideRight = 2, kSideUpper = 3, kSideLower = 4;

UINT16& side(TABLE_LINE& l) {
    return l.Flags;
}
UINT16 side(const TABLE_LINE& l) {
    return l.Flags;
}
INT16& bandPartner(TABLE_LINE& l) {
    return l.Links[0];
}

int cornerPartner(const TABLE_LINE& l, int which) {
    INT16 halves[2];
    std::memcpy(halves, &l.Work[0], sizeof halves);
    return halves[which];
}
void setCornerPartner(TABLE_LINE& l, int which, int partner) {
    INT16 halves[2];
    std::memcpy(halves, &l.Work[0], sizeof halves);
    halves[which] = static_cast<INT16>(partner);
    std::memcpy(&l.Work[0], halves, sizeof halves);
}
SPoint corner(const TABLE_LINE& l, int which) {
    SPoint p;
    std::memcpy(&p, &l.Work[1 + 2 * which], sizeof p);
    return p;
}
void setCorner(TABLE_LINE& l, int which, SPoint p) {
    std::memcpy(&l.Work[1 + 2 * which], &p, sizeof p);
}

bool isHorizontal(const TABLE_LINE& l) {
    return l.Orient == kHorizontal;
}

// The line's value at a position along it: y at x for a horizontal line, x at y for a vertical one.
float valueAt(const TABLE_LINE& l, float along) {
    return l.Slope * along + l.Intercept;
}
int startAlong(const TABLE_LINE& l) {
    return isHorizontal(l) ? l.X1 : l.Y1;
}
int endAlong(const TABLE_LINE& l) {
    return isHorizontal(l) ? l.X2 : l.Y2;
}

SPoint startPoint(const TABLE_LINE& l) {
    return SPoint{static_cast<float>(l.X1), static_cast<float>(l.Y1)};
}
SPoint endPoint(const TABLE_LINE& l) {
    return SPoint{static_cast<float>(l.X2), static_cast<float>(l.Y2)};
}

// Whether the n = hi - lo + 1 pixels of a run across a line, read through at(i) for i from lo - 3 to
// hi + 3, are darker than the straight blend between the brighter reference pixels 2 and 3 before and
// after the run, by at least 30 in sum. False when a pixel position lies outside the image.
template <class At> bool isDarkRun(At at, int lo, int hi, int limit) {
    if (lo - 3 < 0 || hi + 3 >= limit || hi < lo)
        return false;
    const int before = std::max(at(lo - 2), at(lo - 3)), after = std::max(at(hi + 2), at(hi + 3));
    const int n = hi - lo + 1;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int expected =
            static_cast<int>(static_cast<float>(before) +
                             static_cast<float>(i * (after - before)) / static_cast<float>(n) + 0.5f);
        sum += expected - at(lo + i);
    }
    return sum >= 30;
}

bool IsDarkColumnRun(const ChannelView& p, int x, int lo, int hi) {
    if (x < 0 || x >= p.width())
        return false;
    return isDarkRun([&](int y) { return p(x, y); }, lo, hi, p.height());
}

bool IsDarkRowRun(const ChannelView& p, int y, int lo, int hi) {
    if (y < 0 || y >= p.height())
        return false;
    return isDarkRun([&](int x) { return p(x, y); }, lo, hi, p.width());
}

// Samples every 5 pixels from start to end whether the band between the two lines is dark; true when
// half the dark samples outnumber the others.
bool IsDarkBandBetween(const ChannelView& p, const TABLE_LINE& a, const TABLE_LINE& b, int start, int end) {
    int dark = 0, other = 0;
    for (int t = start; t <= end; t += 5) {
        const int va = static_cast<int>(valueAt(a, static_cast<float>(t)) + 0.5f);
        const int vb = static_cast<int>(valueAt(b, static_cast<float>(t)) + 0.5f);
        const int lo = std::min(va, vb), hi = std::max(va, vb);
        const bool isDark = isHorizontal(a) ? IsDarkColumnRun(p, t, lo, hi) : IsDarkRowRun(p, t, lo, hi);
        ++(isDark ? dark : other);
    }
    return dark / 2 > other;
}

// Crossing of a horizontal line y = a_h x + b_h and a vertical one x = a_v y + b_v, in either order.
SPoint IntersectEdges(const TABLE_LINE& l, const TABLE_LINE& m) {
    const TABLE_LINE& hl = isHorizontal(l) ? l : m;
    const TABLE_LINE& vl = isHorizontal(l) ? m : l;
    SPoint c;
    c.y = (hl.Slope * vl.Intercept + hl.Intercept) / (1.0f - vl.Slope * hl.Slope);
    c.x = vl.Slope * c.y + vl.Intercept;
    return c;
}

// The two ends of l and m that meet at the corner of their sides, in the order (m's, l's); false for a
// pair of sides that meets at no corner.
bool meetingEnds(const TABLE_LINE& l, const TABLE_LINE& m, SPoint& mEnd, SPoint& lEnd) {
    const UINT16 ls = side(l), ms = side(m);
    if (ls == kSideLeft && ms == kSideUpper) {
        mEnd = endPoint(m), lEnd = endPoint(l);
    } else if (ls == kSideRight && ms == kSideLower) {
        mEnd = startPoint(m), lEnd = startPoint(l);
    } else if (ls == kSideUpper && ms == kSideRight) {
        mEnd = endPoint(m), lEnd = startPoint(l);
    } else if (ls == kSideLower && ms == kSideLeft) {
        mEnd = startPoint(m), lEnd = endPoint(l);
    } else {
        return false;
    }
    return true;
}

SPoint EdgeEndOffset(const TABLE_LINE& l, const TABLE_LINE& m) {
    SPoint mEnd, lEnd;
    if (!meetingEnds(l, m, mEnd, lEnd))
        return SPoint{10000.0f, 10000.0f};
    return SPoint{mEnd.x - lEnd.x, mEnd.y - lEnd.y};
}

float CornerDistance(const TABLE_LINE& l, const TABLE_LINE& m, SPoint c) {
    SPoint mEnd, lEnd;
    if (!meetingEnds(l, m, mEnd, lEnd))
        return 2.0e8f;
    const auto sq = [](SPoint a, SPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };
    return sq(c, mEnd) + sq(c, lEnd);
}

// Turns the cycle of four edges so that e[0] is the left vertical edge.
void OrderRectangleEdges(const CVector<TABLE_LINE>& lines, int e[4]) {
    const TABLE_LINE& e0 = lines[e[0]];
    const TABLE_LINE& e1 = lines[e[1]];
    if (isHorizontal(e0) && !isHorizontal(e1)) {
        const int o[4] = {e[0], e[1], e[2], e[3]};
        if (lines[o[1]].X1 < lines[o[3]].X1)
            e[0] = o[1], e[1] = o[2], e[2] = o[3], e[3] = o[0];
        else
            e[0] = o[3], e[1] = o[0], e[2] = o[1], e[3] = o[2];
    } else if (!isHorizontal(e0) && !(e0.X1 < lines[e[2]].X1)) {
        std::swap(e[0], e[2]);
        std::swap(e[1], e[3]);
    }
}

// The corner partner sides of a line by its own side: the first-corner side and the second-corner one.
bool partnerSides(UINT16 s, UINT16& first, UINT16& second) {
    switch (s) {
    case kSideUpper:
        first = kSideRight, second = kSideLeft;
        return true;
    case kSideLower:
        first = kSideLeft, second = kSideRight;
        return true;
    case kSideLeft:
        first = kSideUpper, second = kSideLower;
        return true;
    case kSideRight:
        first = kSideLower, second = kSideUpper;
        return true;
    default:
        return false;
    }
}

} // namespace

int CVornCam_Utils::PairEdges(const CImage& image, int buffer, int minOverlap, int distanceLimit) {
    if (buffer < 0 || buffer >= CContours::kBuffers)
        return 0;
    CVector<TABLE_LINE>& lines = mainContours.tableLines[buffer];
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        l.Orient = (l.Kind == kLineDir0 || l.Kind == kLineDir180)    ? kHorizontal
                   : (l.Kind == kLineDir90 || l.Kind == kLineDir270) ? kVertical
                                                                     : kUnusable;
        side(l) = 0;
        bandPartner(l) = -1;
        setCornerPartner(l, 0, -1);
        setCornerPartner(l, 1, -1);
        l.SideFlags = 0;
    }
    const ChannelView p(image, 0);
    const float limit = static_cast<float>(distanceLimit);
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        if (bandPartner(l) != -1 || l.Orient == kUnusable)
            continue;
        // The nearest edge on each side of l with its overlap range.
        int neg = -1, pos = -1;
        float negD = -10000.0f, posD = 10000.0f;
        int posOverlap = 0;
        int negRange[2] = {0, 0}, posRange[2] = {0, 0};
        for (int j = 0; j < lines.count; ++j) {
            const TABLE_LINE& m = lines[j];
            if (j == i || m.Orient != l.Orient)
                continue;
            const int lo = std::max(startAlong(l), startAlong(m)), hi = std::min(endAlong(l), endAlong(m));
            const int overlap = hi - lo;
            if (overlap < minOverlap)
                continue;
            const int q = overlap >> 2;
            const float a = static_cast<float>(lo + q), b = static_cast<float>(hi - q);
            const float d1 = valueAt(l, a) - valueAt(m, a), d2 = valueAt(l, b) - valueAt(m, b);
            if (std::fabs(d1) > limit || std::fabs(d2) > limit)
                continue;
            const float d = (d1 + d2) / 2.0f;
            if (d < 0.0f) {
                if (d > negD + 1.5f || (d > negD && overlap > posOverlap)) {
                    neg = j, negD = d;
                    negRange[0] = lo + q, negRange[1] = hi - q;
                }
            } else if (d < posD - 1.5f || (d < posD && overlap > posOverlap)) {
                pos = j, posD = d, posOverlap = overlap;
                posRange[0] = lo + q, posRange[1] = hi - q;
            }
        }
        if (neg < 0 && pos < 0) {
            l.Kind = l.Orient = kUnusable;
            continue;
        }
        const bool negDark = neg >= 0 && IsDarkBandBetween(p, l, lines[neg], negRange[0], negRange[1]);
        const bool posDark = pos >= 0 && IsDarkBandBetween(p, l, lines[pos], posRange[0], posRange[1]);
        if (negDark == posDark) {
            l.Kind = l.Orient = kUnusable;
            continue;
        }
        // l's value below the partner's (d < 0): l is the upper or left edge of the dark line.
        const int partner = negDark ? neg : pos;
        TABLE_LINE& m = lines[partner];
        bandPartner(l) = static_cast<INT16>(partner);
        bandPartner(m) = static_cast<INT16>(i);
        const bool lFirst = negDark;
        if (isHorizontal(l)) {
            side(l) = lFirst ? kSideUpper : kSideLower;
            side(m) = lFirst ? kSideLower : kSideUpper;
        } else {
            side(l) = lFirst ? kSideLeft : kSideRight;
            side(m) = lFirst ? kSideRight : kSideLeft;
        }
    }
    return lines.count;
}

int CVornCam_Utils::BuildRectangles(const CImage& image, int buffer) {
    if (buffer < 0 || buffer >= CContours::kBuffers)
        return m_patches.count;
    CVector<TABLE_LINE>& lines = mainContours.tableLines[buffer];
    const float w = static_cast<float>(image.GetWidth()), h = static_cast<float>(image.GetHeight());

    // Corner linking: the nearest edge of each partner side whose meeting end lies close enough.
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        UINT16 sides[2];
        if ((l.Orient != kHorizontal && l.Orient != kVertical) || !partnerSides(side(l), sides[0], sides[1]))
            continue;
        const float reach = 0.075f * (isHorizontal(l) ? h : w);
        for (int which = 0; which < 2; ++which) {
            float best = w * w;
            int bestLine = -1;
            SPoint bestCorner{0.0f, 0.0f};
            for (int j = 0; j < lines.count; ++j) {
                const TABLE_LINE& m = lines[j];
                if (j == i || side(m) != sides[which] || (m.Orient != kHorizontal && m.Orient != kVertical))
                    continue;
                const SPoint off = which == 0 ? EdgeEndOffset(l, m) : EdgeEndOffset(m, l);
                if (off.x * off.x + off.y * off.y >= reach * reach)
                    continue;
                const SPoint c = IntersectEdges(l, m);
                const float score = which == 0 ? CornerDistance(l, m, c) : CornerDistance(m, l, c);
                if (score < best) {
                    best = score;
                    bestLine = j;
                    bestCorner = c;
                }
            }
            if (bestLine >= 0) {
                setCornerPartner(l, which, bestLine);
                setCorner(l, which, bestCorner);
            }
        }
    }

    g_calibLineSlope = 0.0f;
    float lengthSum = 0.0f;
    int madeLines = 0;
    for (int i = 0; i < lines.count; ++i) {
        const int a = cornerPartner(lines[i], 0), b = cornerPartner(lines[i], 1);
        if (lines[i].SideFlags != 0 || a < 0 || b < 0 || a >= lines.count || b >= lines.count)
            continue;
        if (cornerPartner(lines[a], 1) != i || cornerPartner(lines[b], 0) != i)
            continue;
        int opposite = cornerPartner(lines[a], 0);
        const float longest = static_cast<float>(std::max(lines[a].Points, lines[b].Points));
        // Index 0 is an edge like any other: only -1 marks a missing partner.
        if ((opposite < 0 || opposite != cornerPartner(lines[b], 1)) && lines[i].Orient == kVertical &&
            longest >= 0.075f * w) {
            // The fourth edge through the far end of the longer of the two horizontal edges, with this
            // edge's slope.
            const TABLE_LINE l = lines[i], la = lines[a], lb = lines[b];
            const bool aLonger = la.Points > lb.Points;
            const TABLE_LINE& longer = aLonger ? la : lb;
            const TABLE_LINE& shorter = aLonger ? lb : la;
            const int meanX = (la.X1 + la.X2 + lb.X1 + lb.X2) / 4;
            const bool leftEnd = meanX < (l.X1 + l.X2) / 2;
            const SPoint e = leftEnd ? startPoint(longer) : endPoint(longer);
            TABLE_LINE n;
            std::memset(&n, 0, sizeof n);
            n.Orient = kVertical;
            n.Slope = l.Slope;
            n.Intercept = e.x - n.Slope * e.y;
            for (INT16& link : n.Links)
                link = -1;
            const SPoint c = IntersectEdges(n, shorter);
            const SPoint ci{static_cast<float>(static_cast<int>(c.x)),
                            static_cast<float>(static_cast<int>(c.y))};
            // Ends in y order: the end on the upper edge first.
            const bool cFirst = leftEnd ? aLonger : !aLonger;
            const SPoint start = cFirst ? ci : e, finish = cFirst ? e : ci;
            n.X1 = static_cast<INT16>(start.x), n.Y1 = static_cast<INT16>(start.y);
            n.X2 = static_cast<INT16>(finish.x), n.Y2 = static_cast<INT16>(finish.y);
            const SPoint onA = aLonger ? e : c, onB = aLonger ? c : e;
            setCorner(n, 0, onB);
            setCorner(n, 1, onA);
            setCornerPartner(n, 0, a);
            setCornerPartner(n, 1, b);
            const int index = lines.count;
            lines.Add(n);
            setCorner(lines[a], 0, onA);
            setCornerPartner(lines[a], 0, index);
            setCorner(lines[b], 1, onB);
            setCornerPartner(lines[b], 1, index);
            opposite = index;
            ++madeLines;
        }
        if (opposite < 0 || opposite != cornerPartner(lines[b], 1) || opposite != cornerPartner(lines[a], 0))
            continue;
        int e[4] = {i, a, opposite, b};
        OrderRectangleEdges(lines, e);
        CALIB_CELL rect;
        std::memset(&rect, 0, sizeof rect);
        rect.corners[kTopLeft] = corner(lines[e[0]], 0);
        rect.corners[kBottomLeft] = corner(lines[e[3]], 0);
        rect.corners[kTopRight] = corner(lines[e[1]], 0);
        rect.corners[kBottomRight] = corner(lines[e[2]], 0);
        m_patches.Add(rect);
        for (int k : {e[1], e[3]}) {
            g_calibLineSlope += static_cast<float>(lines[k].Points) * lines[k].Slope;
            lengthSum += static_cast<float>(lines[k].Points);
        }
        lines[e[0]].SideFlags = 1;
        lines[e[1]].SideFlags = 4;
        lines[e[2]].SideFlags = 2;
        lines[e[3]].SideFlags = 8;
    }
    if (lengthSum > 0.0f)
        g_calibLineSlope /= lengthSum;
    Trace("Found %3d Rects - %3d of them are 3Lines type\n", m_patches.count, madeLines);
    return m_patches.count;
}
