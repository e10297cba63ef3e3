// The fit of the chosen frame against the card formats and its repairs: size flags, alternatives tried
// where no format fits, sides improved where the ID-1 card fits, outer top and bottom lines, the push to
// the medium format, the repair of side lines that run past the corners, and the outward shift of top and
// bottom to small strong spots just beyond them.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "CMat.h"

#include "GvkMisc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxRepairPasses = 21;
// A line end this far past a corner is repaired.
constexpr float kMaxOvershoot = 5.0f;
constexpr float kShiftRadius = 5.0f;
// Spots narrower and lower than this are the small marks the outward shift looks for.
constexpr int kSmallSpot = 10;

bool onImageBorder(const TABLE_LINE& l, int side, int W, int H) {
    switch (side) {
    case kSideLeft:
        return l.X1 == 0 || l.X2 == 0;
    case kSideTop:
        return l.Y1 == 0 || l.Y2 == 0;
    case kSideRight:
        return l.X1 == W - 1 || l.X2 == W - 1;
    default:
        return l.Y1 == H - 1 || l.Y2 == H - 1;
    }
}

// The segment of a line between two positions along it (x of a horizontal line, y of a vertical one), its
// ends on the line and its length the distance between them.
void setSegment(TABLE_LINE& l, int from, int to) {
    const bool vertical = isVerticalMark(l.Orient);
    const int a1 = roundCoord(l.Slope * static_cast<float>(from) + l.Intercept);
    const int a2 = roundCoord(l.Slope * static_cast<float>(to) + l.Intercept);
    l.X1 = static_cast<INT16>(vertical ? a1 : from), l.Y1 = static_cast<INT16>(vertical ? from : a1);
    l.X2 = static_cast<INT16>(vertical ? a2 : to), l.Y2 = static_cast<INT16>(vertical ? to : a2);
    const float len = std::hypot(static_cast<float>(l.X2 - l.X1), static_cast<float>(l.Y2 - l.Y1));
    l.Points = static_cast<UINT16>(std::min(truncCoord(len), 65535));
}

// Moves a top, left, right or bottom line out to meet the two lines across it at their starts (top and
// left) or ends (right and bottom): parallel to the opposite side unless that one lies on the image
// border, the intercept the outermost of its own and those through the two ends, the segment between them.
void moveToEnds(TABLE_LINE& l, const TABLE_LINE& opposite, bool oppositeOffBorder, const TABLE_LINE& a,
                const TABLE_LINE& b) {
    const bool horizontal = !isVerticalMark(l.Orient);
    const bool starts = l.Orient == kMarkTop || l.Orient == kMarkLeft;
    if (oppositeOffBorder)
        l.Slope = opposite.Slope;
    const float A = l.Slope;
    // The intercept of the line through an end: y - A x for a horizontal line, x - A y for a vertical one.
    auto through = [&](const TABLE_LINE& m) {
        const float x = static_cast<float>(starts ? m.X1 : m.X2),
                    y = static_cast<float>(starts ? m.Y1 : m.Y2);
        return horizontal ? y - A * x : x - A * y;
    };
    const float ta = through(a), tb = through(b);
    l.Intercept = starts ? std::min({l.Intercept, ta, tb}) : std::max({l.Intercept, ta, tb});
    if (horizontal)
        setSegment(l, starts ? a.X1 : a.X2, starts ? b.X1 : b.X2);
    else
        setSegment(l, starts ? a.Y1 : a.Y2, starts ? b.Y1 : b.Y2);
}

} // namespace

void CFrameDetection::SetSizeFlags(bool altMode, bool eitherDimension) {
    const bool shortFits = std::fabs(m_shortSide - m_cardHr) < 5.0f;
    const bool longFits = std::fabs(m_longSide - m_cardWr) < 4.0f;
    m_fitsCard = eitherDimension ? (shortFits || longFits) : (shortFits && longFits);
    m_fitsMediumW = std::fabs(m_longSide - m_mediumWr) < 10.0f;
    m_fitsMedium = m_fitsMediumW && std::fabs(m_shortSide - m_mediumHr) < 8.0f;
    // The normal scanner sees medium cards whose short side is near the ID-1 height: not an ID-1 card.
    if (m_device == 0 && m_fitsMediumW)
        m_fitsCard = 0;
    m_fitsLarge = altMode && m_shortSide - m_largeHr > -25.0f && std::fabs(m_longSide - m_largeWr) < 20.0f;
}

float CFrameDetection::tryChoice(CContours& store, int side, int index) {
    m_best[side] = index;
    return ComputeCorners(store);
}

