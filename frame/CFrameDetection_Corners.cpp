// Frame geometry of the chosen side lines and the consistency rules of the choice: the corners where the
// lines meet with their corner-fit measure, the side lengths and the quick accept against the ID-1 size,
// perpendicular conflicts, slope consistency, close opposite pairs, and the records made for sides that
// have no line.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A side line as x = A y + B (vertical) or y = A x + B (horizontal).
struct SideLine {
    float A = 0.0f, B = 0.0f;
};

// Returns null for -1 or an index outside the store. The pointer refers into the store and must
// not be used after a record is added.
const TABLE_LINE* chosenLine(const CVector<TABLE_LINE>& lines, const INT32* best, int side) {
    const int i = best[side];
    return i >= 0 && i < lines.count ? &lines[i] : nullptr;
}

// Where vertical x = v.A y + v.B meets horizontal y = h.A x + h.B; false (p unchanged) for lines that do
// not cross.
bool meet(const SideLine& v, const SideLine& h, CPathPos& p) {
    const float den = 1.0f - h.A * v.A;
    // The denominator is zero when the slopes multiply to 1, which means both lines run in the
    // same direction.
    if (den == 0.0f)
        return false;
    // Comes from putting x = v.A y + v.B into the horizontal line. With v = (-0.1, 10) and h =
    // (0.1, 5), y = 6 / 1.01 = 5.94 and x = 9.41.
    p.y = (h.A * v.B + h.B) / den;
    p.x = v.A * p.y + v.B;
    return true;
}

float squaredDistance(float x0, float y0, float x1, float y1) {
    return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
}

float distance(const CPathPos& a, const CPathPos& b) {
    return std::sqrt(squaredDistance(a.x, a.y, b.x, b.y));
}

// Slope of a record as the card's slope: A of a horizontal side, -A of a vertical one.
float cardSlope(const TABLE_LINE& l, int side) {
    // Perpendicular lines have opposite A in the two forms: a top slope of 0.05 goes with a left
    // slope of -0.05, and both give 0.05 here.
    return side == kSideLeft || side == kSideRight ? -l.Slope : l.Slope;
}

// A record's length as the u16 of the store, 0 for an empty or inverted extent.
UINT16 storedLength(int length) {
    // Without the clamp a length of -3 would wrap to 65533 and pass for a very long line.
    return static_cast<UINT16>(std::clamp(length, 0, 65535));
}

} // namespace

