// Neighbour search by position: the bucket grid against a plain scan of its points, and the searches of
// the index-order chain locator, the three same-line joiners and the inner-chain filter, each against
// the all-pairs loop it replaced (kept here as a slow reference), on real pages and cards and on drawn
// spots and chains with odd values.
#include "contours/PositionBuckets.h"

#include "CContours.h"
#include "contours/ChainLocFixtures.h"
#include "contours/ChainLocation.h"
#include "contours/ChainScans.h"
#include "contours/ChainStages.h"

#include "support/ComposedPage.h"

#include "CImage.h"
#include "CString.h"
#include "QuindleColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using quindle::contours::PositionBuckets;

namespace {

// ---- The loops the searches replaced, as they were ------------------------------------------------------

namespace reference {

// Start value of the gap search. It also fails the later test against the spot height, so an empty
// search cannot produce a link.
constexpr float kNoSpotGap = 9999999.0f;
constexpr DWORD kLineBits = SF_HLINE | SF_VLINE | SF_BOX;

// A spot can be linked to if it is still free or heads a chain already built. In the second case
// the current run is put in front of that chain.
bool isLinkable(const SPOT_INFO& q) {
    return q.Kind == kSpotCandidate || (q.Kind == kSpotInChain && q.PrevInChain == -1);
}

// Works in three passes: promote traced spots to candidates, link each candidate to its nearest
// right neighbour until none fits, then write one chain record per head. Each link scans the whole
// buffer, so the time grows with the square of the spot count.
void indexOrderLocator(CContours& c, int bufN, int mode) {
    SPOT_INFO* const spots = c.pSpots[bufN];
    const int nSp = quindle::contours::bufferSpots(c, bufN);
    const int maxH = c.imgHeight / 4, maxW = c.imgWidth / 4;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotTraced)
            continue;
        if ((s.Flags & SF_CLOSED) && (s.Flags & SF_INNER))
            s.Flags |= SF_INVERS;
        const int h = s.Bottom - s.Top, w = s.Right - s.Left;
        // Box sides are differences of inclusive corners. In an 800 x 400 image a candidate is 8
        // to 100 high and at most 200 wide. The area test also drops inner contours, whose area is
        // negative.
        if (!(s.Flags & kLineBits) && s.Area >= 0 && h >= 8 && h <= maxH && w <= maxW)
            s.Kind = kSpotCandidate;
    }
    c.firstChain[bufN] = 0;
    c.MarkPartialRects_NearRects(bufN);

    // nextOpen[j] is the first index from j on without SF_INTERNAL, or -1. The extra slot at nSp
    // lets the lookup at a + 1 run past the last spot. With only spot 1 of three internal, the
    // table reads 0, 2, 2, -1.
    std::vector<int> nextOpen;
    if (mode == 1) {
        nextOpen.assign(static_cast<size_t>(nSp) + 1, -1);
        for (int j = nSp - 1; j >= 0; --j)
            nextOpen[j] = (spots[j].Flags & SF_INTERNAL) ? nextOpen[j + 1] : j;
    }
    for (int head = 0; head < nSp; ++head) {
        if (spots[head].Kind != kSpotCandidate)
            continue;
        // The head is marked before its search starts, so no later head can begin a second chain
        // from it.
        spots[head].Kind = kSpotInChain;
        int cur = head;
        for (;;) {
            SPOT_INFO& C = spots[cur];
            const int h = C.Bottom - C.Top;
            float best = kNoSpotGap;
            int next = -1;
            for (int q = 0; q < nSp; ++q) {
                const SPOT_INFO& Q = spots[q];
                // This stop depends on index order: the first spot starting below the current one
                // ends the scan, even if a later index would fit. A faster search has to honour
                // the same cut-off to give equal links.
                if (mode == 0 && Q.Top > C.Bottom)
                    break;
                if (mode == 1) {
                    const int a = nextOpen[q];
                    const int b = a >= 0 ? nextOpen[a + 1] : -1;
                    // In mode 1 the scan ends once the next two spots that are not internal both
                    // lie wholly above the current one. This too depends on the index order, not
                    // on position alone.
                    if (b >= 0 && spots[a].Bottom < C.Top && spots[b].Bottom < C.Top)
                        break;
                }
                // The head has no predecessor and would count as linkable, so it is left out by
                // index; otherwise a run could link back to its own start and form a ring.
                if (q == cur || q == head || !isLinkable(Q) || Q.Top > C.Bottom || Q.Bottom < C.Top)
                    continue;
                if (Q.Left < C.Left || Q.CenterX < C.CenterX)
                    continue;
                // The centres may rise or fall by at most two thirds of their horizontal distance:
                // 30 pixels across allow just under 20 up or down.
                if (std::fabs(Q.CenterY - C.CenterY) > (Q.CenterX - C.CenterX) * 0.666f)
                    continue;
                const int hc = Q.Bottom - Q.Top;
                const int overlap = std::min(Q.Bottom, C.Bottom) - std::max(Q.Top, C.Top);
                // For a height of 20 the neighbour must be 13 to 30 high and share at least 13
                // rows with the current spot.
                if (hc < 0.65f * h || overlap < 0.65f * h || hc > 1.54f * h)
                    continue;
                // The range is relative to the current spot, so a gradient of 0 accepts only a
                // neighbour whose gradient is 0 as well.
                if (Q.GradAv < 0.5f * C.GradAv || Q.GradAv > 1.5f * C.GradAv)
                    continue;
                const int gap = Q.Left - C.Right;
                // A negative gap is an overlap, and it may not exceed the part of the neighbour
                // that sticks out on the right. With C ending at 100, a box from 90 to 105
                // overlaps by 10, sticks out by 5 and is refused.
                if (gap < 0 && -gap > Q.Right - C.Right)
                    continue;
                // The strict comparison gives equal gaps to the lower index. A search that visits
                // spots in another order has to settle ties the same way.
                if (gap < best) {
                    best = static_cast<float>(gap);
                    next = q;
                }
            }
            // The gap must stay below the current spot's height, so a 20-high spot reaches at most
            // 19 pixels to the right.
            if (next < 0 || !(best < h))
                break;
            SPOT_INFO& N = spots[next];
            C.NextInChain = static_cast<INT16>(next);
            N.PrevInChain = static_cast<INT16>(cur);
            // The neighbour already headed a chain whose links are complete, so the run ends here
            // instead of walking through it again.
            if (N.Kind == kSpotInChain)
                break;
            N.Kind = kSpotInChain;
            cur = next;
        }
    }

