// Bar groups of the whole-image detection: edge segments taken left to right join the group beside them
// whose rows they share (broken bars are continued downward first), groups of enough bars become
// candidates, candidates that are two pieces of one symbol merge (directly or across bridging segments),
// candidates inside others are emptied, and the foreign segments between a candidate's bars are counted
// as its clutter, the mark of a two-dimensional code.
#include "CBarCode1D.h"

#include "barcodes/EdgeSegmentIndex.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using quindle::barcodes::forEachInBuckets;

namespace {

// Reaching this number ends the grouping scan, and the segments not yet visited stay without a
// group.
constexpr int kMaxBarGroups = 1000;
// Longer segments are passed over as bars and neither join nor start a group.
constexpr int kMaxSegmentRows = 800;
constexpr int kMaxExtensions = 5;
constexpr int kExtensionReach = 10; // rows below the current end where a continuation may start
constexpr int kNearGroup = 60;      // pixels beside a group that any segment may join from
constexpr int kNearGroupEdge = 80;  // from this far only a segment of the group's outer kind
constexpr int kBarCountLists = 512;
constexpr int kListLength = 16;
constexpr int kMaxCandidates = 30;
constexpr int kMinCandidateBars = 8;
constexpr int kMaxBarPitch = 60;
constexpr int kMinMergeBars = 5;
constexpr float kHeightRatio = 0.7f;
constexpr float kPruneHeight = 0.8f;
constexpr int kPrunedBars = 40;

// Each of a and b more than three quarters of the other (integer quarters).
bool similar(int a, int b) {
    // With a = 100, b passes from 76 to 133. A zero height never passes.
    return a > 3 * b / 4 && b > 3 * a / 4;
}

bool rowsOverlap(int top0, int bottom0, int top1, int bottom1) {
    return top0 <= bottom1 && top1 <= bottom0;
}

} // namespace