// Returns the mean corner misfit in squared pixels, or kNoCornerFit when a side has no line. The
// corners and mean sizes are set in both cases, with the image edge standing in for a missing
// side.
float CFrameDetection::ComputeCorners(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    // A corner whose two lines do not cross keeps -1, because meet leaves it untouched.
    for (CPathPos& c : m_corner)
        c.x = c.y = -1.0f;
    std::memcpy(m_cornerLines, m_best, sizeof m_cornerLines);

    const float W1 = static_cast<float>(m_reducedW - 1), H1 = static_cast<float>(m_reducedH - 1);
    // The defaults are the image edges in side order: left, top, right, bottom.
    SideLine side[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, W1}, {0.0f, H1}};
    bool all = true;
    for (int s = 0; s < 4; ++s) {
        if (const TABLE_LINE* l = chosenLine(lines, m_best, s))
            side[s] = {l->Slope, l->Intercept};
        else
            all = false;
    }
    meet(side[kSideLeft], side[kSideTop], m_corner[kCornerTL]);
    meet(side[kSideRight], side[kSideTop], m_corner[kCornerTR]);
    meet(side[kSideRight], side[kSideBottom], m_corner[kCornerBR]);
    meet(side[kSideLeft], side[kSideBottom], m_corner[kCornerBL]);
    const CPathPos *tl = &m_corner[kCornerTL], *tr = &m_corner[kCornerTR];
    const CPathPos *br = &m_corner[kCornerBR], *bl = &m_corner[kCornerBL];
    m_meanWidth = ((br->x - bl->x) + (tr->x - tl->x)) / 2.0f;
    m_meanHeight = ((br->y - tr->y) + (bl->y - tl->y)) / 2.0f;
    // This return also guards the code below, which indexes the store with m_best unchecked.
    if (!all)
        return kNoCornerFit;

    // Squared distance from a corner to the nearer end of a line, the ends clamped into the margins.
    auto endDistance = [&](const CPathPos& c, const TABLE_LINE& l) {
        const float sx = static_cast<float>(std::max<int>(l.X1, m_marginL));
        const float sy = static_cast<float>(std::max<int>(l.Y1, m_marginT));
        const float ex = static_cast<float>(std::min<int>(l.X2, m_marginR));
        const float ey = static_cast<float>(std::min<int>(l.Y2, m_marginB));
        return std::min(squaredDistance(c.x, c.y, sx, sy), squaredDistance(c.x, c.y, ex, ey));
    };
    const int cornerSides[4][2] = {
        {kSideLeft, kSideTop}, {kSideRight, kSideTop}, {kSideRight, kSideBottom}, {kSideLeft, kSideBottom}};
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const CPathPos& c = m_corner[k];
        // A corner counts as badly as the worse of its two lines: nearest ends 5 and 10 pixels
        // away give 25 and 100, and 100 is added.
        sum += std::max(endDistance(c, lines[m_best[cornerSides[k][0]]]),
                        endDistance(c, lines[m_best[cornerSides[k][1]]]));
    }
    return sum / 4.0f;
}

// Reads m_corner, so ComputeCorners has to run first.
void CFrameDetection::ComputeSideLengths() {
    const CPathPos &tl = m_corner[kCornerTL], &tr = m_corner[kCornerTR];
    const CPathPos &br = m_corner[kCornerBR], &bl = m_corner[kCornerBL];
    m_leftLen = distance(tl, bl);
    m_topLen = distance(tl, tr);
    m_rightLen = distance(tr, br);
    m_bottomLen = distance(bl, br);
    // Each opposite pair is represented by its shorter side. Left 216, right 214, top 137 and
    // bottom 135 give 214 and 135, which are then swapped to short 135 and long 214 with
    // m_verticalShort 0.
    m_shortSide = std::min(m_rightLen, m_leftLen);
    m_longSide = std::min(m_bottomLen, m_topLen);
    m_verticalShort = 1;
    if (m_shortSide > m_longSide) {
        std::swap(m_shortSide, m_longSide);
        m_verticalShort = 0;
    }
}

// Accepts the choice when both side lengths match the card size. Once four lines are present,
// m_cornerFit, the corners and the lengths are overwritten even if the answer is false.
bool CFrameDetection::QuickAccept(CContours& store) {
    for (int s = 0; s < 4; ++s)
        if (!chosenLine(store.tableLines[kFrameBuffer], m_best, s))
            return false;
    m_cornerFit = ComputeCorners(store);
    ComputeSideLengths();
    float lo = 0.0f, hi = 0.0f;
    // Corners that meet well earn a wider size range: for a reference of 200, a fit below 32
    // allows 186 to 205, and one below 1000 allows 192 to 204.
    if (m_cornerFit < 32.0f)
        lo = 0.93f, hi = 1.025f;
    else if (m_cornerFit < 1000.0f)
        lo = 0.96f, hi = 1.02f;
    else
        return false;
    auto within = [&](float v, float ref) { return lo * ref <= v && v <= hi * ref; };
    if (m_longSide > m_shortSide)
        return within(m_longSide, m_cardWr) && within(m_shortSide, m_cardHr);
    return within(m_longSide, m_cardHr) && within(m_shortSide, m_cardWr);
}