    // Sum and weight start from zero before the chains are measured, because the average is formed
    // from them at the end. A weight of 0 skips the division.
    c.AvSlope[bufN] = 0;
    c.SlopeWeight[bufN] = 0;
    const int cap = c.maxChainIdx[bufN];
    int n = 0;
    // Records are numbered by the index of their head, not by the order of linking. Once the cap
    // is reached, further chains keep their spot links but get no record.
    for (int i = 0; i < nSp && n < cap; ++i) {
        if (spots[i].Kind != kSpotInChain || spots[i].PrevInChain != -1)
            continue;
        CHAIN_INFO& rec = c.pChains[bufN][n];
        rec.FirstSpot = static_cast<INT16>(i);
        rec.ColorClass = -1;
        rec.ChainFlags = 0;
        c.Calc_Chain_Parameters(bufN, i, n, true, 0.0f);
        // Set after the measuring call, so this value stands. All located chains thus start with
        // equal gradients and agree in gradsAgree().
        rec.GradAv = 1.0f;
        ++n;
    }
    c.nChains[bufN] = n;
    if (c.SlopeWeight[bufN] > 0)
        c.AvSlope[bufN] /= c.SlopeWeight[bufN];
}

// Selects the pair test and the constants. kPassport has a test of its own; kMain and kRelative
// share one, with extra limits on size and overlap for kRelative.
enum class Joiner { kMain, kPassport, kRelative };

float lineHeight(const CHAIN_INFO& c) {
    return c.BotYAtCenter - c.TopYAtCenter;
}
// Follows the chain's slope from its centre: a top of 100 at centre 200 with slope 0.02 gives 102
// at x = 300.
float topAt(const CHAIN_INFO& c, float x) {
    return c.TopYAtCenter + (x - c.CenterX) * c.Slope;
}
// Length shared by two intervals; a negative result is the distance between them.
float overlap(float a0, float a1, float b0, float b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}
// Not symmetric: 100 accepts 60 (range 50 to 150), but 60 refuses 100 (range 30 to 90). The order
// of the arguments therefore matters, with the left chain first.
bool gradsAgree(float gI, float gJ) {
    return 0.5f * gI <= gJ && gJ <= 1.5f * gI;
}

// Tests in turn similar height, for kRelative also size and overlap, then how well one chain's
// line, extended, covers the ends of the other, and last the gradients. The result depends on
// which chain is i.
bool sameLineCandidate(Joiner kind, const CHAIN_INFO& i, const CHAIN_INFO& j, int scale, float minOverlap) {
    const float hI = lineHeight(i), hJ = lineHeight(j);
    int tol = scale == 2 ? 10 : 5;
    // The tolerance grows with the line: a height of 36 gives 9 instead of 5 at scale 1, while low
    // lines keep the fixed minimum.
    if (kind == Joiner::kRelative)
        tol = static_cast<int>(std::max(0.25f * hI, static_cast<float>(tol)));
    const int adj = scale == 2 ? 20 : 10;
    // Either height measure is enough. If a line height is not a number, its comparison fails and
    // the average heights decide alone.
    if (!(std::abs(j.AvHeight - i.AvHeight) <= tol || std::fabs(hJ - hI) <= static_cast<float>(tol)))
        return false;
    const int gap = j.Left - i.Right;
    if (kind == Joiner::kRelative) {
        // Twelve times the product of two 16-bit sizes can exceed 32 bits, hence the wider type.
        const long long areaI = static_cast<long long>(i.AvWidth) * i.AvHeight;
        const long long areaJ = static_cast<long long>(j.AvWidth) * j.AvHeight;
        if (areaJ > 12 * areaI || areaI > 12 * areaJ)
            return false;
        // The right side is three quarters of j's width, rounded up: for a width of 10 it is 33 >>
        // 2 = 8, so an overlap of 8 pixels already refuses the pair.
        if (gap < 0 && -gap >= ((3 * (j.Right - j.Left) + 3) >> 2))
            return false;
    }
    const float jl = j.Left, jr = j.Right;
    // LTRB holds the top and bottom of the chain at its left end in 0 and 1, and at its right end
    // in 2 and 3. The line of i, extended to both edges of j, is laid over these two intervals.
    const float oLeft = overlap(topAt(i, jl), topAt(i, jl) + hI, j.LTRB[0], j.LTRB[1]);
    const float oRight = overlap(topAt(i, jr), topAt(i, jr) + hI, j.LTRB[2], j.LTRB[3]);
    float fa = 0, fb = 0;
    if (oLeft > 0 && oRight > 0) {
        fa = oLeft / hI;
        fb = oRight / hI;
    } else {
        // Neighbours that almost touch may pass although the extended line misses j, as long as
        // the facing ends share some height. The fractions stay 0, so any positive minOverlap
        // sends the pair on to the reverse test, while a minOverlap of 0 skips it.
        const bool adjacent =
            -5 <= gap && gap <= adj && overlap(i.LTRB[2], i.LTRB[3], j.LTRB[0], j.LTRB[1]) > 0;
        if (!adjacent)
            return false;
    }
    // Second chance with the roles swapped. The new fractions, now relative to j's height, replace
    // both old ones, so a good value from the first test is not carried over.
    if (fa < minOverlap || fb < minOverlap) {
        const float rLeft = overlap(topAt(j, jl), topAt(j, jl) + hJ, i.LTRB[0], i.LTRB[1]);
        const float rRight = overlap(topAt(j, jr), topAt(j, jr) + hJ, i.LTRB[2], i.LTRB[3]);
        if (!(rLeft > 0 && rRight > 0))
            return false;
        fa = rLeft / hJ;
        fb = rRight / hJ;
    }
    return fa >= minOverlap && fb >= minOverlap && gradsAgree(i.GradAv, j.GradAv);
}