void CFrameDetection::ImproveSide(CContours& store, int side) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    if (m_best[side] < 0)
        return;
    float q0 = m_cornerFit;
    bool tried = false;
    for (int j = 0; j < lines.count; ++j) {
        const int c = m_best[side];
        if (j == c || lines[j].Orient != kSideMarks[side])
            continue;
        if (lines[j].Points < lines[c].Points && lines[j].AvGrad < lines[c].AvGrad)
            continue;
        tried = true;
        const float q = tryChoice(store, side, j);
        bool keep = q < q0;
        if (keep) {
            ComputeSideLengths();
            keep = m_shortSide > m_cardHr - 3.0f && m_longSide > m_cardWr - 3.0f;
        }
        if (keep) {
            q0 = q;
            m_cornerFit = q;
        } else {
            m_best[side] = c;
        }
    }
    if (tried) {
        m_cornerFit = ComputeCorners(store);
        ComputeSideLengths();
    }
}

void CFrameDetection::ReplaceOuterTopBottom(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const float target = (m_verticalShort ? m_cardHr : m_cardWr) - 3.0f;
    auto tallEnough = [&] {
        return m_corner[kCornerBL].y - m_corner[kCornerTL].y >= target ||
               m_corner[kCornerBR].y - m_corner[kCornerTR].y >= target;
    };
    for (int j = 0; j < lines.count; ++j) {
        for (int side : {kSideBottom, kSideTop}) {
            const int c = m_best[side];
            if (c < 0 || j == c || lines[j].Orient != kSideMarks[side] ||
                3 * lines[j].Points <= 2 * lines[c].Points)
                continue;
            if (CompareSideLines(lines[j], lines[c], m_reducedW, side == kSideTop) != 0)
                continue;
            m_best[side] = j;
            m_cornerFit = ComputeCorners(store);
            ComputeSideLengths();
            if (tallEnough())
                return;
        }
    }
}

void CFrameDetection::CheckFit(CContours& store, bool altMode) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    m_cornerFit = ComputeCorners(store);
    ComputeSideLengths();
    SetSizeFlags(altMode, false);

    if (!m_fitsCard && !m_fitsLarge && !(m_fitsMedium && m_device == 0)) {
        bool anyAlternates = false;
        for (int s = 0; s < 4; ++s) {
            anyAlternates = anyAlternates || m_altCount[s] > 0;
            for (int k = 0; k < m_altCount[s]; ++k) {
                const int c = m_best[s];
                if (c < 0 || onImageBorder(lines[c], s, m_reducedW, m_reducedH))
                    continue;
                const float q = tryChoice(store, s, m_alternates[s][k]);
                if (q <= m_cornerFit)
                    m_cornerFit = q;
                else
                    m_best[s] = c;
            }
        }
        if (anyAlternates) {
            m_cornerFit = ComputeCorners(store);
            ComputeSideLengths();
        }
    }
    SetSizeFlags(altMode, true);

    if (m_fitsCard) {
        auto tooLow = [&] {
            return m_corner[kCornerBL].y - m_corner[kCornerTL].y < m_cardHr - 5.0f ||
                   m_corner[kCornerBR].y - m_corner[kCornerTR].y < m_cardHr - 5.0f;
        };
        // Each side length more than 10 off the expected one has one pair of sides improved, as the
        // lengths stand when it is read; the outer replacement follows the first two in the layout whose
        // left and right sides are the short ones.
        struct Improvement {
            const float* length;
            float expected;
            bool leftRight; // the pair improved: left and right, else top and bottom
            bool outer;
        };
        const bool vs = m_verticalShort;
        const Improvement steps[4] = {{&m_leftLen, vs ? m_cardHr : m_cardWr, true, vs},
                                      {&m_rightLen, vs ? m_cardHr : m_cardWr, false, vs},
                                      {&m_topLen, vs ? m_cardWr : m_cardHr, true, false},
                                      {&m_bottomLen, vs ? m_cardWr : m_cardHr, false, false}};
        for (const Improvement& i : steps) {
            if (!(std::fabs(*i.length - i.expected) > 10.0f))
                continue;
            ImproveSide(store, i.leftRight ? kSideLeft : kSideTop);
            ImproveSide(store, i.leftRight ? kSideRight : kSideBottom);
            if (i.outer && tooLow())
                ReplaceOuterTopBottom(store);
        }
        return;
    }

    // The normal scanner with a medium card that fills the image across: top and bottom go apart to the
    // medium height.
    if (m_device == 0 && m_fitsMediumW && m_mediumHr - 1.0f > m_shortSide && m_tightLandscape &&
        m_best[kSideTop] >= 0 && m_best[kSideBottom] >= 0) {
        TABLE_LINE& top = lines[m_best[kSideTop]];
        TABLE_LINE& bottom = lines[m_best[kSideBottom]];
        const float t = lineMiddleY(top), b = lineMiddleY(bottom);
        const float lowest = static_cast<float>(m_reducedH) - 0.5f;
        float up = 0.0f, down = 0.0f;
        do {
            bool moved = false;
            if (t - up > 0.5f) {
                up += 0.5f;
                moved = true;
            }
            if (b + down < lowest)
                down += 0.5f;
            else if (!moved)
                break;
        } while (m_mediumHr > b - t + up + down);
        const int ru = gvkmisc::round(up), rd = gvkmisc::round(down);
        top.Y1 = static_cast<INT16>(top.Y1 - ru), top.Y2 = static_cast<INT16>(top.Y2 - ru);
        top.Intercept -= up;
        bottom.Y1 = static_cast<INT16>(bottom.Y1 + rd), bottom.Y2 = static_cast<INT16>(bottom.Y2 + rd);
        bottom.Intercept += down;
    }
}