// One pass over the segments, comparing each with all groups so far. A segment joins the group it
// suits best or starts its own. The bars of a group form a list linked by next, from firstEdge to
// lastEdge, which merging and the clutter count walk later.
int CBarCode1D::GroupDetectedEdges() {
    EDGE_LINE* seg = m_EdgeLines.data;
    BAR_GROUP* groups = m_BarGroups.data;
    int nGroups = 0;
    std::vector<int> extension, chosenExtension;

    const auto newGroup = [&](int id) {
        EDGE_LINE& s = seg[id];
        BAR_GROUP& g = groups[nGroups];
        g = BAR_GROUP();
        g.xMin = std::min(s.x0, s.x1);
        g.xMax = std::max(s.x0, s.x1);
        g.yTop = s.y0;
        g.yBottom = s.y1;
        g.slope = s.slope;
        g.leftEdge = g.rightEdge = id;
        g.barHeight = float(s.y1 - s.y0);
        // Counts edge segments, so a bar with both of its edges found counts twice.
        g.barCount = 1;
        g.firstEdge = g.lastEdge = id;
        g.clutter = 0;
        s.group = nGroups++;
        s.next = -1;
    };

    m_EdgeIndex.StartScan();
    for (int id = m_EdgeIndex.GetNext(); id >= 0 && nGroups < kMaxBarGroups; id = m_EdgeIndex.GetNext()) {
        EDGE_LINE& s = seg[id];
        const int h = s.y1 - s.y0 + 1;
        // A segment already in a group was taken as the continuation of an earlier one and must
        // not count as a bar of its own.
        if (s.group >= 0 || h > kMaxSegmentRows)
            continue;
        const bool rising = s.strength > 0;
        int chosen = -1;
        int best = INT_MAX;
        int chosenEnd = s.y1;
        chosenExtension.clear();
        for (int gi = 0; gi < nGroups; ++gi) {
            const BAR_GROUP& g = groups[gi];
            if (!rowsOverlap(s.y0, s.y1, g.yTop, g.yBottom))
                continue;
            const int barH = RoundFloatToInt(g.barHeight);
            int end = s.y1;
            extension.clear();
            // A segment whose height does not suit the group may be the upper piece of a broken
            // bar, so it is judged again at the length it has with its continuations.
            if (!similar(barH, h)) {
                // Continue s downward through up to five segments in its own or the next left column.
                int lastX = s.x0;
                forEachInBuckets(m_EdgeIndex, s.x0 - 1, s.x0, [&](int t) {
                    const EDGE_LINE& e = seg[t];
                    // The buckets cover more columns than asked for, hence the exact column test.
                    // A continuation may stay in its column or step one to the left, but not back.
                    if (t == id || (e.x0 != s.x0 - 1 && e.x0 != s.x0) || e.x0 > lastX)
                        return true;
                    // The next piece must start 1 to 10 rows below the current end and finish
                    // fewer than 5 rows below the group. With end = 200 it starts in rows 201 to
                    // 210.
                    if (e.y0 <= end || e.y0 > end + kExtensionReach || e.y1 >= g.yBottom + 5)
                        return true;
                    end = e.y1;
                    lastX = e.x0;
                    extension.push_back(t);
                    return static_cast<int>(extension.size()) < kMaxExtensions;
                });
                // For bars 100 high, a segment from row 100 to 139 is too short alone, but
                // continued by one from 145 to 195 it spans 95 and passes.
                if (extension.empty() || !rowsOverlap(s.y0, end, g.yTop, g.yBottom) ||
                    !similar(barH, end - s.y0))
                    continue;
            }
            const int overlap = std::min(end, g.yBottom) - std::max(s.y0, g.yTop);
            const bool inside = s.y0 >= g.yTop && end <= g.yBottom;
            // The shared rows must exceed three quarters of the bar height, at least 76 rows for
            // bars 100 high, unless the segment lies wholly within the group's rows.
            if (overlap <= 3 * barH / 4 && !inside)
                continue;
            bool take = false;
            if (s.x0 < g.xMin || s.x0 > g.xMax) {
                const bool left = s.x0 < g.xMin;
                const int d = left ? g.xMin - s.x0 : s.x0 - g.xMax;
                // From 60 to 79 pixels only the outer edge of a bar: a falling edge left of the group,
                // a rising one right of it.
                take = d < best && (d < kNearGroup || (d < kNearGroupEdge && (left ? !rising : rising)));
                if (take)
                    best = d;
            } else {
                take = true;
            }
            if (take) {
                // The end and the continuations were found against this group's own height and
                // bottom, so they are kept together with the choice.
                chosen = gi;
                chosenEnd = end;
                chosenExtension = extension;
            }
        }

        bool joined = false;
        if (chosen >= 0) {
            BAR_GROUP& g = groups[chosen];
            const int barH = RoundFloatToInt(g.barHeight);
            const int outside = s.x0 < g.xMin ? g.xMin - s.x0 : (s.x0 > g.xMax ? s.x0 - g.xMax : 0);
            // This second limit bites only for low bars, as the choice above already keeps the
            // distance under 80. With bars 10 high the limit is 40, so a segment 50 pixels away
            // starts its own group.
            if (outside < 4 * barH || outside == 0) {
                g.xMin = std::min(g.xMin, s.x0);
                g.xMax = std::max(g.xMax, s.x0);
                g.yTop = std::min(g.yTop, s.y0);
                g.yBottom = std::max(g.yBottom, chosenEnd);
                const int n = g.barCount;
                // A running mean that takes a broken bar at its continued length: three bars
                // averaging 100 and a new one of 80 give 95.
                g.barHeight = (g.barHeight * float(n) + float(chosenEnd - s.y0)) / float(n + 1);
                g.barCount = n + 1;
                s.group = chosen;
                s.next = -1;
                if (g.lastEdge >= 0)
                    seg[g.lastEdge].next = id;
                else
                    g.firstEdge = id;
                g.lastEdge = id;
                // Continuations are marked as taken but neither linked nor counted, so a broken
                // bar remains one bar.
                for (int t : chosenExtension)
                    seg[t].group = chosen;
                joined = true;
            }
        }
        // Also reached when the chosen group was too far away for its bar height. The new group
        // starts from the segment alone, without continuations.
        if (!joined)
            newGroup(id);
    }
    return nGroups;
}