// Compares the two lines in both directions and needs both overlaps to reach minOverlap of the
// larger average height. Unlike the test above, it has no limit on the height difference itself.
bool passportCandidate(CContours& store, int bufN, CHAIN_INFO& i, CHAIN_INFO& j, float minOverlap) {
    if (!(i.LTRB[2] < j.LTRB[1] && j.LTRB[0] < i.LTRB[3]))
        return false;
    const float maxAvH = static_cast<float>(std::max(i.AvHeight, j.AvHeight));
    // Keeps the divisions below away from a zero or negative height.
    if (maxAvH <= 0)
        return false;
    const float hI = lineHeight(i), hJ = lineHeight(j);
    float aTop = i.TopYAtCenter, aBot = i.TopYAtCenter + hI, x = i.CenterX;
    const bool shortJ = j.nChars < 4;
    const bool raisedJ = (j.nChars == 4 || j.nChars == 5) && j.Top < topAt(j, x);
    // For a short or raised j the comparison moves from the centre of i to its right end, and i's
    // interval shrinks on both sides by half the rise of its line. A width of 200 with slope 0.02
    // takes off 2 pixels above and below.
    if (shortJ || raisedJ) {
        const float half = std::fabs(0.5f * (i.Right - i.Left) * i.Slope);
        aTop += half;
        aBot -= half;
        x = i.Right;
    }
    const float first = overlap(aTop, aBot, topAt(j, x), topAt(j, x) + hJ) / maxAvH;
    float bTop = j.TopYAtCenter, bBot = j.TopYAtCenter + hJ;
    x = j.CenterX;
    // For a short i the comparison moves to j's left edge, and j's interval grows by half the rise
    // of its line.
    if (i.nChars < 4) {
        const float half = std::fabs(0.5f * (j.Right - j.Left) * j.Slope);
        bTop -= half;
        bBot += half;
        x = j.Left;
    }
    const float second = overlap(bTop, bBot, topAt(i, x), topAt(i, x) + hI) / maxAvH;
    if (first < minOverlap || second < minOverlap)
        return false;
    // Chains of more than ten characters take a partial gradient from the store, requested with -4
    // for the left chain and 4 for the right one; shorter chains use their stored average.
    const float gI = i.nChars > 10 ? store.CalcChainPartialGrad(&i, bufN, -4) : i.GradAv;
    const float gJ = j.nChars > 10 ? store.CalcChainPartialGrad(&j, bufN, 4) : j.GradAv;
    return gradsAgree(gI, gJ);
}