void CFrameDetection::DropPerpendicularConflicts(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    // All pairs are judged on the choices at entry, so a side dropped for one pair still takes
    // part in the later ones.
    INT32 start[4];
    std::memcpy(start, m_best, sizeof start);
    const int pairs[4][2] = {
        {kSideLeft, kSideTop}, {kSideLeft, kSideBottom}, {kSideRight, kSideTop}, {kSideRight, kSideBottom}};
    for (const auto& pair : pairs) {
        const TABLE_LINE* v = chosenLine(lines, start, pair[0]);
        const TABLE_LINE* h = chosenLine(lines, start, pair[1]);
        if (!v || !h)
            continue;
        const float hq = static_cast<float>(h->Points) / 4.0f, vq = static_cast<float>(v->Points) / 4.0f;
        const float vx = lineMiddleX(*v), hy = lineMiddleY(*h);
        // Two lines conflict when one passes through the middle half of the other: for a
        // horizontal line from 0 to 200 with 200 points, a vertical one with its middle between 50
        // and 150.
        const bool conflict = (static_cast<float>(h->X1) + hq < vx && vx < static_cast<float>(h->X2) - hq) ||
                              (static_cast<float>(v->Y1) + vq < hy && hy < static_cast<float>(v->Y2) - vq);
        if (!conflict)
            continue;
        // A line is dropped only if the other is more than 8 times as long and over 3 times as
        // strong; any other conflict leaves both.
        if (8 * v->Points < h->Points && h->AvGrad > 3.0f * v->AvGrad)
            m_best[pair[0]] = -1;
        else if (8 * h->Points < v->Points && v->AvGrad > 3.0f * h->AvGrad)
            m_best[pair[1]] = -1;
    }
}

// Finds a substitute for a vertical side whose slope is off: a record of that side within t of the
// mean slope m, near the matching ends of the top and bottom lines. Returns -1 if either of those
// is missing.
int CFrameDetection::nearestParallelVertical(CContours& store, int side, float m, float t) const {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const TABLE_LINE* top = chosenLine(lines, m_best, kSideTop);
    const TABLE_LINE* bottom = chosenLine(lines, m_best, kSideBottom);
    if (!top || !bottom)
        return -1;
    const int ref = side == kSideLeft ? (bottom->X1 + top->X1) >> 1 : (bottom->X2 + top->X2) >> 1;
    int best = -1, bestDist = 0;
    for (int j = 0; j < lines.count; ++j) {
        const TABLE_LINE& l = lines[j];
        if (l.Orient != kSideMarks[side] || !(std::fabs(cardSlope(l, side) - m) <= t))
            continue;
        const int d = std::abs(((l.X1 + l.X2) >> 1) - ref);
        // The strict comparison keeps the lower index when two records are equally near.
        if (best < 0 || d < bestDist)
            best = j, bestDist = d;
    }
    // The middle may be at most 3 pixels from the reference: top and bottom starting at 20 and 23
    // give 21, so middles from 18 to 24 pass.
    return best >= 0 && bestDist < 4 ? best : -1;
}

