// Line filters of the current pipeline: records that cannot be a card edge are dropped (mark 0) before
// one line per side is chosen: edges at the wrong end of their own closed spot or with strong structure
// just beyond them, weak dark lines, lines too close to the opposite margin; the ends of the others are
// clipped to the margin rectangle.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>

namespace {

// Each filter walks the line table of the frame buffer and gives a rejected record the mark
// kMarkDropped in place of its side. Nothing is erased, so the index of every record stays valid
// for code that refers to lines by position. Records without a side mark are passed over, so a
// line dropped by one filter stays dropped in the others. Limits are scaled from the expected card
// size in reduced pixels, and the margins and average slope are read from members that must be set
// before.
constexpr float kMinSpotStrength = 25.0f;
constexpr float kStrictGrad = 70.0f;
constexpr float kBrightGrey = 180.0f;
// Records along the image border within this many reduced pixels survive the weak-line filter.
constexpr int kBorderBand = 5;
constexpr float kParallelSlope = 0.1f;
constexpr int kParallelLength = 100;
constexpr float kParallelTolerance = 0.025f;

// Whether a record on a closed outer spot lies at the far end of that spot from the side it is marked
// with (the inner edge of a bright card-like spot seen from the wrong side).
bool atOppositeEnd(const TABLE_LINE& l, const SPOT_INFO& s) {
    // The shifts give a quarter and an eighth of the spot's size. For a spot from 0 to 99 they are
    // 25 and 12, so a left line needs both ends at x 87 or more to count as being at the wrong
    // end.
    const int sw = s.Right - s.Left + 1, sh = s.Bottom - s.Top + 1;
    auto farFromLeft = [&](int x) { return x - s.Left >= (sw >> 2) && s.Right - x <= (sw >> 3); };
    auto nearLeft = [&](int x) { return x - s.Left <= (sw >> 3) && s.Right - x >= (sw >> 2); };
    auto farFromTop = [&](int y) { return y - s.Top >= (sh >> 2) && s.Bottom - y <= (sh >> 3); };
    auto nearTop = [&](int y) { return y - s.Top <= (sh >> 3) && s.Bottom - y >= (sh >> 2); };
    switch (l.Orient) {
    case kMarkLeft:
        return farFromLeft(l.X1) && farFromLeft(l.X2);
    case kMarkTop:
        return farFromTop(l.Y1) && farFromTop(l.Y2);
    case kMarkRight:
        return nearLeft(l.X1) && nearLeft(l.X2);
    default:
        return nearTop(l.Y1) && nearTop(l.Y2);
    }
}

// A span along one axis that grows to cover every overlap added.
struct Span {
    // Gaps between overlaps count as covered: adding 10 to 20 and then 40 to 50 gives a span of 10
    // to 50 with length 40.
    bool empty = true;
    int from = 0, to = 0;
    void add(int a, int b) {
        from = empty ? a : std::min(from, a);
        to = empty ? b : std::max(to, b);
        empty = false;
    }
    float length() const { return empty ? 0.0f : static_cast<float>(to - from); }
};

} // namespace

