// Judging the border lines of the older frame pipeline on the region image, whose card is brighter than
// the scanner bed: each line takes the side that the grey levels beside it give (the card on its inner
// side), duplicates of one side merge, and the line filter scores the lines for straightness and drops
// those with bright content beyond them, pairs of sides in the wrong order and weak lines crossing strong
// ones.
#include "frame/CFrameDetection.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels 2 to 6 beside a vertical line; 1 to 5 above and 2 to 6 below a horizontal one.
constexpr int kSideNear = 2, kSideFar = 6;
// Merging: slopes within 0.02, intercepts within 2 pixels and both ends within 1.5 pixels.
constexpr float kMergeSlope = 0.02f, kMergeIntercept = 2.0f, kMergeEnds = 1.5f;
// Line filter: score divisors, the segment count a line of a large image needs, and the crossing test's
// limits (a weak line scores below 0.2, a strong one eight times more, the lines meet at more than 20
// degrees).
constexpr float kScoreDivisor = 250.0f, kScoreDivisorShort = 170.0f;
constexpr size_t kBigMinSegments = 130;
constexpr float kWeakScore = 0.2f, kStrongFactor = 8.0f, kMinCrossingDeg = 20.0f;
// The outside test starts 3 pixels beyond the line and stays 2 pixels inside the image.
constexpr int kOutsideFirst = 3, kOutsideInset = 2, kOutsideMinStrips = 20;

bool isHorizontal(const CBorderLine& l) {
    return l.orientation == CBorderLine::kHorizontal;
}

// The two limits apply to the shorter and the longer side, so orientation does not matter: 600 x
// 800 and 800 x 600 both pass, while 550 x 2000 fails on its short side.
bool bigRegionImage(int W, int H) {
    return std::min(W, H) > 550 && std::max(W, H) >= 751;
}

} // namespace

