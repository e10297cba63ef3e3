// Segment connection of the table finder: segments that continue each other across a gap (bridged by
// ink where the gap is wide) are linked into chains, each chain becomes one final line fitted through
// its members' step points, and on scanned pages final lines lying on one line are joined.
#include "documents/Quindle_Tables.h"

#include "CMat.h"
#include "documents/CCoordsSort.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kPaper = 249;
// Longest member list a final line holds: BuildFinalLines stops a chain here, MergeCollinearFinals
// refuses a join that would pass it, and GetLinePolyline reads no further.
constexpr int kMaxMembers = 128;

struct GreyView {
    quindle::imaging::RowTable<BYTE> rows;
    int w, h;
    explicit GreyView(CImage& img) : rows(img), w(img.GetWidth()), h(rows.height()) {}
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? kPaper : rows[y][x]; }
};

bool isHorizontalLine(const TABLE_LINE& l) {
    return std::abs(l.X2 - l.X1) >= std::abs(l.Y2 - l.Y1);
}

// The largest residual of the common line of two segments (weighted by their extents) at their four
// end points.
float commonResidual(const TABLE_LINE& i, const TABLE_LINE& c, bool horizontal) {
    // Slope and intercept are averaged by inclusive length, so the longer segment dominates:
    // lengths 100 and 300 with slopes 0.01 and 0.03 give 0.025. Vertical segments use x = a*y + b,
    // which keeps the slope finite. Both callers reject a result above 3 pixels, so the 1.0e9 for
    // a non-positive total length is rejected too.
    const float li = static_cast<float>(horizontal ? i.X2 - i.X1 + 1 : i.Y2 - i.Y1 + 1);
    const float lc = static_cast<float>(horizontal ? c.X2 - c.X1 + 1 : c.Y2 - c.Y1 + 1);
    if (li + lc <= 0.0f)
        return 1.0e9f;
    const float a = (lc * c.Slope + li * i.Slope) / (lc + li);
    const float b = (lc * c.Intercept + li * i.Intercept) / (lc + li);
    auto res = [&](int x, int y) { return horizontal ? std::fabs(a * x + b - y) : std::fabs(a * y + b - x); };
    return std::max({res(i.X1, i.Y1), res(i.X2, i.Y2), res(c.X1, c.Y1), res(c.X2, c.Y2)});
}

// A final line reuses its Shape storage as a list of UINT16 indexes into m_LineRecs, and its
// ShapeSteps then counts members instead of steps. Reading a final line's Shape as x/y steps, or a
// segment's Shape through this, gives nonsense.
const UINT16* members(const TABLE_LINE& f) {
    return reinterpret_cast<const UINT16*>(&f.Shape[0][0]);
}
UINT16* members(TABLE_LINE& f) {
    return reinterpret_cast<UINT16*>(&f.Shape[0][0]);
}

// Joins the final line that follows first to it: its members go after first's, its end becomes first's
// end, and it is cancelled.
void appendFinal(TABLE_LINE& first, TABLE_LINE& next) {
    // The old ShapeSteps is the insertion point, so the copy must come before the count grows. The
    // caller checks that both lists fit; nothing is tested here. Slope and Intercept keep first's
    // old values until RefitFinalLines.
    std::copy(members(next), members(next) + next.ShapeSteps, members(first) + first.ShapeSteps);
    first.ShapeSteps = static_cast<UINT16>(first.ShapeSteps + next.ShapeSteps);
    first.X2 = next.X2;
    first.Y2 = next.Y2;
    next.Kind = next.Orient = Quindle_Tables::kCancelled;
}

} // namespace

