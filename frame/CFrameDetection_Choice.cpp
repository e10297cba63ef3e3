// One line per side of the card from the filtered line records: the driver of the whole choice-and-fit
// step, the first choice in index order, the comparison of two records of one side and the pass that
// collects up to 16 alternatives per side.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxAlternates = 16;
// Above this size (either side, full-image pixels) the normal-scanner tuning trusts its choice without
// the side replacement.
constexpr int kLargeScan = 2300;

float length(const TABLE_LINE& l) {
    return static_cast<float>(l.Points);
}

// Whether record c displaces the current choice b of a vertical side (left: inward is right of b).
bool displacesVertical(const TABLE_LINE& c, const TABLE_LINE& b, bool left, bool& keepOld) {
    // A tie in points keeps the current choice, so of equally long records the one with the lower
    // index stays.
    if (c.Points <= b.Points)
        return false;
    const float inward = left ? lineMiddleX(c) - lineMiddleX(b) : lineMiddleX(b) - lineMiddleX(c);
    // Each pixel inward has to be paid for with about a third of a point of extra length: 30
    // pixels further in, a record 9 points longer is refused (9.99 > 9) and one 10 points longer
    // passes.
    if (inward > 0.0f && inward * 0.333f > length(c) - length(b))
        return false;
    if (b.AvGrad > 3.0f * c.AvGrad)
        return false;
    // The displaced choice stays an alternative if its gradient was over twice as strong or its
    // length over 90 percent of the new one: 91 points against 100 is kept, 90 is not.
    keepOld = b.AvGrad > 2.0f * c.AvGrad || 10 * b.Points > 9 * c.Points;
    return true;
}

// Whether record c displaces the current choice b of a horizontal side (top: inward is below b); W x H the
// reduced image.
bool displacesHorizontal(const TABLE_LINE& c, const TABLE_LINE& b, bool top, int W, int H, bool& keepOld) {
    keepOld = 10 * b.Points > 9 * c.Points;
    // Records up to three quarters of the image width take the strict branch when they are not
    // longer. With W = 200, a 160-point record against a 180-point choice skips it and is judged
    // by the general test below.
    if (c.Points <= b.Points && c.Points <= (3 * W) >> 2) {
        // A shorter record takes over only as a close parallel line just outside the choice.
        const bool parallel = std::fabs(b.Slope - c.Slope) < 0.02f;
        const int lenGap = b.Points - c.Points;
        if (top) {
            // The whole && expression picks the limit. A record clear of the top rows may be at
            // most 9 points shorter; otherwise the gap may reach a quarter of the choice, below 50
            // for 200 points.
            const int L = c.Y1 >= 3 && (c.Y2 > 2 || b.Points < 111) ? 10 : b.Points >> 2;
            const float rise = b.Intercept - c.Intercept;
            return rise > 0.0f && rise < 10.0f && parallel && lenGap < L;
        }
        // Unlike at the top, L here bounds both the distance outward and the length gap.
        int L = b.Points >> 2;
        if (c.Y1 < H - 3 && (c.Y2 < H - 3 || b.Points < 111))
            L = 12;
        else if (c.Y1 >= H - 3)
            L = b.Points > 110 ? b.Points >> 2 : 12;
        const float drop = c.Intercept - b.Intercept;
        return drop > 0.0f && drop < static_cast<float>(L) && parallel && lenGap < L;
    }
    const float inward = top ? lineMiddleY(c) - lineMiddleY(b) : lineMiddleY(b) - lineMiddleY(c);
    // A record within a sixteenth of the full width must gain more per pixel inward: with W = 320,
    // one of more than 300 points needs half a point instead of a third.
    const float k = W - c.Points < (W >> 4) ? 0.5f : 0.3333f;
    if (inward > 0.0f && (inward * k > std::fabs(length(c) - length(b)) || b.AvGrad > 2.0f * c.AvGrad))
        return false;
    return !(b.AvGrad > 3.0f * c.AvGrad);
}

} // namespace