void CFrameDetection::CheckSlopeConsistency(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const float t = m_type == 2 ? 0.04f : m_type == 0 ? 0.08748f : 0.1405f;
    // Weighting by points lets long lines set the mean: 200 points at slope 0 and 50 points at 0.1
    // give 0.02.
    float weighted = 0.0f, total = 0.0f;
    for (int s = 0; s < 4; ++s) {
        if (const TABLE_LINE* l = chosenLine(lines, m_best, s)) {
            weighted += static_cast<float>(l->Points) * cardSlope(*l, s);
            total += static_cast<float>(l->Points);
        }
    }
    // Avoids dividing by zero when no side has a line or all lengths are 0.
    if (total <= 0.0f)
        return;
    const float m = weighted / total;
    float d[4];
    for (int s = 0; s < 4; ++s) {
        const TABLE_LINE* l = chosenLine(lines, m_best, s);
        // A missing side gets deviation 0 and so counts as agreeing in the tests below.
        d[s] = l ? std::fabs(m - cardSlope(*l, s)) : 0.0f;
    }
    const float dL = d[kSideLeft], dT = d[kSideTop], dR = d[kSideRight], dB = d[kSideBottom];

    // One side off while the three others agree closely: that side goes.
    if (dL > 0.1f && dT < 0.05f && dR < 0.05f && dB < 0.05f) {
        m_best[kSideLeft] = -1;
        // Returning here skips the test against t, so with type 2 a remaining side that is off by
        // 0.045 is kept although t is 0.04.
        return;
    }
    if (dL < 0.05f) {
        if (dT > 0.1f && dR < 0.05f && dB < 0.05f) {
            m_best[kSideTop] = -1;
            return;
        }
        if (dT < 0.05f) {
            if (dR > 0.1f && dB < 0.05f) {
                m_best[kSideRight] = -1;
                return;
            }
            if (dR < 0.05f && dB > 0.1f) {
                m_best[kSideBottom] = -1;
                return;
            }
        }
    }
    // The rejected record cannot come back, since the search applies the same m and t. The order
    // matters: left is searched while top and bottom are still in place, but if the top is dropped
    // next, the search for the right side returns -1.
    if (m_best[kSideLeft] >= 0 && dL > t)
        m_best[kSideLeft] = nearestParallelVertical(store, kSideLeft, m, t);
    if (m_best[kSideTop] >= 0 && dT > t)
        m_best[kSideTop] = -1;
    if (m_best[kSideRight] >= 0 && dR > t)
        m_best[kSideRight] = nearestParallelVertical(store, kSideRight, m, t);
    if (m_best[kSideBottom] >= 0 && dB > t)
        m_best[kSideBottom] = -1;
}

void CFrameDetection::DropClosePairs(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    auto closePair = [&](int a, int b, float ma, float mb) {
        const TABLE_LINE* la = chosenLine(lines, m_best, a);
        const TABLE_LINE* lb = chosenLine(lines, m_best, b);
        // Opposite lines closer than about a third of the card height cannot both be card sides:
        // with m_cardHr = 135 the limit is 44.55 pixels.
        if (!la || !lb || !(std::fabs(ma - mb) < 0.33f * m_cardHr))
            return;
        // A line goes only if it is both weaker and shorter than the other; with mixed results
        // both stay.
        if (la->AvGrad > lb->AvGrad && la->Points > lb->Points)
            m_best[b] = -1;
        else if (lb->AvGrad > la->AvGrad && lb->Points > la->Points)
            m_best[a] = -1;
    };
    auto middleOf = [&](int side, bool vertical) {
        const TABLE_LINE* l = chosenLine(lines, m_best, side);
        // The 0 for a missing side has no effect, because closePair returns before using it.
        return l ? (vertical ? lineMiddleX(*l) : lineMiddleY(*l)) : 0.0f;
    };
    closePair(kSideLeft, kSideRight, middleOf(kSideLeft, true), middleOf(kSideRight, true));
    closePair(kSideTop, kSideBottom, middleOf(kSideTop, false), middleOf(kSideBottom, false));

    // A card that fills the image across: the sides along the other axis must be of a card's length.
    auto dropShort = [&](int side) {
        const TABLE_LINE* l = chosenLine(lines, m_best, side);
        if (l && static_cast<float>(l->Points) < 0.666f * m_cardWr)
            m_best[side] = -1;
    };
    const float across = m_cardHr + 2.0f;
    // With m_cardHr = 135 and an image 136 wide and taller than that, 137 > 136 holds, so left and
    // right must reach two thirds of the card's long side.
    if (m_reducedW <= m_reducedH && across > static_cast<float>(m_reducedW)) {
        dropShort(kSideLeft);
        dropShort(kSideRight);
    } else if (m_reducedW > m_reducedH && across > static_cast<float>(m_reducedH)) {
        dropShort(kSideTop);
        dropShort(kSideBottom);
    }
}