bool Quindle_Tables::IsGapInked(CImage& img, int xa, int ya, int xb, int yb, bool upper, bool lower) const {
    // m is the margin skipped at both ends, (g - 20) / 2 rounded down, so that wide gaps are
    // judged on their middle 20 or so columns: g = 40 gives m = 10 and samples at offsets 10, 13
    // and so on to 28. Below g = 26 the margin drops under 3; gaps under 11, overlaps included,
    // then pass without a look at the pixels, and the others use 3.
    const int g = xb - xa;
    int m = (g - 20) >= 0 ? (g - 20) / 2 : -((21 - g) / 2);
    if (m < 3) {
        if (g < 11)
            return true;
        m = 3;
    }
    if (!quindle::imaging::hasPixels(img, 8))
        return false;
    const GreyView gv(img);
    const int yc = (ya + yb) / 2;
    // The reference row lies 5 pixels to the bright side given by the flags, lower winning when
    // both are set, so that it meets paper and not the rule.
    int ref = lower ? yc + 5 : upper ? yc - 5 : yc;
    ref = std::clamp(ref, 0, gv.h - 1);
    const int xm = (xa + xb) / 2;
    // The brightest of three two-pixel means, left of the gap, in its middle and right of it,
    // serves as paper level, so a dark spot at one place does not spoil the reference.
    const int r =
        std::max({(gv.at(xa - 3, ref) + gv.at(xa - 2, ref)) / 2, (gv.at(xm, ref) + gv.at(xm + 1, ref)) / 2,
                  (gv.at(xb + 3, ref) + gv.at(xb + 4, ref)) / 2});
    int n = 0, count = 0;
    for (int x = xa + m; x <= xb - m; x += 3) {
        ++n;
        if (upper) {
            for (int y = std::max(yc - 3, 0); y <= yc + 2; ++y)
                if (r - gv.at(x, y) > 30) {
                    ++count;
                    break;
                }
        }
        if (lower) {
            for (int y = std::min(yc + 3, gv.h - 1); y >= yc - 2; --y)
                if (r - gv.at(x, y) > 30) {
                    ++count;
                    break;
                }
        }
    }
    // With 7 samples a scanned page needs 4 hits and a synthetic one 6, since 7 * 75 / 100 is 5
    // and the count must exceed it.
    if (m_bScannedImage)
        return count > n / 2;
    return count > n * 75 / 100;
}