// Runs in two passes: first each valid chain picks at most one partner to its right, then the
// linked runs are merged. Returns true only if at least one pair was really merged, so links alone
// do not count.
bool joinSameLine(CContours& store, int bufN, Joiner kind, int scale, float gapFactor, float minOverlap) {
    const quindle::contours::ChainRange range = quindle::contours::chainRange(store, bufN);
    if (range.empty())
        return false;
    CHAIN_INFO* const chains = range.chains;
    const int delimMargin = kind == Joiner::kRelative ? 14 : 4;
    const float delimGapFactor = kind == Joiner::kRelative ? 3.0f : 5.0f;
    for (int a = range.lo; a < range.hi; ++a) {
        CHAIN_INFO& i = chains[a];
        if (i.Stat != kChainValid)
            continue;
        i.LinkedChain = -1;
        // Chain edges are 16-bit values, so no gap can reach the start value.
        int best = -1, bestGap = 100000;
        float maxH = 0;
        for (int b = range.lo; b < range.hi; ++b) {
            CHAIN_INFO& j = chains[b];
            // The partner has to begin at or right of i's centre, not its right edge, so
            // overlapping pieces stay in play. A centre at infinity finds no partner at all.
            if (b == a || j.Stat != kChainValid || static_cast<float>(j.Left) - i.CenterX < 0)
                continue;
            const bool ok = kind == Joiner::kPassport ? passportCandidate(store, bufN, i, j, minOverlap)
                                                      : sameLineCandidate(kind, i, j, scale, minOverlap);
            const int gap = j.Left - i.Right;
            // Equal gaps keep the lower index, because a later chain must be strictly nearer.
            if (!ok || gap >= bestGap)
                continue;
            best = b;
            bestGap = gap;
            maxH = kind == Joiner::kPassport ? static_cast<float>(std::max(i.AvHeight, j.AvHeight))
                                             : std::max(lineHeight(i), lineHeight(j));
        }
        if (best < 0)
            continue;
        const CHAIN_INFO& j = chains[best];
        bool delim = false;
        // The search area is the gap, widened by the margin on both sides and by 4 pixels above
        // and below the two boxes.
        if (store.delimiters[bufN].GetSize() > 0)
            delim = store.LocateDelimiter(bufN, i.Right - delimMargin, std::min(i.Top, j.Top) - 4,
                                          j.Left + delimMargin, std::max(i.Bottom, j.Bottom) + 4);
        const float gap = static_cast<float>(bestGap);
        // With a height of 20 and a factor of 0.8 the gap must stay below 16; a delimiter in
        // between raises this to 100, or 60 for kRelative. A negative factor admits only overlaps:
        // -1.5 asks for more than 30 pixels. The negated form also refuses a height that is not a
        // number.
        if (!(gap < maxH * gapFactor || (delim && gap < delimGapFactor * maxH)))
            continue;
        const bool crossed = kind == Joiner::kRelative
                                 ? store.CheckVlinesCrossing_Enhanced(i.Right, i.LTRB[2], i.LTRB[3], j.Left,
                                                                      j.LTRB[0], j.LTRB[1])
                                 : store.CheckVlinesCrossing(bufN, i.Right, i.LTRB[2], i.LTRB[3], j.Left,
                                                             j.LTRB[0], j.LTRB[1]);
        // Tested on the nearest partner alone. If a rule or a frame refuses it, i stays unlinked
        // and the next nearest is not tried.
        if (crossed || store.GetFrameChainOccluding(i.Left, i.Top, i.Right, i.Bottom) != -1 ||
            store.GetFrameChainOccluding(j.Left, j.Top, j.Right, j.Bottom) != -1)
            continue;
        // Only the link is noted here. Boxes and spot lists stay as they are until each chain has
        // chosen, so the choices do not depend on earlier merges.
        i.LinkedChain = static_cast<INT16>(best);
    }

    SPOT_INFO* const spots = range.spots;
    const int nSp = quindle::contours::bufferSpots(store, bufN);
    auto validSpot = [&](int s) { return s >= 0 && s < nSp; };
    bool merged = false;
    int run[100];
    for (int k = range.lo; k < range.hi; ++k) {
        if (chains[k].Stat == kChainMerged)
            continue;
        int n = 0;
        run[n++] = k;
        // Follows the links from k. The run ends at 100 chains, at a link out of range, at a chain
        // already merged, or at one it already holds, which stops a ring of links from looping
        // forever.
        for (int c = chains[k].LinkedChain; c != -1 && n < 100; c = chains[c].LinkedChain) {
            if (c < range.lo || c >= range.hi || chains[c].Stat == kChainMerged ||
                std::find(run, run + n, c) != run + n)
                break;
            run[n++] = c;
        }
        // Merges from the tail forward. In a run A, B, C, first C goes into B, then B with its
        // extended spot list goes into A, so A ends with the spots of all three.
        for (int t = n - 1; t >= 1; --t) {
            CHAIN_INFO& p = chains[run[t - 1]];
            CHAIN_INFO& c = chains[run[t]];
            // Chains without spots carry -1 here. They can be linked but not merged, and the rest
            // of the run is given up.
            if (!validSpot(c.FirstSpot) || !validSpot(p.LastSpot))
                break;
            spots[p.LastSpot].NextInChain = c.FirstSpot;
            spots[c.FirstSpot].PrevInChain = p.LastSpot;
            c.Stat = kChainMerged;
            p.Right = c.Right;
            if (kind == Joiner::kRelative)
                store.Calc_Chain_Parameters_New(bufN, p.FirstSpot, run[t - 1], 4, 0.0f, 0);
            else
                store.Calc_Chain_Parameters(bufN, p.FirstSpot, run[t - 1], false, 0.0f);
            merged = true;
        }
    }
    return merged;
}

// Unlike topAt(), these lines are stored as slope and intercept and do not refer to the centre.
float bottomAt(const CHAIN_INFO& c, float x) {
    return c.BotSlope * x + c.BotIntercept;
}
float filterTopAt(const CHAIN_INFO& c, float x) {
    return c.TopSlope * x + c.TopIntercept;
}

struct Cover {
    bool covered;
    float rInner;
};

// Q counts as covered at x if the shared height exceeds half of P's average height or 55% of Q's
// own. A Q of 10 rows wholly inside a P of 30 fails the first test (0.33) but passes the second
// (1.0). A Q less than one pixel high gets rInner 0.
Cover coverAt(const CHAIN_INFO& P, const CHAIN_INFO& Q, float x) {
    const float ov =
        std::min(bottomAt(P, x), bottomAt(Q, x)) - std::max(filterTopAt(P, x), filterTopAt(Q, x));
    const float hQ = bottomAt(Q, x) - filterTopAt(Q, x);
    const float rInner = hQ >= 1.0f ? ov / hQ : 0.0f;
    const float avH = static_cast<float>(P.AvHeight);
    const bool outer = avH != 0 ? ov / avH > 0.5f : ov > 0;
    return {outer || rInner > 0.55f, rInner};
}