// A line on a closed outer spot is judged by its place on that spot alone. Any other line is
// tested only if it is short or, in strict mode, weak; it is dropped once spots on its outer side
// cover enough of its length.
void CFrameDetection::FilterBySpots(CContours& store, bool altMode) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const SPOT_INFO* spots = store.pSpots[kFrameBuffer];
    const int nSpots = spots ? store.nSpots[kFrameBuffer] : 0;
    const bool strict = m_type == 0 && altMode;
    const float lengthLimit = strict ? m_cardHr : 0.666f * m_cardHr;

    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        if (!isSideMark(l.Orient) || l.Spot >= nSpots)
            continue;
        const SPOT_INFO& own = spots[l.Spot];
        if ((own.Flags & SF_CLOSED) && (own.Flags & SF_OUTER)) {
            if (atOppositeEnd(l, own))
                l.Orient = kMarkDropped;
            continue;
        }
        const float len = l.Points, grad = l.AvGrad;
        if (!(len < lengthLimit || (strict && grad < kStrictGrad)))
            continue;
        // The floor keeps faint spots from counting against a weak line: a gradient of 90 gives
        // limits of 30 and 81, but 60 gives 25 and 54.
        const float g1 = std::max(grad * 0.33333f, kMinSpotStrength);
        const float g2 = std::max(grad * 0.9f, kMinSpotStrength);
        const float half = 0.5f * len, threeq = 0.75f * len;
        const float xm = lineMiddleX(l), ym = lineMiddleY(l);
        Span span;
        for (int k = 0; k < nSpots && l.Orient != kMarkDropped; ++k) {
            const SPOT_INFO& s = spots[k];
            if (k == l.Spot || !(s.GradAv >= g1))
                continue;
            const bool strong = strict && s.GradAv > g2;
            switch (l.Orient) {
            case kMarkLeft: {
                const int a = std::max<int>(l.Y1, s.Top), b = std::min<int>(s.Bottom, l.Y2);
                if (!(s.Right < xm && a < b))
                    break;
                span.add(a, b);
                // The span gathers spots at any distance, but the drop needs the current spot to
                // lie within three quarters of the line's length. A strong current spot lowers the
                // needed cover from three quarters to half.
                if ((span.length() > threeq || (strong && span.length() > half)) && xm - s.Right < threeq)
                    l.Orient = kMarkDropped;
                break;
            }
            case kMarkTop: {
                const int a = std::max<int>(l.X1, s.Left), b = std::min<int>(s.Right, l.X2);
                if (!(s.Bottom < ym && a < b))
                    break;
                span.add(a, b);
                if ((span.length() > threeq || (strong && span.length() > half)) && ym - s.Bottom < threeq)
                    l.Orient = kMarkDropped;
                break;
            }
            case kMarkRight: {
                const int a = std::max<int>(l.Y1, s.Top), b = std::min<int>(s.Bottom, l.Y2);
                if (!(s.Left > xm && a < b))
                    break;
                span.add(a, b);
                // On this side a strong spot lifts the distance limit instead, and the needed
                // cover stays at three quarters.
                if (span.length() > threeq && (s.Left - xm < threeq || strong))
                    l.Orient = kMarkDropped;
                break;
            }
            default: {
                const int a = std::max<int>(l.X1, s.Left), b = std::min<int>(s.Right, l.X2);
                if (!(s.Top > ym && a < b))
                    break;
                span.add(a, b);
                // No distance limit applies below a bottom line, so spots anywhere beneath it
                // count.
                if (span.length() > threeq || (strong && span.length() > half))
                    l.Orient = kMarkDropped;
                break;
            }
            }
        }
    }
}