// Sorts the groups by bar count through one short list per count, then reads the lists from the
// highest count down, so the richest groups fill the candidate table first.
void CBarCode1D::ListDetectionCandidates() {
    for (int i = 0; i < kBarCountLists; ++i)
        m_DetectCounts.data[i] = 0;
    for (int gi = 0; gi < m_iBarGroups; ++gi) {
        const int bars = m_BarGroups.data[gi].barCount;
        if (bars <= 6)
            continue;
        // Groups of 511 bars or more share the last list. A list holds 16 groups, and later ones
        // with the same count are not considered.
        const int list = std::min(bars, kBarCountLists - 1);
        INT32& n = m_DetectCounts.data[list];
        if (n < kListLength)
            m_DetectLists.data[list * kListLength + n++] = gi;
    }
    m_iCandidates = 0;
    for (int list = kBarCountLists - 1; list >= 7 && m_iCandidates < kMaxCandidates; --list)
        for (int k = 0; k < m_DetectCounts.data[list] && m_iCandidates < kMaxCandidates; ++k) {
            const int gi = m_DetectLists.data[list * kListLength + k];
            const BAR_GROUP& g = m_BarGroups.data[gi];
            // The mean pitch is a whole-number division: 20 bars over 1199 pixels give 59 and
            // pass, over 1200 they give 60 and are refused. The box width is used, so a few stray
            // bars far apart fail here.
            if (g.barCount >= kMinCandidateBars && (g.xMax - g.xMin) / g.barCount < kMaxBarPitch)
                m_Candidates.data[m_iCandidates++] = gi;
        }
}