// For each valid chain A, gathers the chains lying within it and marks them, or A itself, as
// inside. The marks take effect at once: a chain marked here is skipped as A and as B in later
// rounds, so the order of the outer loop is part of the result.
void cancelInternalChainsEnhanced(CContours& store, int bufN) {
    const quindle::contours::ChainRange range = quindle::contours::chainRange(store, bufN);
    CHAIN_INFO* const chains = range.chains;
    SPOT_INFO* const spots = range.spots;
    const int nSp = quindle::contours::bufferSpots(store, bufN);
    struct Candidate {
        int chain;
        float rLeft, rRight;
    };
    Candidate cands[200];
    int outerList[255], innerList[255];
    for (int a = range.lo; a < range.hi; ++a) {
        CHAIN_INFO& A = chains[a];
        if (A.Stat != kChainValid)
            continue;
        int nCand = 0, innerSpots = 0;
        for (int b = range.lo; b < range.hi; ++b) {
            const CHAIN_INFO& B = chains[b];
            if (b == a || B.Stat != kChainValid)
                continue;
            // B may stick out of A by a tenth of its width on either side: a B from 0 to 99 by 10
            // pixels.
            const float tol = 0.1f * (B.Right - B.Left + 1.0f);
            if (A.Left - B.Left > tol || B.Right - A.Right > tol)
                continue;
            const Cover atLeft = coverAt(A, B, B.Left), atRight = coverAt(A, B, B.Right);
            if (!atLeft.covered || !atRight.covered)
                continue;
            if (nCand < 200) {
                // Turns the roles round: a single character, or a few with a line band less than a
                // quarter of A's box height, lying within a B of more than three characters, is
                // itself the inner chain.
                const bool selfInside =
                    B.nChars > 3 &&
                    (A.nChars == 1 ||
                     (A.nChars < B.nChars && (A.LineBottom - A.LineTop) < ((A.Bottom - A.Top) >> 2) &&
                      A.LineTop >= B.Top && A.LineBottom <= B.Bottom));
                if (selfInside) {
                    cands[0] = {a, 0, 0};
                    nCand = 1;
                    // The scan ends here, so innerSpots holds only the chains seen before this B.
                    // Visiting the chains in another order could change both tests on it below.
                    break;
                }
                cands[nCand++] = {b, atLeft.rInner, atRight.rInner};
            }
            // Counts on even when the list of 200 is full.
            innerSpots += B.nChars;
        }
        if (nCand == 0)
            continue;
        // Marks are set only while the contained chains have at most twice as many characters as
        // A: with 5 in A, 10 pass and 11 do not.
        if (innerSpots <= 2 * A.nChars) {
            if (A.FirstSpot < 0) {
                // A single box spot is exempt, so text inside a drawn box is not discarded as its
                // inner part.
                A.Stat = kChainInside;
            } else if (!(A.nChars <= 1 && A.FirstSpot < nSp && (spots[A.FirstSpot].Flags & SF_BOX))) {
                const int nOuter = store.Get_Spots_List(A.FirstSpot, outerList, 255, spots);
                for (int k = 0; k < nCand; ++k) {
                    const Candidate& e = cands[k];
                    CHAIN_INFO& E = chains[e.chain];
                    if (e.chain == a) {
                        A.Stat = kChainInside;
                    } else if (e.rLeft >= 0.96f && e.rRight >= 0.96f) {
                        // Almost full cover at both ends settles the case without comparing spots;
                        // below 96% at either end the spot lists decide.
                        E.Stat = kChainInside;
                    } else {
                        const int nInner = store.Get_Spots_List(E.FirstSpot, innerList, 255, spots);
                        if (store.isInternal(spots, outerList, nOuter, innerList, nInner))
                            E.Stat = kChainInside;
                    }
                }
            }
        }
        // Runs last and can replace the mark set above: a single spot around more than three
        // characters becomes a frame if the store's check agrees.
        if (A.nChars == 1 && innerSpots > 3 &&
            store.Check4FrameSpot(bufN, A.FirstSpot, A.Left, A.Top, A.Right, A.Bottom))
            A.Stat = kChainFrame;
    }
}

} // namespace reference

// ---- Buffer snapshots -------------------------------------------------------------------------------------

// The records of one buffer that location, joining and filtering read and write.
struct BufferState {
    std::vector<SPOT_INFO> spots;
    std::vector<CHAIN_INFO> chains;
    int nChains = 0, firstChain = 0;
    float avSlope = 0;

    static BufferState of(const CContours& c, int buf) {
        BufferState s;
        s.spots.assign(c.pSpots[buf], c.pSpots[buf] + c.nSpots[buf]);
        // Takes the whole record table, not just the first nChains, so that restoring also undoes
        // records written beyond the old count.
        s.chains.assign(c.pChains[buf], c.pChains[buf] + c.maxChainIdx[buf] + 1);
        s.nChains = c.nChains[buf];
        s.firstChain = c.firstChain[buf];
        s.avSlope = c.AvSlope[buf];
        return s;
    }
    // Puts back the input, so that the fast search and the reference start from identical records.
    // The buffers must still be at least as large as when the snapshot was taken.
    void restore(CContours& c, int buf) const {
        std::copy(spots.begin(), spots.end(), c.pSpots[buf]);
        c.nSpots[buf] = static_cast<int>(spots.size());
        std::copy(chains.begin(), chains.end(), c.pChains[buf]);
        c.nChains[buf] = nChains;
        c.firstChain[buf] = firstChain;
        c.AvSlope[buf] = avSlope;
    }
};

// Field by field, what the stages can change; floats compared bit for bit through ==, NaN with NaN.
bool sameFloat(float a, float b) {
    // Only a NaN differs from itself, so the second half accepts two NaNs. Zeros of either sign
    // count as equal.
    return a == b || (a != a && b != b);
}

void expectSameSpots(const BufferState& got, const BufferState& want) {
    ASSERT_EQ(got.spots.size(), want.spots.size());
    // Stops after five reports, since one wrong link tends to shift many records after it.
    int differing = 0;
    for (size_t i = 0; i < got.spots.size() && differing < 5; ++i) {
        const SPOT_INFO &g = got.spots[i], &w = want.spots[i];
        if (g.Kind != w.Kind || g.PrevInChain != w.PrevInChain || g.NextInChain != w.NextInChain ||
            g.Flags != w.Flags) {
            ++differing;
            ADD_FAILURE() << "spot " << i << ": kind " << g.Kind << " / " << w.Kind << ", prev "
                          << g.PrevInChain << " / " << w.PrevInChain << ", next " << g.NextInChain << " / "
                          << w.NextInChain;
        }
    }
}