bool Quindle_Tables::IsVerticalGapInked(CImage& img, int x, int y0, int y1) const {
    if (y0 + 2 >= y1 - 2)
        return true;
    if (!quindle::imaging::hasPixels(img, 8))
        return false;
    const GreyView g(img);
    const int level = m_bScannedImage ? m_nWhiteLevel : 128;
    int run = 0, longest = 0;
    for (int y = y0 + 2; y <= y1 - 3; ++y) {
        bool blank = true;
        for (int xx = x - 3; xx <= x + 2 && blank; ++xx)
            blank = g.at(xx, y) >= level;
        run = blank ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // A synthetic page allows no blank row in the gap at all.
    return m_bScannedImage ? longest < 3 : longest == 0;
}

void Quindle_Tables::ConnectHorizontalLines(CImage& img) {
    std::vector<int> cands;
    std::vector<float> gaps;
    for (int i = 0; i < m_LineRecs.count; ++i) {
        if (m_LineRecs[i].Orient != kHorizontal)
            continue;
        for (int side = 0; side < 2; ++side) {
            const bool atEnd = side == 1;
            const int link = atEnd ? kNextLink : kPrevLink;
            if (m_LineRecs[i].Links[link] != -1)
                continue;
            FindEndNeighbours(i, atEnd, cands, gaps);
            const TABLE_LINE& s = m_LineRecs[i];
            const bool upper = (s.SideFlags & 4) != 0, lower = (s.SideFlags & 8) != 0;
            int best = -1;
            float bestD = 1000.0f;
            int bestG = 0;
            for (size_t k = 0; k < cands.size(); ++k) {
                if (!(gaps[k] < 70.0f))
                    continue;
                const int ci = cands[k];
                const TABLE_LINE& c = m_LineRecs[ci];
                const bool inked = atEnd ? IsGapInked(img, s.X2, s.Y2, c.X1, c.Y1, upper, lower)
                                         : IsGapInked(img, c.X2, c.Y2, s.X1, s.Y1, upper, lower);
                if (!inked || commonResidual(s, c, true) > 3.0f)
                    continue;
                // Candidates are ranked by how far apart the two fitted lines run at the middle of
                // the gap, where each is extended by about half the gap.
                const float xm = atEnd ? (c.X1 + s.X2) / 2 : (c.X2 + s.X1) / 2;
                const float d = std::fabs((c.Slope * xm + c.Intercept) - (s.Slope * xm + s.Intercept));
                const int g = atEnd ? c.X1 - s.X2 + 1 : c.X2 - s.X1 + 1;
                if (d < bestD || (bestD < 1.0f && d < 1.0f && g < bestG)) {
                    best = ci;
                    bestD = d;
                    bestG = g;
                }
            }
            if (best < 0)
                continue;
            TABLE_LINE& c = m_LineRecs[best];
            // Both directions of a link are written together. If the best candidate's facing end
            // is taken, this end stays open and the next best is not tried.
            if (atEnd && c.Links[kPrevLink] == -1) {
                m_LineRecs[i].Links[kNextLink] = static_cast<INT16>(best);
                c.Links[kPrevLink] = static_cast<INT16>(i);
            } else if (!atEnd && c.Links[kNextLink] == -1) {
                m_LineRecs[i].Links[kPrevLink] = static_cast<INT16>(best);
                c.Links[kNextLink] = static_cast<INT16>(i);
            }
        }
    }
}

void Quindle_Tables::ConnectVerticalLines(CImage& img) {
    std::vector<int> cands;
    std::vector<float> gaps;
    // Links segment i at its start (atEnd false) or its end to the first neighbour that continues it: near
    // enough, on a common line, free at its facing end, with ink across the gap between the two.
    auto linkEnd = [&](int i, bool atEnd) {
        // Unlike the horizontal case, the first candidate that passes is taken, so the order
        // delivered by FindEndNeighbours decides. The gap and fit tests come before the pixel scan
        // because they cost less.
        const int own = atEnd ? kNextLink : kPrevLink, facing = atEnd ? kPrevLink : kNextLink;
        FindEndNeighbours(i, atEnd, cands, gaps);
        for (size_t k = 0; k < cands.size(); ++k) {
            const TABLE_LINE& s = m_LineRecs[i];
            const int ci = cands[k];
            const TABLE_LINE& c = m_LineRecs[ci];
            if (!(gaps[k] < 40.0f) || commonResidual(s, c, false) > 3.0f)
                continue;
            if (c.Links[facing] != -1 && c.Links[facing] != i)
                continue;
            if (s.Links[own] != -1 && s.Links[own] != ci)
                continue;
            const TABLE_LINE& upper = atEnd ? s : c;
            const TABLE_LINE& lower = atEnd ? c : s;
            if (!IsVerticalGapInked(img, (upper.X2 + lower.X1) / 2, std::min(upper.Y2, lower.Y1),
                                    std::max(upper.Y2, lower.Y1)))
                continue;
            m_LineRecs[i].Links[own] = static_cast<INT16>(ci);
            m_LineRecs[ci].Links[facing] = static_cast<INT16>(i);
            return;
        }
    };
    for (int i = 0; i < m_LineRecs.count; ++i) {
        // A segment already linked at its start is skipped whole; its lower end can still be
        // linked when the segment below searches upwards.
        if (m_LineRecs[i].Orient != kVertical || m_LineRecs[i].Links[kPrevLink] != -1)
            continue;
        linkEnd(i, false);
        linkEnd(i, true);
    }
}

void Quindle_Tables::BuildFinalLines() {
    CVector<int> xs, ys;
    CMat mat;
    const int n = m_LineRecs.count;
    for (int i = 0; i < n; ++i) {
        const TABLE_LINE& s = m_LineRecs[i];
        // Chains are walked from their head, the member without a predecessor, so a linked segment
        // further down does not start a line of its own.
        if (s.Kind == kCancelled || s.Links[kPrevLink] != -1 ||
            (s.Orient != kHorizontal && s.Orient != kVertical))
            continue;
        TABLE_LINE f = s;
        for (INT16& l : f.Links)
            l = -1;
        // The copy brought the segment's own steps along; they must go before the member indexes
        // are written into the same storage.
        std::memset(f.Shape, 0, sizeof(f.Shape));
        if (s.Kind == kBoxSide && s.Links[kNextLink] == -1) {
            f.Kind = f.Orient = kBoxSide;
            f.ShapeSteps = 1;
            members(f)[0] = static_cast<UINT16>(i);
        } else {
            // Taken before the walk, because s refers to the record whose Orient the loop
            // overwrites with kJoined.
            const bool horizontal = s.Orient == kHorizontal;
            xs.RemoveAll();
            ys.RemoveAll();
            int count = 0, last = i;
            for (int m = i; m >= 0 && m < n && count < kMaxMembers; m = m_LineRecs[m].Links[kNextLink]) {
                TABLE_LINE& mem = m_LineRecs[m];
                if (mem.Orient == kJoined && m != i)
                    break; // a link back into a chain already walked
                // From here on the segment no longer reads as horizontal or vertical, so passes
                // that select segments by Orient must have run before.
                mem.Orient = kJoined;
                members(f)[count++] = static_cast<UINT16>(m);
                last = m;
                // Shape holds steps from the previous point, so positions are summed up from the
                // start: start (100, 50) with steps (4, 0) and (4, 1) gives (104, 50) and (108,
                // 51).
                int x = mem.X1, y = mem.Y1;
                xs.Add(x);
                ys.Add(y);
                for (int k = 0; k < std::min<int>(mem.ShapeSteps, 128); ++k) {
                    x += mem.Shape[k][0];
                    y += mem.Shape[k][1];
                    xs.Add(x);
                    ys.Add(y);
                }
                xs.Add(mem.X2);
                ys.Add(mem.Y2);
            }
            float a = 0.0f, b = 0.0f;
            // A vertical line is fitted as x over y by swapping the arguments, since y over x
            // would have an unbounded slope.
            if (horizontal)
                mat.LinearRegressionInt(xs, ys, &a, &b, 0);
            else
                mat.LinearRegressionInt(ys, xs, &a, &b, 0);
            f.Slope = a;
            f.Intercept = b;
            f.Kind = f.Orient = horizontal ? kHorizontal : kVertical;
            f.SideFlags = s.SideFlags;
            f.X1 = s.X1;
            f.Y1 = s.Y1;
            f.X2 = m_LineRecs[last].X2;
            f.Y2 = m_LineRecs[last].Y2;
            f.ShapeSteps = static_cast<UINT16>(count);
        }
        bool duplicate = false;
        for (int k = 0; k < m_FinalLines.count && !duplicate; ++k) {
            const TABLE_LINE& o = m_FinalLines[k];
            duplicate = o.X1 == f.X1 && o.Y1 == f.Y1 && o.X2 == f.X2 && o.Y2 == f.Y2 &&
                        o.Orient == f.Orient && o.Kind == f.Kind;
        }
        if (!duplicate)
            m_FinalLines.Add(f);
    }
}

void Quindle_Tables::GetLinePolyline(int fi, CVector<int>& xs, CVector<int>& ys, bool monotone) const {
    xs.RemoveAll();
    ys.RemoveAll();
    if (fi < 0 || fi >= m_FinalLines.count)
        return;
    const TABLE_LINE& f = m_FinalLines[fi];
    const bool horizontal = f.Orient == kHorizontal ? true
                            : f.Orient == kVertical ? false
                                                    : isHorizontalLine(f);
    const int count = std::min<int>(f.ShapeSteps, kMaxMembers);
    bool haveLimit = false;
    int limit = 0;
    for (int k = 0; k < count; ++k) {
        const int mi = members(f)[k];
        if (mi >= m_LineRecs.count)
            continue;
        const TABLE_LINE& m = m_LineRecs[mi];
        auto take = [&](int x, int y) {
            // limit is the far end of the members taken so far and stays fixed within one member.
            // If the first ends at x = 500 and the next starts at 490, its points below 500 are
            // dropped, so overlapping members do not make the polyline turn back.
            if (monotone && haveLimit && (horizontal ? x : y) < limit)
                return;
            xs.Add(x);
            ys.Add(y);
        };
        int x = m.X1, y = m.Y1;
        take(x, y);
        const int steps = std::min<int>(m.ShapeSteps, 128);
        for (int s = 0; s < steps; ++s) {
            x += m.Shape[s][0];
            y += m.Shape[s][1];
            take(x, y);
        }
        int ex = m.X2, ey = m.Y2;
        // When the steps already reach the end point, adding it again would double it; the last
        // step is repeated instead, so steps ending at (300, 40) with a last step of (4, 0) add
        // (304, 40).
        if (steps > 0 && x == m.X2 && y == m.Y2) {
            ex = x + m.Shape[steps - 1][0];
            ey = y + m.Shape[steps - 1][1];
        }
        take(ex, ey);
        const int endValue = horizontal ? ex : ey;
        limit = haveLimit ? std::max(limit, endValue) : endValue;
        haveLimit = true;
    }
}

void Quindle_Tables::MergeCollinearFinals() {
    std::vector<int> cands;
    std::vector<float> sums;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        // After a join the line's end has moved and the candidate list is stale, so the search
        // starts again.
        bool again = true;
        while (again) {
            again = false;
            if (m_FinalLines[i].Orient != kHorizontal)
                break;
            FindCollinearFinals(i, cands, sums);
            for (const int j : cands) {
                TABLE_LINE& a = m_FinalLines[i];
                TABLE_LINE& b = m_FinalLines[j];
                if (b.Orient != kHorizontal)
                    continue;
                // o is the overlap, negative for a gap: 100..500 and 510..900 give -9, which is
                // close enough to join, while a second line starting at 521 gives -20 and is not.
                const int o = std::min(a.X2, b.X2) - std::max(a.X1, b.X1) + 1;
                const int lmin = std::min(a.X2 - a.X1 + 1, b.X2 - b.X1 + 1);
                if (!(o > -20 && o < 0.6f * lmin && a.ShapeSteps + b.ShapeSteps <= kMaxMembers))
                    continue;
                // The left line absorbs the right one, which keeps the member list in
                // left-to-right order. If that cancels line i, the loop ends, as again is still
                // false.
                if (b.X1 > a.X1) {
                    appendFinal(a, b);
                    again = true;
                    break;
                }
                if (b.X1 < a.X1) {
                    appendFinal(b, a);
                    break;
                }
            }
        }
    }
}

void Quindle_Tables::RefitFinalLines() {
    CVector<int> xs, ys;
    CMat mat;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        TABLE_LINE& f = m_FinalLines[i];
        if (f.Kind == kCancelled || (f.Orient != kHorizontal && f.Orient != kVertical))
            continue;
        // Joining changed the member lists but not the fits. The monotone polyline keeps
        // overlapping stretches from being counted twice; with no points the old fit stays.
        GetLinePolyline(i, xs, ys, true);
        if (xs.count == 0)
            continue;
        if (f.Orient == kHorizontal)
            mat.LinearRegressionInt(xs, ys, &f.Slope, &f.Intercept, 0);
        else
            mat.LinearRegressionInt(ys, xs, &f.Slope, &f.Intercept, 0);
    }
}