// Lets each candidate absorb any other live group that fits, not just other candidates, so that
// small fragments of a symbol are gathered too.
void CBarCode1D::MergeCandidates() {
    EDGE_LINE* seg = m_EdgeLines.data;
    BAR_GROUP* groups = m_BarGroups.data;

    const auto merge = [&](int gi, int hi) {
        BAR_GROUP& g = groups[gi];
        BAR_GROUP& o = groups[hi];
        g.xMin = std::min(g.xMin, o.xMin);
        g.xMax = std::max(g.xMax, o.xMax);
        g.yTop = std::min(g.yTop, o.yTop);
        g.yBottom = std::max(g.yBottom, o.yBottom);
        const int n = g.barCount + o.barCount;
        // The mean height is weighted by bar count and must be computed before barCount is
        // overwritten: 30 bars of 100 and 10 of 80 give 95.
        g.barHeight = (g.barHeight * float(g.barCount) + o.barHeight * float(o.barCount)) / float(n);
        g.barCount = n;
        // The list cannot hold more entries than there are segments, so this bound ends the walk
        // even if the links form a loop.
        int guard = m_iEdgeLines;
        for (int e = o.firstEdge; e >= 0 && guard-- > 0; e = seg[e].next)
            seg[e].group = gi;
        if (o.firstEdge >= 0) {
            if (g.lastEdge >= 0)
                seg[g.lastEdge].next = o.firstEdge;
            else
                g.firstEdge = o.firstEdge;
            g.lastEdge = o.lastEdge;
        }
        // The absorbed group keeps its place in the array so that indices stay valid. A bar count
        // of zero is the sign by which later steps pass over it.
        o.barCount = 0;
        o.firstEdge = o.lastEdge = -1;
    };

    // Whether segments between the boxes, each continued by another segment below its lower end, bring
    // the gap D under limit.
    const auto bridged = [&](int gi, int hi, int gap, int limit) {
        // Called only when the gap is at least the limit, which is positive, so the boxes lie
        // apart and lo is left of hiX.
        const BAR_GROUP& g = groups[gi];
        const BAR_GROUP& o = groups[hi];
        const bool gLeft = g.xMin <= o.xMin;
        int lo = gLeft ? g.xMax : o.xMax;
        int hiX = gLeft ? o.xMin : g.xMin;
        const int top = std::min(g.yTop, o.yTop);
        const int span = std::max(g.yBottom, o.yBottom) - top;
        bool done = false;
        forEachInBuckets(m_EdgeIndex, lo, hiX, [&](int id) {
            const EDGE_LINE& s = seg[id];
            if (s.x0 < lo || s.x0 > hiX)
                return true;
            if (s.y0 < top || s.y1 > g.yBottom || s.group == gi || s.group == hi)
                return true;
            const int dist = std::min(s.x0 - lo, hiX - s.x0);
            if (dist >= limit)
                return true;
            bool continued = false;
            // The continuation must start at least two rows below the segment, within one column
            // of its lower end. Its bottom, measured from the top of g, must agree with the joint
            // height: for a span of 100 the reach must be above 70 and below about 143.
            forEachInBuckets(m_EdgeIndex, s.x1 - 1, s.x1 + 1, [&](int t) {
                const EDGE_LINE& c = seg[t];
                if (t == id || c.group == gi || c.group == hi || std::abs(c.x0 - s.x1) >= 2 ||
                    c.y0 < s.y1 + 2)
                    return true;
                const float reach = float(c.y1 - g.yTop);
                continued = reach > kHeightRatio * float(span) && float(span) > kHeightRatio * reach;
                return !continued;
            });
            if (!continued)
                return true;
            // An accepted segment moves the nearer side of the gap up to itself. With sides at 100
            // and 400 and a limit of 200, a segment at 220 takes 120 off the gap of 300, and the
            // remaining 180 counts as bridged.
            gap -= dist;
            if (s.x0 - lo <= hiX - s.x0)
                lo = s.x0;
            else
                hiX = s.x0;
            done = gap < limit;
            return !done;
        });
        return done;
    };

    for (int ci = 0; ci < m_iCandidates; ++ci) {
        const int gi = m_Candidates.data[ci];
        bool again = true;
        // A merge widens the box and changes the mean height, so groups refused before may now fit
        // and the scan starts again. It ends because every merge empties one group.
        while (again) {
            again = false;
            const BAR_GROUP& g = groups[gi];
            if (g.barCount < kMinMergeBars)
                break;
            for (int hi = 0; hi < m_iBarGroups; ++hi) {
                const BAR_GROUP& o = groups[hi];
                if (hi == gi || o.barCount <= 0 || !rowsOverlap(g.yTop, g.yBottom, o.yTop, o.yBottom))
                    continue;
                const int top = std::max(g.yTop, o.yTop), bottom = std::min(g.yBottom, o.yBottom);
                const int cg = (g.yTop + g.yBottom) / 2, co = (o.yTop + o.yBottom) / 2;
                // The centre of each group must lie in the rows both share. Rows 0 to 100 and 20
                // to 120 pass with centres 50 and 70; rows 0 to 100 and 60 to 160 fail, as 50 and
                // 110 lie outside 60 to 100.
                if (cg < top || cg > bottom || co < top || co > bottom)
                    continue;
                if (!(g.barHeight > kHeightRatio * o.barHeight && o.barHeight > kHeightRatio * g.barHeight))
                    continue;
                int gap = 0;
                if (o.xMin > g.xMax)
                    gap = o.xMin - g.xMax;
                else if (g.xMin > o.xMax)
                    gap = g.xMin - o.xMax;
                // The permitted gap grows with the symbol: rows 100 to 200 and 110 to 205 together
                // span 105, so gaps under 210 merge directly. Boxes that overlap in x have a gap
                // of 0.
                const int limit = 2 * (std::max(g.yBottom, o.yBottom) - std::min(g.yTop, o.yTop));
                if (gap < limit || bridged(gi, hi, gap, limit)) {
                    merge(gi, hi);
                    again = true;
                    break;
                }
            }
        }
    }
}