void expectSameChains(const BufferState& got, const BufferState& want) {
    ASSERT_EQ(got.nChains, want.nChains);
    int differing = 0;
    for (int k = 0; k < got.nChains && differing < 5; ++k) {
        const CHAIN_INFO &g = got.chains[k], &w = want.chains[k];
        const bool same = g.FirstSpot == w.FirstSpot && g.LastSpot == w.LastSpot &&
                          g.LinkedChain == w.LinkedChain && g.Stat == w.Stat && g.Left == w.Left &&
                          g.Right == w.Right && g.Top == w.Top && g.Bottom == w.Bottom &&
                          g.nChars == w.nChars && sameFloat(g.Slope, w.Slope) &&
                          sameFloat(g.GradAv, w.GradAv);
        if (!same) {
            ++differing;
            ADD_FAILURE() << "chain " << k << ": stat " << int(g.Stat) << " / " << int(w.Stat) << ", linked "
                          << g.LinkedChain << " / " << w.LinkedChain << ", box " << g.Left << "," << g.Top
                          << "," << g.Right << "," << g.Bottom << " / " << w.Left << "," << w.Top << ","
                          << w.Right << "," << w.Bottom;
        }
    }
}

// ---- Inputs -----------------------------------------------------------------------------------------------

std::string sharedFile(const std::string& relative) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/" + relative;
}

// 8-bit planes of the real material beside the checkout that exists here: the grey eurotext page, the
// composed two-column page and the red plane of a card.
struct Plane {
    std::string name;
    CImage img;
};

std::vector<Plane> realPlanes() {
    std::vector<Plane> planes;
    CImage page;
    // A plane joins the list only if its file loads, so absent material shortens the test instead
    // of failing it.
    if (page.ImportFile(CString(sharedFile("pages/eurotext.tif").c_str())) && page.ColorToGray(0))
        planes.push_back({"eurotext", page});
    composed_page::Page composed;
    if (composed_page::build(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif", 2, 2, 60, 3, composed))
        planes.push_back({"composed page", composed.img});
    CImage card;
    if (card.ImportFile(CString(sharedFile("cards/id_card_td1_a_front.png").c_str())) &&
        card.GetBitCount() == 24) {
        CImage red, green, blue;
        Split_Image_RGB(card, red, green, blue);
        planes.push_back({"card, red plane", red});
    }
    return planes;
}

// The spots of a plane in buffer 0, collected as the colour segmentation collects them.
void collectPlane(CContours& c, const CImage& plane, unsigned char level) {
    CImage framed(plane);
    // The frame is drawn into a copy; the caller's plane stays unchanged.
    c.Fill_Frame(framed, 2);
    CImage tags(plane.GetWidth(), plane.GetHeight(), 8);
    c.Build_Countours_TagLayyer(framed, tags, level);
    c.Collect_Contours(0, tags, 1, level, 10, 0, 0, true);
}

// A store sized for pages: room for every glyph outline of the composed page.
std::unique_ptr<CContours> pageStore() {
    auto store = spot_fixtures::makeStore();
    // Both sizes stay well within the 16-bit indices that link spots and chains.
    store->ReInitializMem(12000, 4096);
    return store;
}

// Random spot records on a few rows of glyph-sized boxes, in random index order, with holes, internal
// and line-flagged spots and a spread of gradients, for the index-order locator.
void drawRandomSpots(CContours& c, unsigned seed, int count) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Creating the factory clears buffer 0, so each call starts with an empty set.
    chainloc_fixtures::SpotFactory f(c, 0);
    const float grads[] = {0.0f, 40.0f, 60.0f, 100.0f, 140.0f};
    for (int k = 0; k < count; ++k) {
        const int row = uniform(0, 7);
        const int h = uniform(6, 30), w = uniform(3, 28);
        // Rows are 45 apart, but a jitter of 12 and heights up to 30 let neighbouring rows
        // overlap. The tops are not sorted by index, which puts the early stops of modes 0 and 1
        // to work.
        const int top = 20 + row * 45 + uniform(-12, 12), left = uniform(5, 760);
        DWORD flags = uniform(0, 5) == 0 ? chainloc_fixtures::kInner : chainloc_fixtures::kOuter;
        if (uniform(0, 6) == 0)
            flags |= SF_INTERNAL;
        if (uniform(0, 30) == 0)
            flags |= SF_HLINE;
        const int idx = f.rect(left, top, left + w, top + h, flags, grads[uniform(0, 4)]);
        // A negative area on an otherwise normal box keeps it from becoming a candidate.
        if (uniform(0, 40) == 0)
            f.spot(idx).Area = -5;
    }
    c.imgWidth = 800;
    c.imgHeight = 400;
}

// Random chain records on a few text rows: pieces of lines, pieces nested in others, and some with odd
// values (lines that are not numbers, steep or huge slopes, negative heights). None has spots, so the
// joiners link them but do not merge them.
void drawRandomChains(CContours& c, unsigned seed, int count) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Never draws more chains than the record table holds.
    const int n = std::min(count, c.maxChainIdx[0] + 1);
    for (int k = 0; k < n; ++k) {
        CHAIN_INFO& ch = c.pChains[0][k];
        ch = CHAIN_INFO{};
        int h = uniform(8, 36);
        int left = uniform(0, 1500), top = 30 + uniform(0, 11) * 50 + uniform(-6, 6);
        const int width = uniform(0, 400);
        // About one chain in three continues the one before it, which gives the joiners real
        // partners to find.
        if (k > 0 && uniform(0, 2) == 0) {
            // The next piece of the previous chain's line, just after it.
            const CHAIN_INFO& prev = c.pChains[0][k - 1];
            left = prev.Right + uniform(-5, 15);
            // On its box, or where its right end says the line runs.
            top = (uniform(0, 1) ? prev.Top : prev.LTRB[2]) + uniform(-3, 3);
            h = std::max(prev.Bottom - prev.Top + uniform(-4, 4), 4);
        }
        const float slope = uniform(0, 9) == 0 ? real(-0.3f, 0.3f) : real(-0.02f, 0.02f);
        ch.FirstSpot = ch.LastSpot = -1;
        ch.LinkedChain = -1;
        ch.Left = static_cast<INT16>(left);
        ch.Right = static_cast<INT16>(left + width);
        ch.Top = static_cast<INT16>(top);
        ch.Bottom = static_cast<INT16>(top + h);
        ch.CenterX = left + width * 0.5f;
        ch.TopYAtCenter = top + real(-2, 2);
        ch.BotYAtCenter = top + h + real(-2, 2);
        ch.Slope = slope;
        ch.TopSlope = slope + real(-0.01f, 0.01f);
        ch.BotSlope = slope + real(-0.01f, 0.01f);
        // Chosen so that the fitted line passes through the top at the centre, although its slope
        // differs a little from Slope.
        ch.TopIntercept = ch.TopYAtCenter - ch.TopSlope * ch.CenterX;
        ch.BotIntercept = ch.BotYAtCenter - ch.BotSlope * ch.CenterX;
        // The end intervals follow the slope: with 0.02 over a width of 400 the left end lies 4
        // pixels above the centre and the right end 4 below.
        ch.LTRB[0] = static_cast<INT16>(std::lround(ch.TopYAtCenter - slope * width * 0.5f));
        ch.LTRB[1] = static_cast<INT16>(ch.LTRB[0] + h);
        ch.LTRB[2] = static_cast<INT16>(std::lround(ch.TopYAtCenter + slope * width * 0.5f));
        ch.LTRB[3] = static_cast<INT16>(ch.LTRB[2] + h);
        ch.LineTop = static_cast<INT16>(top + 2);
        ch.LineBottom = static_cast<INT16>(top + h - uniform(0, h));
        ch.AvHeight = static_cast<INT16>(h + uniform(-4, 4));
        ch.AvWidth = static_cast<INT16>(uniform(4, 20));
        ch.nChars = static_cast<INT16>(uniform(1, 14));
        ch.GradAv = static_cast<float>(uniform(1, 4) * 30);
        ch.Stat = uniform(0, 12) == 0 ? kChainMerged : kChainValid;
        // Ten of the 41 outcomes spoil a chain. This comes after the intercepts and end intervals
        // are computed, so an odd value stays in the field it is written to.
        switch (uniform(0, 40)) {
        case 0:
            ch.Slope = std::numeric_limits<float>::quiet_NaN();
            break;
        case 1:
            ch.TopIntercept = std::numeric_limits<float>::quiet_NaN();
            break;
        case 2:
            ch.AvHeight = -3;
            break;
        case 3:
            ch.BotYAtCenter = ch.TopYAtCenter - 5;
            break;
        case 4:
            ch.TopSlope = ch.BotSlope = 40.0f;
            break;
        case 5:
            ch.CenterX = std::numeric_limits<float>::infinity();
            break;
        case 6:
            ch.Right = static_cast<INT16>(ch.Left - 3);
            break;
        case 7:
        case 8:
        case 9: {
            // End intervals off the line through the centre, as a fit to a few spots can leave them.
            const int shift = (uniform(0, 1) ? 1 : -1) * uniform(h, 5 * h);
            for (INT16& y : ch.LTRB)
                y = static_cast<INT16>(y + shift);
            break;
        }
        default:
            break;
        }
    }
    c.nChains[0] = n;
    c.firstChain[0] = 0;
}

} // namespace