// The length test for wide images comes first and spares no line for its contrast or brightness.
// After it, one sufficient reason keeps a line: gradient, bright grey, a run along the border, or
// agreement with the average slope.
void CFrameDetection::FilterWeakLines(CContours& store, bool altMode) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int w = m_reducedW, h = m_reducedH;
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        if (!isSideMark(l.Orient))
            continue;
        const float len = l.Points;
        const bool vertical = isVerticalMark(l.Orient);
        if (altMode && w > h && len < (vertical ? 0.5f : 0.7f) * m_cardHr) {
            l.Orient = kMarkDropped;
            continue;
        }
        if (l.AvGrad >= static_cast<float>(g_nFrameEdgeThreshold) || l.MeanGrey >= kBrightGrey)
            continue;
        if (m_type != 0 && len < m_cardWr) {
            bool alongBorder = false;
            switch (l.Orient) {
            case kMarkLeft:
                alongBorder = l.X1 < kBorderBand && l.X2 < kBorderBand && len > 0.5f * m_cardHr;
                break;
            case kMarkTop:
                alongBorder = l.Y1 < kBorderBand && l.Y2 < kBorderBand && len > 0.5f * m_cardWr;
                break;
            case kMarkRight:
                alongBorder =
                    l.X1 > w - 1 - kBorderBand && l.X2 > w - 1 - kBorderBand && len > 0.5f * m_cardHr;
                break;
            default:
                alongBorder =
                    l.Y1 > h - 1 - kBorderBand && l.Y2 > h - 1 - kBorderBand && len > 0.5f * m_cardWr;
                break;
            }
            if (alongBorder)
                continue;
        }
        // Vertical lines store x as a function of y, so a side square to a horizontal line of
        // slope 0.15 has slope -0.15. Negating it lets both be compared with the same average.
        const float s = vertical ? -l.Slope : l.Slope;
        // With an average slope below 0.1 either way this exemption is off, as nearly upright
        // lines would pass it too easily.
        if (std::fabs(m_avgSlope) >= kParallelSlope && len >= kParallelLength &&
            std::fabs(s - m_avgSlope) <= kParallelTolerance)
            continue;
        l.Flags |= kLineDroppedFlag;
        l.Orient = kMarkDropped;
    }
}

// A line is dropped when the room between it and the opposite margin is less than most of a card's
// side. With m_type nonzero, m_cardHr 100 and the bottom margin at 200, a top line at y 120 leaves
// 80, under the limit of about 90, and goes.
void CFrameDetection::FilterFarSide(CContours& store, int w, int h) {
    const float k = m_type != 0 ? 0.9f : 0.8f;
    const float kTight = m_type != 0 ? 0.85f : 0.8f;
    // While the card's orientation is unknown, both directions use the short side, the more
    // lenient limit.
    float dV = k * m_cardHr, dH = k * m_cardHr;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (m_tightLandscape) {
        dV = kTight * m_cardHr;
        dH = kTight * m_cardWr;
    } else if (m_tightPortrait) {
        dV = kTight * m_cardWr;
        // Without a tight flag, an image within an eighth of the card's size in both directions
        // also settles the orientation.
        dH = kTight * m_cardHr;
    } else if (std::fabs(fh - m_cardH) < m_cardH / 8 && std::fabs(fw - m_cardW) < m_cardW / 8) {
        dV = k * m_cardHr;
        dH = k * m_cardWr;
    } else if (std::fabs(fh - m_cardW) < m_cardW / 8 && std::fabs(fw - m_cardH) < m_cardH / 8) {
        dV = k * m_cardWr;
        dH = k * m_cardHr;
    }
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        bool drop = false;
        switch (l.Orient) {
        case kMarkTop:
            drop = static_cast<float>(m_marginB) - lineMiddleY(l) < dV;
            break;
        case kMarkBottom:
            drop = lineMiddleY(l) - static_cast<float>(m_marginT) < dV;
            break;
        case kMarkRight:
            drop = lineMiddleX(l) - static_cast<float>(m_marginL) < dH;
            break;
        case kMarkLeft:
            drop = static_cast<float>(m_marginR) - lineMiddleX(l) < dH;
            break;
        default:
            break;
        }
        if (drop)
            l.Orient = kMarkDropped;
    }
}

// Only the coordinate along the line is cut, so Y1 3 and Y2 250 become 10 and 240 for margins 10
// and 240. Slope, Intercept and Points keep their values from before the cut.
void CFrameDetection::ClipLinesToMargins(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        if (!isSideMark(l.Orient))
            continue;
        if (isVerticalMark(l.Orient)) {
            if (l.Y2 > m_marginB)
                l.Y2 = static_cast<INT16>(m_marginB);
            if (l.Y1 < m_marginT)
                l.Y1 = static_cast<INT16>(m_marginT);
        } else {
            if (l.X2 > m_marginR)
                l.X2 = static_cast<INT16>(m_marginR);
            if (l.X1 < m_marginL)
                l.X1 = static_cast<INT16>(m_marginL);
        }
    }
}