void CBarCode1D::PruneCandidates() {
    BAR_GROUP* groups = m_BarGroups.data;
    INT32* cand = m_Candidates.data;
    for (int i = 0; i < m_iCandidates; ++i) {
        const int gi = cand[i];
        BAR_GROUP& g = groups[gi];
        // A candidate covering more than 80 percent of the work image's height empties no others,
        // since nearly everything beside its bars would fall within it.
        if (g.barCount <= 0 || float(g.yBottom - g.yTop) > kPruneHeight * float(m_iHeight))
            continue;
        for (int j = 0; j < m_iCandidates; ++j) {
            BAR_GROUP& o = groups[cand[j]];
            if (j == i || o.barCount <= 0)
                continue;
            const bool xInside = o.xMin >= g.xMin && o.xMax <= g.xMax;
            const bool yInside = o.yTop >= g.yTop && o.yBottom <= g.yBottom;
            // A candidate of 40 bars or more is emptied only if its rows lie inside as well; a
            // smaller one goes as soon as it shares a row.
            if (xInside && rowsOverlap(g.yTop, g.yBottom, o.yTop, o.yBottom) &&
                (o.barCount < kPrunedBars || yInside)) {
                o.barCount = 0;
                o.firstEdge = o.lastEdge = -1;
            }
        }
        // Merging may have given this candidate more bars than those before it. It is compared
        // with the nearest earlier one still alive, as emptied entries keep their slots.
        int previous = i - 1;
        while (previous >= 0 && groups[cand[previous]].barCount <= 0)
            --previous;
        if (previous < 0 || g.barCount <= groups[cand[previous]].barCount)
            continue;
        int pos = i;
        // Only slots up to i shift, so the outer loop carries on with the next unvisited
        // candidate.
        while (pos > 0 && groups[cand[pos - 1]].barCount < g.barCount) {
            cand[pos] = cand[pos - 1];
            --pos;
        }
        cand[pos] = gi;
    }
}

void CBarCode1D::CountClutter() {
    const EDGE_LINE* seg = m_EdgeLines.data;
    const int minBars = m_bCompact ? 11 : 21;
    std::vector<int> edges;
    for (int ci = 0; ci < m_iCandidates; ++ci) {
        BAR_GROUP& g = m_BarGroups.data[m_Candidates.data[ci]];
        // Smaller candidates keep the clutter of 0 set at grouping; ListDetectedRects refuses them
        // by bar count anyway.
        if (g.barCount < minBars)
            continue;
        edges.clear();
        int guard = m_iEdgeLines;
        for (int e = g.firstEdge; e >= 0 && guard-- > 0; e = seg[e].next)
            edges.push_back(e);
        // Merging joins lists end to end, so the links are not in x order, and the gaps below are
        // taken between neighbours in x.
        std::stable_sort(edges.begin(), edges.end(), [&](int a, int b) { return seg[a].x0 < seg[b].x0; });
        int clutter = 0;
        for (size_t k = 0; k + 1 < edges.size(); ++k) {
            const EDGE_LINE& a = seg[edges[k]];
            const EDGE_LINE& b = seg[edges[k + 1]];
            if (b.x0 <= a.x0)
                continue;
            const int top = std::min(a.y0, b.y0), bottom = std::max(a.y1, b.y1);
            forEachInBuckets(m_EdgeIndex, a.x0, b.x0 - 1, [&](int t) {
                const EDGE_LINE& s = seg[t];
                // The half-open column range puts a segment in one gap only. The left bar of each
                // pair is itself counted.
                if (s.x0 >= a.x0 && s.x0 < b.x0 && s.y0 >= top && s.y1 <= bottom)
                    ++clutter;
                return true;
            });
        }
        // Because the bars count themselves, totals below twice the bar count are taken as none:
        // with 30 bars a total of 59 gives 0 and a total of 60 stays 60.
        g.clutter = 2 * g.barCount > clutter ? 0.0f : float(clutter);
    }
}

// An insertion sort by descending bar count that keeps the order of equal candidates. Emptied ones
// sink to the end, which lets ListDetectedRects stop early.
void CBarCode1D::SortCandidates() {
    INT32* cand = m_Candidates.data;
    for (int i = 1; i < m_iCandidates; ++i) {
        const int gi = cand[i];
        const int bars = m_BarGroups.data[gi].barCount;
        int pos = i;
        while (pos > 0 && m_BarGroups.data[cand[pos - 1]].barCount < bars) {
            cand[pos] = cand[pos - 1];
            --pos;
        }
        cand[pos] = gi;
    }
}