// Gives every side without a line an axis-parallel record at the image edge, the margin or the top
// limit, and makes it the choice. Sides are filled in index order, so later ones can take their
// extent from records made earlier in the loop.
void CFrameDetection::SynthesiseMissingSides(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int W1 = m_reducedW - 1, H1 = m_reducedH - 1;
    for (int s = 0; s < 4; ++s) {
        if (m_best[s] >= 0)
            continue;
        TABLE_LINE r;
        // Zeroing also sets Slope to 0, which makes the line parallel to the image axis, and
        // leaves X1 and X2 of a left side at 0.
        std::memset(&r, 0, sizeof r);
        r.Orient = kSideMarks[s];
        r.Flags = kSynthesisedFlags[s];
        r.AvGrad = 100.0f;
        // Looked up anew for each side, because the previous Add may have moved the store and set
        // another choice.
        const TABLE_LINE* top = chosenLine(lines, m_best, kSideTop);
        const TABLE_LINE* bottom = chosenLine(lines, m_best, kSideBottom);
        const TABLE_LINE* left = chosenLine(lines, m_best, kSideLeft);
        const TABLE_LINE* right = chosenLine(lines, m_best, kSideRight);
        switch (s) {
        case kSideLeft:
            r.Kind = kLineDir90;
            r.Intercept = m_trimCrop ? static_cast<float>(m_marginL) : 0.0f;
            // At the left image edge x is 0, so the intercept alone is where the top or bottom
            // line crosses; the right side needs the slope term as well.
            r.Y1 = static_cast<INT16>(top ? truncCoord(top->Intercept) : 0);
            r.Y2 = static_cast<INT16>(bottom ? truncCoord(bottom->Intercept) : H1);
            // Both end rows count, so 0 to 99 gives 100 points; if the top line lies below the
            // bottom one, the length becomes 0.
            r.Points = storedLength(r.Y2 - r.Y1 + 1);
            break;
        case kSideTop: {
            r.Kind = kLineDir0;
            r.Intercept = m_trimCrop ? static_cast<float>(m_marginT) : m_topLimit;
            // The rows come from m_topLimit even when m_trimCrop puts the intercept at the margin,
            // so the two can differ.
            r.Y1 = r.Y2 = static_cast<INT16>(roundCoord(m_topLimit));
            r.X1 = left ? left->X1 : 0;
            r.X2 = static_cast<INT16>(right ? right->X1 : W1);
            r.Points = storedLength(r.X2 - r.X1 + 1);
            break;
        }
        case kSideRight: {
            r.Kind = kLineDir90;
            r.X1 = r.X2 = static_cast<INT16>(W1);
            r.Intercept = m_trimCrop ? static_cast<float>(m_marginR) : static_cast<float>(W1);
            const float x = static_cast<float>(W1);
            r.Y1 = static_cast<INT16>(top ? truncCoord(top->Slope * x + top->Intercept) : 0);
            r.Y2 = static_cast<INT16>(bottom ? truncCoord(bottom->Slope * x + bottom->Intercept) : H1);
            r.Points = storedLength(r.Y2 - r.Y1 + 1);
            break;
        }
        default:
            r.Kind = kLineDir0;
            r.Y1 = r.Y2 = static_cast<INT16>(H1);
            r.Intercept = m_trimCrop ? static_cast<float>(m_marginB) : static_cast<float>(H1);
            r.X1 = left ? left->X1 : 0;
            r.X2 = static_cast<INT16>(right ? right->X1 : W1);
            r.Points = storedLength(r.X2 - r.X1 + 1);
            break;
        }
        // The store may move when the record is added: the pointers above are not used after this.
        lines.Add(r);
        // Add appends, so the new record is the last one.
        m_best[s] = lines.count - 1;
    }
}