void CFrameDetection::MeasureOvershoots(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    // How far a line's start (end) runs past the corner: along y for a vertical line, x for a horizontal
    // one; 0 when it stops short of it or the side has no line.
    auto past = [&](int side, bool start, const CPathPos& c) {
        if (m_best[side] < 0)
            return 0.0f;
        const TABLE_LINE& l = lines[m_best[side]];
        const bool vertical = side == kSideLeft || side == kSideRight;
        float d = 0.0f;
        if (start)
            d = vertical ? static_cast<float>(std::max<int>(l.Y1, m_marginT)) - c.y
                         : static_cast<float>(std::max<int>(l.X1, m_marginL)) - c.x;
        else
            d = vertical ? c.y - static_cast<float>(std::min<int>(l.Y2, m_marginB))
                         : c.x - static_cast<float>(std::min<int>(l.X2, m_marginR));
        return d < 0.0f ? -d : 0.0f;
    };
    const CPathPos &tl = m_corner[kCornerTL], &tr = m_corner[kCornerTR];
    const CPathPos &br = m_corner[kCornerBR], &bl = m_corner[kCornerBL];
    m_overshoot[0] = past(kSideTop, true, tl);
    m_overshoot[1] = past(kSideLeft, true, tl);
    m_overshoot[2] = past(kSideTop, false, tr);
    m_overshoot[3] = past(kSideRight, true, tr);
    m_overshoot[4] = past(kSideRight, false, br);
    m_overshoot[5] = past(kSideBottom, false, br);
    m_overshoot[6] = past(kSideBottom, true, bl);
    m_overshoot[7] = past(kSideLeft, false, bl);
}

int CFrameDetection::RepairOvershoots(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int W1 = m_reducedW - 1, H1 = m_reducedH - 1;
    auto has = [&](int s) { return m_best[s] >= 0; };
    auto line = [&](int s) -> TABLE_LINE& { return lines[m_best[s]]; };
    const float* ov = m_overshoot;
    auto over = [&](int i, int j) { return ov[i] > kMaxOvershoot || ov[j] > kMaxOvershoot; };

    int passes = 0;
    while (passes < kMaxRepairPasses) {
        ++passes;
        MeasureOvershoots(store);
        const bool sides = has(kSideLeft) && has(kSideRight), ends = has(kSideTop) && has(kSideBottom);

        // A card-sized frame whose top or bottom runs past the sides: another record at a card's distance
        // from the opposite side is taken.
        if (m_fitsCard && m_type != 0 && sides && ends) {
            const float Hc = m_verticalShort ? m_cardHr : m_cardWr;
            int found = -1, side = -1;
            if (over(0, 2)) {
                const int e = truncCoord(lineMiddleY(line(kSideBottom)) - Hc + 2.5f);
                const TABLE_LINE& top = line(kSideTop);
                for (int j = 0; j < lines.count && found < 0; ++j) {
                    const TABLE_LINE& l = lines[j];
                    if (j != m_best[kSideTop] && l.Orient == kMarkTop && l.X1 >= line(kSideLeft).X1 &&
                        l.X2 <= line(kSideRight).X1 && l.Y1 <= e && l.Y2 <= e &&
                        std::abs(l.Y1 - e) < std::abs(top.Y1 - e) &&
                        std::abs(l.Y2 - e) < std::abs(top.Y2 - e))
                        found = j, side = kSideTop;
                }
            }
            if (found < 0 && over(5, 6)) {
                const int e = truncCoord(lineMiddleY(line(kSideTop)) + Hc - 2.5f);
                const TABLE_LINE& bottom = line(kSideBottom);
                for (int j = 0; j < lines.count && found < 0; ++j) {
                    const TABLE_LINE& l = lines[j];
                    if (j != m_best[kSideBottom] && l.Orient == kMarkBottom && l.X1 >= line(kSideLeft).X2 &&
                        l.X2 <= line(kSideRight).X2 && l.Y1 >= e && l.Y2 >= e &&
                        std::abs(l.Y1 - e) < std::abs(bottom.Y1 - e) &&
                        std::abs(l.Y2 - e) < std::abs(bottom.Y2 - e))
                        found = j, side = kSideBottom;
                }
            }
            if (found >= 0) {
                m_best[side] = found;
                m_cornerFit = ComputeCorners(store);
                continue;
            }
        }

        // Otherwise the line across the overshooting ends is moved out to meet them.
        if (!(sides && ends))
            break;
        const TABLE_LINE &left = line(kSideLeft), &top = line(kSideTop);
        const TABLE_LINE &right = line(kSideRight), &bottom = line(kSideBottom);
        if (over(1, 3))
            moveToEnds(line(kSideTop), bottom, bottom.Y1 < H1 && bottom.Y2 < H1, left, right);
        else if (over(4, 7))
            moveToEnds(line(kSideBottom), top, top.Y1 >= 1 && top.Y2 >= 1, left, right);
        else if (over(2, 5))
            moveToEnds(line(kSideRight), left, left.X1 >= 1 && left.X2 >= 1, top, bottom);
        else if (over(0, 6))
            moveToEnds(line(kSideLeft), right, right.X1 < W1 && right.X2 < W1, top, bottom);
        else
            break;
        m_cornerFit = ComputeCorners(store);
    }
    return passes;
}