TEST(PositionBucketsTest, QueriesFindExactlyThePointsInTheirRectangle) {
    std::mt19937 rng(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Case {
        const char* name;
        int shift, count, spread;
    };
    const Case cases[] = {
        {"dense small cells", 3, 400, 200},
        {"sparse points far apart (cells grow)", 2, 50, 30000},
        {"negative coordinates", 4, 300, 500},
        {"one point", 4, 1, 10},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionBuckets grid(c.shift);
        std::vector<std::array<int, 2>> points;
        for (int i = 0; i < c.count; ++i) {
            const int x = uniform(-c.spread / 2, c.spread), y = uniform(-c.spread / 2, c.spread);
            points.push_back({x, y});
            grid.add(i, x, y);
        }
        // An id without a position. Every query has to return it, so the expected list below
        // starts with it.
        grid.addUnplaced(c.count);
        grid.finish();
        for (int q = 0; q < 60; ++q) {
            // Corners lie between whole pixels, so no point falls on an edge. The extent can be
            // negative, and then no placed point matches.
            double x0 = uniform(-c.spread, c.spread) + 0.5, x1 = x0 + uniform(-5, c.spread / 3 + 5);
            double y0 = uniform(-c.spread, c.spread) - 0.25, y1 = y0 + uniform(-5, c.spread / 3 + 5);
            // A bound that is not a number leaves that side open. x1 was computed before, so it
            // stays finite.
            if (q % 10 == 0)
                x0 = nan;
            if (q % 15 == 0)
                y1 = std::numeric_limits<double>::infinity();
            std::vector<int> want{c.count};
            for (int i = 0; i < c.count; ++i) {
                const double x = points[i][0], y = points[i][1];
                if ((x0 != x0 || x >= x0) && (x1 != x1 || x <= x1) && (y0 != y0 || y >= y0) &&
                    (y1 != y1 || y <= y1))
                    want.push_back(i);
            }
            std::vector<int> got;
            grid.query(x0, x1, y0, y1, [&](int id) {
                got.push_back(id);
                return true;
            });
            // The grid may deliver ids in any order. Sorting does not hide an id reported twice,
            // since the lists would then differ in length.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << "query " << q;
        }
    }
}

TEST(PositionBucketsTest, IndexOrderLocatorMatchesTheAllPairsScan) {
    auto store = pageStore();
    auto compare = [&](const std::string& what) {
        // Modes 0 and 1 each have their own early stop; mode 2 scans without one.
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(what + ", mode " + std::to_string(mode));
            const BufferState before = BufferState::of(*store, 0);
            store->Locate_Characters_Chains(0, mode, 1);
            const BufferState got = BufferState::of(*store, 0);
            before.restore(*store, 0);
            reference::indexOrderLocator(*store, 0, mode);
            const BufferState want = BufferState::of(*store, 0);
            expectSameSpots(got, want);
            expectSameChains(got, want);
            EXPECT_TRUE(sameFloat(got.avSlope, want.avSlope));
            // Leaves the spots as they were, so the next mode starts from the same input.
            before.restore(*store, 0);
        }
    };
    for (const unsigned seed : {1u, 2u, 3u}) {
        drawRandomSpots(*store, seed, 900);
        compare("drawn spots, seed " + std::to_string(seed));
    }
    for (const Plane& p : realPlanes()) {
        collectPlane(*store, p.img, 128);
        // Ensures that the page gave enough spots for the comparison to mean something.
        ASSERT_GT(store->nSpots[0], 100) << p.name;
        compare(p.name);
    }
}