// Once 16 indices are held for a side, further ones are dropped silently, so the earliest found
// survive.
void CFrameDetection::AddAlternative(int side, int index) {
    if (m_altCount[side] < kMaxAlternates)
        m_alternates[side][m_altCount[side]++] = index;
}

// Expects m_best at -1 and the counts at 0. Each record meets just the choice standing at that
// moment, so the result depends on the index order.
void CFrameDetection::ChooseFirstLines(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        const TABLE_LINE& c = lines[i];
        const int side = sideOfMark(c.Orient);
        if (side < 0)
            continue;
        if (m_best[side] < 0) {
            m_best[side] = i;
            continue;
        }
        const TABLE_LINE& b = lines[m_best[side]];
        bool keepOld = false;
        const bool take = side == kSideLeft || side == kSideRight
                              ? displacesVertical(c, b, side == kSideLeft, keepOld)
                              : displacesHorizontal(c, b, side == kSideTop, m_reducedW, m_reducedH, keepOld);
        if (!take)
            continue;
        // The old index has to be stored before m_best is overwritten.
        if (keepOld)
            AddAlternative(side, m_best[side]);
        m_best[side] = i;
    }
}

// Returns 0 when c should take over, 1 when b stays, -1 when neither wins and -2 when the two are
// not comparable. The outer line wins; strength counts only if neither lies wholly outside the
// other. size is the image extent along the lines.
int CFrameDetection::CompareSideLines(const TABLE_LINE& c, const TABLE_LINE& b, int size, bool outer) {
    const bool alongX = isHorizontalKind(c.Kind);
    const int cs = alongX ? c.X1 : c.Y1, ce = alongX ? c.X2 : c.Y2;
    const int bs = alongX ? b.X1 : b.Y1, be = alongX ? b.X2 : b.Y2;
    // The extents must share more than a quarter of the shorter record: 10..50 and 40..120 with 41
    // and 81 points overlap by 10, which is not above 41 >> 2 = 10.
    if (std::min(ce, be) - std::max(cs, bs) <= (std::min(c.Points, b.Points) >> 2))
        return -2;
    float pos[3];
    // The lines are compared at the ends and middle of the record contained in the other, or, if
    // neither contains the other, around the image centre: 150, 200 and 250 for size 400.
    if (bs <= cs && ce <= be) {
        pos[0] = static_cast<float>(cs), pos[1] = static_cast<float>(ce);
        pos[2] = 0.5f * static_cast<float>(cs + ce);
    } else if (cs <= bs && be <= ce) {
        pos[0] = static_cast<float>(bs), pos[1] = static_cast<float>(be);
        pos[2] = 0.5f * static_cast<float>(bs + be);
    } else {
        const float s = static_cast<float>(size);
        pos[0] = 0.375f * s, pos[1] = 0.5f * s, pos[2] = 0.625f * s;
    }
    if (2 * c.Points < b.Points && std::fabs(c.Slope - b.Slope) > 0.08749f)
        return -2;
    // One line must be strictly greater at all three positions; a crossing or a touch clears both
    // flags. On the left side, c at x = 20 and b at x = 30 set bGreater, and c takes over.
    bool bGreater = true, cGreater = true;
    for (float p : pos) {
        const float vc = c.Slope * p + c.Intercept, vb = b.Slope * p + b.Intercept;
        bGreater = bGreater && vb > vc;
        cGreater = cGreater && vc > vb;
    }
    // Greater is right of a vertical line and below a horizontal one: outside for right and bottom.
    if (bGreater)
        return outer ? 0 : 1;
    if (cGreater)
        return outer ? 1 : 0;
    const float sc = length(c) * c.AvGrad, sb = length(b) * b.AvGrad;
    if (sc > 3.0f * sb)
        return 0;
    if (sb > 3.0f * sc)
        return 1;
    return -1;
}