void CFrameDetection::ShiftTopBottomOutward(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const SPOT_INFO* spots = store.pSpots[kFrameBuffer];
    const int nSpots = spots ? store.nSpots[kFrameBuffer] : 0;
    const int H1 = m_reducedH - 1;
    CMat mat;

    auto shiftSide = [&](int side, const CPathPos& a, const CPathPos& b) {
        if (m_best[side] < 0 || a.x == b.x)
            return;
        const float k = (b.y - a.y) / (b.x - a.x), c = a.y - k * a.x;
        int bins[16] = {};
        for (int i = 0; i < nSpots; ++i) {
            const SPOT_INFO& s = spots[i];
            if (!(s.GradAv > static_cast<float>(g_nFrameEdgeThreshold)) ||
                s.Right - s.Left + 1 >= kSmallSpot || s.Bottom - s.Top + 1 >= kSmallSpot)
                continue;
            const float cx = 0.5f * static_cast<float>(s.Left + s.Right);
            const float cy = 0.5f * static_cast<float>(s.Top + s.Bottom);
            const float d = mat.SignedDistToLine(k, c, true, cx, cy);
            if (side == kSideTop && d >= -kShiftRadius && d < 0.0f)
                ++bins[static_cast<int>(-d)];
            else if (side == kSideBottom && d > 0.0f && d <= kShiftRadius)
                ++bins[static_cast<int>(d)];
        }
        int shift = 0;
        for (int i = 1; i <= 14 && shift == 0; ++i)
            if (bins[i - 1] + bins[i] + bins[i + 1] >= 3)
                shift = 2 * i + 2;
        if (shift == 0)
            return;
        TABLE_LINE& l = lines[m_best[side]];
        const int dir = side == kSideTop ? -1 : 1;
        l.Intercept += static_cast<float>(dir * shift);
        const int y1 = l.Y1 + dir * shift, y2 = l.Y2 + dir * shift;
        const int c1 = std::clamp(y1, 0, H1), c2 = std::clamp(y2, 0, H1);
        l.Y1 = static_cast<INT16>(c1), l.Y2 = static_cast<INT16>(c2);
        if ((c1 != y1 || c2 != y2) && l.X2 != l.X1) {
            l.Slope = static_cast<float>(l.Y2 - l.Y1) / static_cast<float>(l.X2 - l.X1);
            l.Intercept = static_cast<float>(l.Y1) - l.Slope * static_cast<float>(l.X1);
        }
    };
    const CPathPos &tl = m_corner[kCornerTL], &tr = m_corner[kCornerTR];
    const CPathPos &br = m_corner[kCornerBR], &bl = m_corner[kCornerBL];
    if (tl.y >= 5.0f || tr.y >= 5.0f)
        shiftSide(kSideTop, tl, tr);
    if (bl.y < static_cast<float>(m_reducedH - 5) || br.y < static_cast<float>(m_reducedH - 5))
        shiftSide(kSideBottom, bl, br);
}