TEST(PositionBucketsTest, SameLineJoinsMatchTheAllPairsScan) {
    auto store = pageStore();
    struct Join {
        const char* name;
        reference::Joiner kind;
        bool (CContours::*run)(int, int, float, float);
    };
    const Join joins[] = {
        {"main", reference::Joiner::kMain, &CContours::ConnectChains_OfSameLine},
        {"passport", reference::Joiner::kPassport, &CContours::ConnectChains_OfSameLine_Pass},
        {"relative", reference::Joiner::kRelative, &CContours::ConnectChains_OfSameLine_New},
    };
    struct Setting {
        int scale;
        float gapFactor, minOverlap;
    };
    // The settings cover both scales. The last one, with a negative gap factor and no required
    // overlap, reaches pairs that overlap deeply and the path that skips the reverse test.
    const Setting settings[] = {{1, 2.5f, 0.7f}, {2, 0.8f, 0.3f}, {1, -1.5f, 0.0f}};
    auto compare = [&](const std::string& what) {
        for (const Join& j : joins)
            for (const Setting& s : settings) {
                SCOPED_TRACE(what + ", " + j.name + " joiner, gap factor " + std::to_string(s.gapFactor));
                const BufferState before = BufferState::of(*store, 0);
                const bool gotMerged = ((*store).*j.run)(0, s.scale, s.gapFactor, s.minOverlap);
                const BufferState got = BufferState::of(*store, 0);
                before.restore(*store, 0);
                const bool wantMerged =
                    reference::joinSameLine(*store, 0, j.kind, s.scale, s.gapFactor, s.minOverlap);
                const BufferState want = BufferState::of(*store, 0);
                EXPECT_EQ(gotMerged, wantMerged);
                expectSameChains(got, want);
                expectSameSpots(got, want);
                before.restore(*store, 0);
            }
    };
    // A stored vertical rule, a frame chain and a delimiter candidate in some of the drawn sets.
    for (const unsigned seed : {11u, 12u, 13u}) {
        store->Init_Buf(0);
        GetDelimiters(0).RemoveAll();
        drawRandomChains(*store, seed, 700);
        if (seed == 12) {
            store->Add_V_line(0, 700, 0, 700, 700);
            // Chain 5 becomes a frame over the upper left of the drawn area; no longer valid, it
            // is neither joined nor chosen as a partner.
            store->pChains[0][5].Stat = kChainFrame;
            store->pChains[0][5].Left = 0, store->pChains[0][5].Right = 800;
            store->pChains[0][5].Top = 0, store->pChains[0][5].Bottom = 300;
        }
        compare("drawn chains, seed " + std::to_string(seed));
    }
    store->Init_Buf(0);
    for (const Plane& p : realPlanes()) {
        collectPlane(*store, p.img, 128);
        // Located chains have real spots, so here the merging pass runs too, which the drawn
        // chains never reach.
        store->Locate_Characters_Chains(0, 0, 1);
        ASSERT_GT(store->nChains[0], 10) << p.name;
        compare(p.name);
    }
}

TEST(PositionBucketsTest, InnerChainFilterMatchesTheAllPairsScan) {
    auto store = pageStore();
    auto compare = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const BufferState before = BufferState::of(*store, 0);
        // The filter returns nothing that is compared; its effect shows in the Stat of the chains.
        store->Cancel_Internal_Chains_Enhanced(0, false);
        const BufferState got = BufferState::of(*store, 0);
        before.restore(*store, 0);
        reference::cancelInternalChainsEnhanced(*store, 0);
        const BufferState want = BufferState::of(*store, 0);
        expectSameChains(got, want);
        expectSameSpots(got, want);
        before.restore(*store, 0);
    };
    for (const unsigned seed : {21u, 22u, 23u}) {
        store->Init_Buf(0);
        drawRandomChains(*store, seed, 700);
        compare("drawn chains, seed " + std::to_string(seed));
    }
    for (const Plane& p : realPlanes()) {
        collectPlane(*store, p.img, 128);
        store->Locate_Characters_Chains(0, 0, 1);
        ASSERT_GT(store->nChains[0], 10) << p.name;
        compare(p.name);
        // After a join the chains hold whole lines with their pieces inside.
        store->ConnectChains_OfSameLine(0, 1, 2.5f, 0.7f);
        // The input is now the joined state, since compare() restored the located chains before
        // the join ran.
        compare(p.name + ", joined");
    }
}