// m_best can change during the loop, and later records are then compared with the new choice.
// Records already listed by the first choice are visited again, so an index can occur twice.
void CFrameDetection::CollectAlternatives(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        const TABLE_LINE& c = lines[i];
        const int side = sideOfMark(c.Orient);
        if (side < 0 || m_best[side] == i || m_best[side] < 0)
            continue;
        const TABLE_LINE& b = lines[m_best[side]];
        // Against a choice of 300 points and gradient 80, a record needs at least 101 points and a
        // gradient above 40.
        if (3 * c.Points <= b.Points || 2.0f * c.AvGrad <= b.AvGrad)
            continue;
        const bool vertical = side == kSideLeft || side == kSideRight;
        const int r =
            CompareSideLines(c, b, vertical ? m_reducedH : m_reducedW, side == kSideLeft || side == kSideTop);
        switch (r) {
        case 0:
            AddAlternative(side, m_best[side]);
            m_best[side] = i;
            break;
        case -1:
            AddAlternative(side, i);
            break;
        case 1: {
            const float len = length(c);
            const float dW = m_cardWr - len, dH = m_cardHr - len;
            // A losing record is still kept if it is as long as a card side and has over three
            // times the gradient. With m_cardWr = 214, lengths 210 to 215 qualify.
            const bool cardSide = (dW > -2.0f && dW < 5.0f) || (dH > -2.0f && dH < 4.0f);
            if (cardSide && c.AvGrad > 3.0f * b.AvGrad)
                AddAlternative(side, i);
            break;
        }
        default:
            break;
        }
    }
}

void CFrameDetection::ChooseAndFit(CContours& store, const CImage& reduced, bool altMode, int w, int h) {
    // The reset comes before the early return, so an empty store leaves four sides without a line
    // and no alternatives.
    for (int s = 0; s < 4; ++s) {
        m_best[s] = -1;
        m_altCount[s] = 0;
    }
    if (store.tableLines[kFrameBuffer].count == 0)
        return;

    ChooseFirstLines(store);
    if (m_type != 0) {
        const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
        for (int s = 0; s < 4; ++s) {
            if (m_best[s] < 0)
                continue;
            const TABLE_LINE& l = lines[m_best[s]];
            const float y = s == kSideLeft || s == kSideRight ? static_cast<float>(l.Y1) : lineMiddleY(l);
            // m_topLimit must be lowered before SynthesiseMissingSides, which places a missing top
            // line by it.
            m_topLimit = std::min(m_topLimit, y);
        }
    } else {
        // Conflicts go first, so that the sides they empty are filled before QuickAccept, which
        // needs all four.
        DropPerpendicularConflicts(store);
        SynthesiseMissingSides(store);
    }

    if (!QuickAccept(store)) {
        CollectAlternatives(store);
        CheckSlopeConsistency(store);
        VerifyChosenEdges(store, reduced);
        DropClosePairs(store);
        // CheckSlopeConsistency and DropClosePairs can both empty a side, hence the second
        // filling.
        SynthesiseMissingSides(store);

        if (m_type == 0 || m_type == 2) {
            bool fits = false;
            if (altMode) {
                m_cornerFit = ComputeCorners(store);
                ComputeSideLengths();
                const float dShort = m_shortSide - m_cardHr, dLong = m_longSide - m_cardWr;
                fits = dShort > -1.5f && dShort < 5.0f && dLong > -2.0f && dLong < 5.0f;
            }
            // A replacement is skipped if the measured sides already fit, which is tested in
            // altMode alone, or for type 0 if w or h exceeds kLargeScan. Type 2 has no size limit.
            if (!fits && (m_type != 0 || (w <= kLargeScan && h <= kLargeScan)) &&
                ReplaceFailingSides(store, reduced))
                SynthesiseMissingSides(store);
        }
        CheckFit(store, altMode);
        RepairOvershoots(store);
        if (m_type == 0)
            ShiftTopBottomOutward(store);
    }
    if (m_passImage)
        RefineChosenSlopes(store, *m_passImage);
    MakeBorderLines(store);
}