// Averages the grey of five pixels on either side at each segment point: grey1 is above or left,
// grey2 below or right, and the brighter side is taken as the card. It must run before
// MergeBorderLines and FilterBorderLines, which both rely on the side it sets. Without an 8-bit
// region image the lines stay as they are.
void CFrameDetection::SetBorderTypes(const CImage& regions) {
    CStopWatch watch;
    if (regions.GetBitCount() != 8 || !regions.GetBits())
        return;
    const int W = regions.GetWidth(), H = regions.GetHeight();
    const int thr = m_grayThresholds[0], step = m_regionStep;
    // Integer arithmetic: a step of 32 gives 255 - 16 - 32 = 207, and a mean must exceed that to
    // count as near-white.
    const float bright = static_cast<float>(255 - step / 2 - step);
    auto at = [&](int x, int y) { return static_cast<float>(regions.GetPtrXY(x, y)[0]); };
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        if (!l.valid || l.orientation == CBorderLine::kUnknown)
            continue;
        const bool horizontal = isHorizontal(l);
        float sum1 = 0, sum2 = 0;
        int n1 = 0, n2 = 0;
        for (const CPathPos& p : l.segments) {
            const int x = nearestCoord(p.x), y = nearestCoord(p.y);
            if (horizontal) {
                if (x < 0 || x >= W)
                    continue;
                // Each side has its own bounds check and its own count, so a point close to the
                // image border still contributes to the side that has room.
                if (y >= kSideFar && y < H)
                    for (int d = 1; d <= 5; ++d, ++n1)
                        sum1 += at(x, y - d);
                if (y >= 0 && y + kSideFar < H)
                    for (int d = kSideNear; d <= kSideFar; ++d, ++n2)
                        sum2 += at(x, y + d);
            } else {
                if (y < 0 || y >= H)
                    continue;
                if (x >= kSideFar && x < W)
                    for (int d = kSideNear; d <= kSideFar; ++d, ++n1)
                        sum1 += at(x - d, y);
                if (x >= 0 && x + kSideFar < W)
                    for (int d = kSideNear; d <= kSideFar; ++d, ++n2)
                        sum2 += at(x + d, y);
            }
        }
        // A side without samples gets 0 and so counts as dark bed. A horizontal line at row 3 has
        // no room above it: grey1 is 0, and with a bright card below it becomes a top line.
        l.grey1 = n1 ? sum1 / static_cast<float>(n1) : 0.0f;
        l.grey2 = n2 ? sum2 / static_cast<float>(n2) : 0.0f;
        if (horizontal)
            l.side = l.grey2 > l.grey1 ? CBorderLine::kTop : CBorderLine::kBottom;
        else
            l.side = l.grey2 > l.grey1 ? CBorderLine::kLeft : CBorderLine::kRight;
        // A card edge has the bed on one side and a clear step in grey.
        if (!(std::min(l.grey1, l.grey2) <= static_cast<float>(thr) &&
              std::fabs(l.grey1 - l.grey2) >= static_cast<float>(step / 4)))
            l.valid = 0;
        // A line with near-white beside it bounds where the card's sides may lie.
        if (std::max(l.grey1, l.grey2) > bright) {
            // Horizontal lines are y = A * x + B and vertical ones x = A * y + B, so a line's
            // position is taken at the middle of the image. With A = 0.01, B = 40 and W = 400 it
            // is 0.01 * 200 + 40 = 42.
            const float mid = static_cast<float>(horizontal ? W / 2 : H / 2);
            const int pos = nearestCoord(mid * l.A + l.B);
            // The box holds left, top, right and bottom limits and starts each pass inverted
            // (right and bottom at 0), so min and max can only tighten it. White above a line at
            // row 42 means that the card's top lies no lower than 42. Lines that have just failed
            // the contrast test above still contribute.
            INT32* box = m_brightBox;
            if (horizontal) {
                if (l.grey1 > bright)
                    box[1] = std::min(box[1], pos);
                else
                    box[3] = std::max(box[3], pos);
            } else {
                if (l.grey1 > bright)
                    box[0] = std::min(box[0], pos);
                else
                    box[2] = std::max(box[2], pos);
            }
        }
    }
    if (m_debug)
        Trace("CalcBorderType Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

// Compares each line with all the others. Of two near-identical lines the one with more segments
// survives, stretched over both spans but with its own slope and intercept. The segments are not
// joined, so the survivor is later scored on its own points alone.
void CFrameDetection::MergeBorderLines() {
    CStopWatch watch;
    auto usable = [](const CBorderLine& l) {
        return l.valid && !l.rejected && l.orientation != CBorderLine::kUnknown;
    };
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& a = *m_borderLines[i];
        for (int j = 0; j < m_borderLines.count && a.valid; ++j) {
            CBorderLine& b = *m_borderLines[j];
            // SetBorderTypes gives top and bottom to horizontal lines only and left and right to
            // vertical ones, so equal sides also mean equal orientation.
            if (j == i || !usable(a) || !usable(b) || b.side != a.side)
                continue;
            const float dA = a.A - b.A, dB = a.B - b.B;
            if (!(std::fabs(dA) < kMergeSlope && std::fabs(dB) < kMergeIntercept))
                continue;
            const bool horizontal = isHorizontal(a);
            // The joint span takes the smaller start and the larger end, which relies on each line
            // running from its lower to its higher coordinate.
            const float lo = horizontal ? std::min(a.start.x, b.start.x) : std::min(a.start.y, b.start.y);
            const float hi = horizontal ? std::max(a.end.x, b.end.x) : std::max(a.end.y, b.end.y);
            // The gap between the lines at coordinate t is t * dA + dB. It is linear, so checking
            // both ends bounds it in between. With dA = 0.01 and dB = -1.9 the gap is -0.9 at 100
            // but 2.1 at 400, and the lines stay separate although slope and intercept pass.
            if (std::fabs(lo * dA + dB) > kMergeEnds || std::fabs(hi * dA + dB) > kMergeEnds)
                continue;
            CBorderLine& keep = a.segments.size() > b.segments.size() ? a : b;
            CBorderLine& drop = &keep == &a ? b : a;
            if (horizontal) {
                keep.start.x = lo, keep.start.y = keep.A * lo + keep.B;
                keep.end.x = hi, keep.end.y = keep.A * hi + keep.B;
            } else {
                keep.start.y = lo, keep.start.x = keep.A * lo + keep.B;
                keep.end.y = hi, keep.end.x = keep.A * hi + keep.B;
            }
            keep.length = std::hypot(keep.end.x - keep.start.x, keep.end.y - keep.start.y);
            drop.valid = 0;
        }
    }
    if (m_debug)
        Trace("MergeLine Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

// Needs big, scoreDivisor and extent from FilterBorderLines. The score is the number of segment
// points less their summed distance from the fitted line, divided by a reference length: 200
// points with a total deviation of 40 give 160, which is 0.4 on a width of 400 or 0.64 with the
// divisor 250.
void CFrameDetection::scoreBorderLine(CBorderLine& l, int W, int H) const {
    const size_t n = l.segments.size();
    if (n == 0) {
        l.valid = 0;
        return;
    }
    const bool horizontal = isHorizontal(l);
    const float across = static_cast<float>(horizontal ? H : W);
    // A line on the image's own edge.
    if (std::fabs(l.A) < 0.005f && (l.B <= 2.5f || l.B >= across - 2.5f)) {
        // The fixed score keeps such a line out of the crossing test's weak lines and skips the
        // demand for a minimum number of points.
        l.score = 1.0f;
        return;
    }
    const float segments = static_cast<float>(n);
    if (l.big) {
        if (n < kBigMinSegments)
            l.valid = 0;
    } else if (horizontal) {
        // The points must cover 30 percent of the expected length: with m_cardHr = 200 and an
        // extent of 300 the larger of 170 and 300 counts, so fewer than 90 points drop the line. A
        // set m_fitsCard lifts the demand.
        float L = std::max(0.85f * m_cardHr, static_cast<float>(l.extent[1] - l.extent[0]));
        if (W > H)
            L = std::max(L, 0.85f * m_cardWr);
        if (!m_fitsCard && 0.3f * L > segments)
            l.valid = 0;
    } else if (!m_fitsCard && 0.3f * static_cast<float>(H) > segments && m_cardHr > l.length) {
        // A vertical line falls only when it is both short of points and shorter than the card
        // height; a long line with sparse points stays.
        l.valid = 0;
    }
    if (!l.valid)
        return;
    float s = 0.0f;
    for (const CPathPos& p : l.segments)
        s += horizontal ? std::fabs(l.A * p.x + l.B - p.y) : std::fabs(l.A * p.y + l.B - p.x);
    l.strength = segments - s;
    l.score = l.big ? l.strength / l.scoreDivisor : l.strength / static_cast<float>(horizontal ? W : H);
}

// Looks at one-pixel strips parallel to the line, moving away from the card, and rejects the line
// when bright content goes on beyond it. A rejection also tightens m_brightBox, so the outcome for
// later lines depends on the order in which they are tested.
void CFrameDetection::testOutside(CBorderLine& l, const CImage& regions) {
    if (!l.valid || l.side < CBorderLine::kLeft || l.side > CBorderLine::kBottom)
        return;
    const int W = regions.GetWidth(), H = regions.GetHeight();
    const bool horizontal = isHorizontal(l);
    const int mid = nearestCoord(static_cast<float>(horizontal ? W / 2 : H / 2) * l.A + l.B);
    INT32* box = m_brightBox;
    // With a top limit of 40, a top line at row 55 would leave known bright content outside the
    // card, so it is rejected without reading a pixel.
    const bool beyondBox =
        (l.side == CBorderLine::kTop && mid > box[1]) || (l.side == CBorderLine::kBottom && mid < box[3]) ||
        (l.side == CBorderLine::kLeft && mid > box[0]) || (l.side == CBorderLine::kRight && mid < box[2]);
    if (beyondBox) {
        l.rejected = 1;
        return;
    }
    const int thr = m_grayThresholds[0];
    const int ring = horizontal ? 6 : 8;
    const double ratio = horizontal ? 0.4 : 0.5;
    const int dx = l.side == CBorderLine::kLeft ? -1 : l.side == CBorderLine::kRight ? 1 : 0;
    const int dy = l.side == CBorderLine::kTop ? -1 : l.side == CBorderLine::kBottom ? 1 : 0;
    const int toBorder = l.side == CBorderLine::kLeft || l.side == CBorderLine::kTop ? mid
                         : l.side == CBorderLine::kRight                             ? W - 1 - mid
                                                                                     : H - 1 - mid;
    // Half the way to the image border, but at least 20 strips: a distance of 100 gives 50 strips,
    // a distance of 30 gives 20 rather than 15.
    const int strips = std::max(kOutsideMinStrips, toBorder / 2);
    // A horizontal line runs over its extent's columns, both ends included; a vertical one over its rows,
    // the last excluded.
    const int from = l.extent[0], to = horizontal ? l.extent[1] : l.extent[1] - 1;
    int counted[8] = {}, above[8] = {};
    for (int s = 0; s < strips; ++s) {
        const int d = kOutsideFirst + s;
        int count = 0, bright = 0;
        for (int a = from; a <= to; ++a) {
            const float fa = static_cast<float>(a);
            const int x = horizontal ? a : nearestCoord(l.A * fa + l.B) + d * dx;
            const int y = horizontal ? nearestCoord(l.A * fa + l.B) + d * dy : a;
            if (x < kOutsideInset || x >= W - kOutsideInset || y < kOutsideInset || y >= H - kOutsideInset)
                continue;
            ++count;
            bright += regions.GetPtrXY(x, y)[0] > thr;
        }
        // The strip has left the usable image, so the line passes. Leaving here also keeps zero
        // out of counted, which is used as a divisor below.
        if (count == 0)
            return;
        // The arrays are rings holding the latest 6 or 8 strips; with 6, strip 6 overwrites strip
        // 0. No verdict is possible until the ring is full.
        counted[s % ring] = count;
        above[s % ring] = bright;
        if (s + 1 < ring)
            continue;
        int total = 0, totalAbove = 0;
        bool everyStrip = true;
        for (int r = 0; r < ring; ++r) {
            total += counted[r];
            totalAbove += above[r];
            // Every strip needs a small share of its own, about 0.067 for horizontal and 0.0625
            // for vertical lines. Three fully bright strips and three dark ones reach a share of
            // 0.5 but do not reject the line, since the content is not continuous.
            everyStrip = everyStrip && static_cast<double>(above[r]) / counted[r] >= ratio / ring;
        }
        const double share = static_cast<double>(totalAbove) / total;
        if (share > ratio && everyStrip) {
            l.rejected = 1;
            // The side's value serves as index into the box, so both must keep the same order.
            // Plain assignment cannot loosen the limit, because a position beyond it has already
            // returned above.
            box[l.side] = mid;
            return;
        }
        // For a vertical line an almost wholly dark window ends the search. A horizontal line is
        // followed further, so bright content behind a dark gap can still reject it.
        if (!horizontal && share <= 0.01)
            return;
    }
}

// Works in three passes: shared extents and divisors, then scoring with the outside and order
// tests, then the crossing test. Lines are only marked, not removed, so the result is false just
// for an empty list and true even when no line survived.
bool CFrameDetection::FilterBorderLines(const CImage& regions) {
    CStopWatch watch;
    const int W = regions.GetWidth(), H = regions.GetHeight();
    const INT32 big = bigRegionImage(W, H) ? 1 : 0;
    int minLen = 0, maxLen = 0;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        l.scoreDivisor = kScoreDivisor;
        l.big = big;
        if (!l.valid)
            continue;
        const int len = truncCoord(l.length + 0.5f);
        const float xs[2] = {l.start.x, l.end.x}, ys[2] = {l.start.y, l.end.y};
        if (!any) {
            minLen = maxLen = len;
            minX = maxX = xs[0];
            minY = maxY = ys[0];
            any = true;
        }
        minLen = std::min(minLen, len), maxLen = std::max(maxLen, len);
        for (int k = 0; k < 2; ++k) {
            minX = std::min(minX, xs[k]), maxX = std::max(maxX, xs[k]);
            minY = std::min(minY, ys[k]), maxY = std::max(maxY, ys[k]);
        }
    }
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        if (!l.valid)
            continue;
        // All lines of one direction share the range spanned by the ends of all valid lines, so a
        // short line is also tested where it would continue.
        l.extent[0] = truncCoord(isHorizontal(l) ? minX : minY);
        l.extent[1] = truncCoord(isHorizontal(l) ? maxX : maxY);
        // In a large image, lines with fewer points than the midpoint of the shortest and longest
        // length get the smaller divisor: with lengths 140 and 400 the midpoint is 270, and a
        // strength of 136 scores 0.8 instead of 0.54.
        if (big && m_borderLines.count >= 3 && l.segments.size() < static_cast<size_t>((minLen + maxLen) / 2))
            l.scoreDivisor = kScoreDivisorShort;
    }

    auto meanX = [](const CBorderLine& l) { return (l.start.x + l.end.x) / 2.0f; };
    auto meanY = [](const CBorderLine& l) { return (l.start.y + l.end.y) / 2.0f; };
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        if (!l.valid)
            continue;
        // Scoring comes first because it may clear valid, and testOutside then skips the line.
        scoreBorderLine(l, W, H);
        if (!m_fitsCard)
            testOutside(l, regions);
        // Opposite sides in the wrong order: neither can be trusted.
        for (int j = 0; j < m_borderLines.count; ++j) {
            CBorderLine& o = *m_borderLines[j];
            if (j == i || !o.valid || o.orientation != l.orientation)
                continue;
            // The roles are filled from the pair, with l taking precedence. Two lines of the same
            // side leave the opposite role null and cannot conflict.
            const CBorderLine* top = l.side == CBorderLine::kTop   ? &l
                                     : o.side == CBorderLine::kTop ? &o
                                                                   : nullptr;
            const CBorderLine* bottom = l.side == CBorderLine::kBottom   ? &l
                                        : o.side == CBorderLine::kBottom ? &o
                                                                         : nullptr;
            const CBorderLine* left = l.side == CBorderLine::kLeft   ? &l
                                      : o.side == CBorderLine::kLeft ? &o
                                                                     : nullptr;
            const CBorderLine* right = l.side == CBorderLine::kRight   ? &l
                                       : o.side == CBorderLine::kRight ? &o
                                                                       : nullptr;
            // Rows count downward, so a top line with mean row 300 and a bottom line at 120 are
            // crossed. Rejecting leaves valid set, so both lines still take part in later order
            // tests and can still be the strong line below.
            const bool crossed = (top && bottom && top != bottom && meanY(*top) > meanY(*bottom)) ||
                                 (left && right && left != right && meanX(*left) > meanX(*right));
            if (crossed)
                l.rejected = o.rejected = 1;
        }
    }

    // A weak line that crosses a much stronger line of the other direction inside that line's extent.
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        if (!l.valid || l.rejected || !(l.score < kWeakScore))
            continue;
        for (int j = 0; j < m_borderLines.count; ++j) {
            const CBorderLine& o = *m_borderLines[j];
            if (j == i || !o.valid || o.orientation == l.orientation || !(o.score > kStrongFactor * l.score))
                continue;
            const CBorderLine& v = isHorizontal(l) ? o : l;
            const CBorderLine& h = isHorizontal(l) ? l : o;
            // The difference is folded into -90 to 90: angles of 60 and 0 give 150, then -30,
            // whose size exceeds the limit of 20.
            float d = v.angle + 90.0f - h.angle;
            if (d < -90.0f)
                d += 180.0f;
            else if (d > 90.0f)
                d -= 180.0f;
            if (!(std::fabs(d) > kMinCrossingDeg))
                continue;
            // Putting y = h.A * x + h.B into x = v.A * y + v.B gives this denominator; zero means
            // parallel lines. With h.A = 0.1, h.B = 20, v.A = -0.1 and v.B = 52.5 the lines meet
            // at x = 50.5 / 1.01 = 50, y = 25.
            const float den = 1.0f - h.A * v.A;
            if (den == 0.0f)
                continue;
            const float x = (v.A * h.B + v.B) / den, y = h.A * x + h.B;
            float x0 = std::min(o.start.x, o.end.x), x1 = std::max(o.start.x, o.end.x);
            float y0 = std::min(o.start.y, o.end.y), y1 = std::max(o.start.y, o.end.y);
            if (isHorizontal(o)) {
                const float ya = o.A * x0 + o.B, yb = o.A * x1 + o.B;
                // The stored ends need not lie exactly on the fitted line, so the box covers both
                // the ends and the line's own values there.
                y0 = std::min({y0, ya, yb}), y1 = std::max({y1, ya, yb});
            } else {
                const float xa = o.A * y0 + o.B, xb = o.A * y1 + o.B;
                x0 = std::min({x0, xa, xb}), x1 = std::max({x1, xa, xb});
            }
            // Lines meeting at or beyond the strong line's ends, as two sides do at a card corner,
            // are left alone.
            if (x > x0 && x < x1 && y > y0 && y < y1) {
                l.valid = 0;
                break;
            }
        }
    }
    if (m_debug)
        Trace("FilterLines Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    return m_borderLines.count > 0;
}
