// Character-chain location: the character-sized spots of a buffer are linked left to right into chains
// (text lines or pieces of lines), each neighbour the nearest spot to the right of similar height, level
// and edge strength within a gap proportional to the mean height so far; one CHAIN_INFO record per chain
// then takes its geometry from the chain parameters.
//
// Neighbours are found through the buffer's spot grid (8-pixel cells): a band of rows around the current
// spot, or for receipts a box to its right, so location stays close to linear in the number of spots.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainScans.h"
#include "contours/PositionBuckets.h"

#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

using quindle::contours::bufferSpots;
using quindle::contours::kScanEnd;
using quindle::contours::PositionBuckets;
using quindle::contours::scanBandAround;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kNoGap = 9999999.0f;
// Neighbours of a chain differ in edge strength by at most this much.
constexpr float kMaxGradDiff = 50.0f;
constexpr DWORD kSideBits = SF_INNER | SF_OUTER;
constexpr DWORD kLineBits = SF_HLINE | SF_VLINE | SF_BOX;

bool isLinkable(const SPOT_INFO& q) {
    return q.Kind == kSpotCandidate || (q.Kind == kSpotInChain && q.PrevInChain == -1);
}

// Candidate size limits of the main locator: a quarter of the image in each direction beyond 500
// pixels, and the full width for wide strips (a single text line scanned on its own).
void mainLimits(int width, int height, int& maxH, int& maxW) {
    const bool wide = width > 1400 && height < 700;
    maxH = height > 500 ? height / 4 : height;
    maxW = width > 500 ? width / 4 : width;
    if (wide)
        maxW = width;
}

// Box-like candidates without spots inside become kind 16; returns the candidates left.
int retireBoxes(SPOT_INFO* spots, int n, bool dropFlag) {
    int left = 0;
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotCandidate)
            continue;
        if (s.Flags & SF_BOX) {
            if (s.nInnerSpots == 0) {
                s.Kind = kSpotBoxLike;
                continue;
            }
            if (dropFlag)
                s.Flags &= ~SF_BOX;
        }
        ++left;
    }
    return left;
}

int countCandidates(const SPOT_INFO* spots, int n) {
    int c = 0;
    for (int i = 0; i < n; ++i)
        c += spots[i].Kind == kSpotCandidate;
    return c;
}
// Links spot next after spot cur and moves cur on to it; false (the walk ends there) when next already
// belongs to a chain.
bool linkNext(SPOT_INFO* spots, int& cur, int next) {
    SPOT_INFO& N = spots[next];
    spots[cur].NextInChain = static_cast<INT16>(next);
    N.PrevInChain = static_cast<INT16>(cur);
    if (N.Kind == kSpotInChain)
        return false;
    N.Kind = kSpotInChain;
    cur = next;
    return true;
}

// The chain walk of the main locators: from each candidate in grid order (bottom rows first), the
// nearest linkable spot to the right is appended while the gap stays below the mean height so far times
// gapFactor. A walk that meets the head of an earlier chain appends that chain and stops.
void walkChains(CContours& c, int bufN, float gapFactor, float overlapFactor) {
    SPOT_INFO* const spots = c.pSpots[bufN];
    const int nSp = bufferSpots(c, bufN);
    c.StartSpotsScan(0);
    for (unsigned id = c.GetNextSpot(); id != kScanEnd; id = c.GetNextSpot()) {
        if (id >= static_cast<unsigned>(nSp) || spots[id].Kind != kSpotCandidate)
            continue;
        const int head = static_cast<int>(id);
        spots[head].Kind = kSpotInChain;
        int n = 0, sumH = 0, cur = head;
        for (;;) {
            SPOT_INFO& C = spots[cur];
            ++n;
            sumH += C.Bottom - C.Top;
            const int h = C.Bottom - C.Top;
            float best = kNoGap;
            int next = -1;
            quindle::contours::BandUse use;
            use.colFrom = C.Left;
            scanBandAround(
                c, spots, nSp, C,
                [&](int q) {
                    // The chain's own head is not "the head of an earlier chain": linking to it would close
                    // a loop and leave the chain without a head.
                    if (q == cur || q == head)
                        return true;
                    const SPOT_INFO& Q = spots[q];
                    if (!isLinkable(Q) || Q.Top > C.Bottom || Q.Bottom < C.Top)
                        return true;
                    if (Q.Left < C.Left || Q.CenterX < C.CenterX || ((Q.Flags ^ C.Flags) & kSideBits))
                        return true;
                    if (std::fabs(Q.CenterY - C.CenterY) > std::fabs(Q.CenterX - C.CenterX))
                        return true;
                    const int hc = Q.Bottom - Q.Top;
                    if (h * 0.5f > hc || hc * 0.5f > h)
                        return true;
                    const int overlap = std::min(Q.Bottom, C.Bottom) - std::max(Q.Top, C.Top);
                    if (overlap < h * overlapFactor || std::fabs(Q.GradAv - C.GradAv) > kMaxGradDiff)
                        return true;
                    const int gap = Q.Left - C.Right;
                    if (gap < 0 && -gap > Q.Right - C.Right)
                        return true;
                    if (gap < best) {
                        best = static_cast<float>(gap);
                        next = q;
                    }
                    return true;
                },
                &use);
            if (next < 0 || !(static_cast<float>(sumH) / n * gapFactor > best))
                break;
            if (!linkNext(spots, cur, next))
                break;
        }
    }
}

// One record per chain head in index order. Records stop one short of the buffer's chain capacity; the
// capacity is this store's own. With unitGrad every record's GradAv becomes 1 after its measurement.
int makeRecords(CContours& c, int bufN, float minSlopeGrad, bool unitGrad = false) {
    c.AvSlope[bufN] = 0;
    c.SlopeWeight[bufN] = 0;
    SPOT_INFO* const spots = c.pSpots[bufN];
    const int nSp = bufferSpots(c, bufN);
    const int cap = c.maxChainIdx[bufN];
    int n = 0;
    for (int i = 0; i < nSp && n < cap; ++i) {
        if (spots[i].Kind != kSpotInChain || spots[i].PrevInChain != -1)
            continue;
        CHAIN_INFO& rec = c.pChains[bufN][n];
        rec.FirstSpot = static_cast<INT16>(i);
        rec.ColorClass = -1;
        rec.ChainFlags = 0;
        c.Calc_Chain_Parameters(bufN, i, n, true, minSlopeGrad);
        if (unitGrad)
            rec.GradAv = 1.0f;
        ++n;
    }
    c.nChains[bufN] = n;
    return n;
}

// The buffer's mean slope; after the blue plane (the last of the three) the mean over the planes,
// recomputed without the chains that stray from it.
void finishSlopes(CContours& c, int bufN) {
    if (c.SlopeWeight[bufN] > 0)
        c.AvSlope[bufN] /= c.SlopeWeight[bufN];
    if (bufN == 2) {
        c.m_AvSlope = (c.AvSlope[0] + c.AvSlope[1] + c.AvSlope[2]) * 0.33333f;
        c.RemoveAbNormalSlopesFromAv();
    }
}

double slopeDegrees(float slope) {
    return static_cast<double>(std::atan(slope) * kRadToDeg);
}

// Whether Q may follow C in a chain of the index-order locator (h the height of C); the gap rule
// included, the smallest gap not.
bool indexOrderCandidate(const SPOT_INFO& Q, const SPOT_INFO& C, int h) {
    if (!isLinkable(Q) || Q.Top > C.Bottom || Q.Bottom < C.Top)
        return false;
    if (Q.Left < C.Left || Q.CenterX < C.CenterX)
        return false;
    if (std::fabs(Q.CenterY - C.CenterY) > (Q.CenterX - C.CenterX) * 0.666f)
        return false;
    const int hc = Q.Bottom - Q.Top;
    const int overlap = std::min(Q.Bottom, C.Bottom) - std::max(Q.Top, C.Top);
    if (hc < 0.65f * h || overlap < 0.65f * h || hc > 1.54f * h)
        return false;
    if (Q.GradAv < 0.5f * C.GradAv || Q.GradAv > 1.5f * C.GradAv)
        return false;
    const int gap = Q.Left - C.Right;
    return !(gap < 0 && -gap > Q.Right - C.Right);
}

// Per index, what the early stop of the index-order scan depends on, made monotone so that the stop
// index for a spot is found by binary search: mode 0 the largest Top up to the index (the scan stops at
// the first spot starting below the current one's Bottom), mode 1 the smallest over the indices up to
// it of the later Bottom of the next two spots that are not internal (the scan stops where both end
// above the current one's Top). Other modes never stop early.
std::vector<int> indexScanEnds(const SPOT_INFO* spots, int nSp, int mode) {
    std::vector<int> ends;
    if (mode == 0) {
        ends.resize(static_cast<size_t>(nSp));
        int top = INT_MIN;
        for (int q = 0; q < nSp; ++q)
            ends[q] = top = std::max(top, static_cast<int>(spots[q].Top));
    } else if (mode == 1) {
        std::vector<int> nextOpen(static_cast<size_t>(nSp) + 1, -1);
        for (int j = nSp - 1; j >= 0; --j)
            nextOpen[j] = (spots[j].Flags & SF_INTERNAL) ? nextOpen[j + 1] : j;
        ends.resize(static_cast<size_t>(nSp));
        int low = INT_MAX;
        for (int q = 0; q < nSp; ++q) {
            const int a = nextOpen[q];
            const int b = a >= 0 ? nextOpen[a + 1] : -1;
            if (b >= 0)
                low = std::min(low, std::max<int>(spots[a].Bottom, spots[b].Bottom));
            ends[q] = low;
        }
    }
    return ends;
}

// The index at which the scan for C stops (the spot count when it does not).
int scanEndFor(const std::vector<int>& ends, int mode, const SPOT_INFO& C, int nSp) {
    if (mode == 0)
        return static_cast<int>(std::upper_bound(ends.begin(), ends.end(), static_cast<int>(C.Bottom)) -
                                ends.begin());
    if (mode == 1)
        return static_cast<int>(
            std::partition_point(ends.begin(), ends.end(), [&](int v) { return v >= C.Top; }) - ends.begin());
    return nSp;
}

bool usableBuffer(const CContours& c, int bufN) {
    return bufN >= 0 && bufN < CContours::kBuffers && c.pSpots[bufN] && c.pChains[bufN];
}

} // namespace

void CContours::PrepareForLocateChars(int bufN, int width, int height, bool rebuildGrid) {
    imgWidth = width;
    imgHeight = height;
    if (!usableBuffer(*this, bufN))
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int n = bufferSpots(*this, bufN);
    if (rebuildGrid) {
        InitSpotsSort(width, height, 3, 33);
        for (int i = 0; i < n; ++i) {
            const SPOT_INFO& s = spots[i];
            if (bRegisterByCenter)
                Add_gSpot(static_cast<unsigned>(i), (s.Left + s.Right) >> 1, (s.Top + s.Bottom) >> 1);
            else
                Add_gSpot(static_cast<unsigned>(i), s.Left, s.Bottom);
        }
    }
    for (int i = 0; i < n; ++i) {
        SPOT_INFO& s = spots[i];
        s.Kind = (s.Flags & SF_TRACED) ? kSpotTraced : kSpotOpen;
        s.PrevInChain = s.NextInChain = -1;
        s.ChainIndex = -1;
        // Collection keeps the count of inner spots a reused record had; the box tests read it.
        s.nInnerSpots = 0;
    }
}

void CContours::Locate_Characters_Chains_Optimized(int bufN, int scaleArg, int /*unused*/, float gapFactor,
                                                   float minSlopeGrad, float overlapFactor) {
    scale = scaleArg;
    minHLineLen = 35 * scaleArg;
    minVLineLen = 45 * scaleArg;
    pChainDebug = nullptr;
    if (!usableBuffer(*this, bufN))
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int nSp = bufferSpots(*this, bufN);
    int maxH = 0, maxW = 0;
    mainLimits(imgWidth, imgHeight, maxH, maxW);
    const int minH = scaleArg == 2 ? 16 : 8;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotTraced)
            continue;
        if ((s.Flags & SF_CLOSED) && (s.Flags & SF_INNER))
            s.Flags |= SF_INVERS;
        const int h = s.Bottom - s.Top, w = s.Right - s.Left;
        if (s.Area >= 0 && h >= minH && h <= maxH && w <= maxW)
            s.Kind = kSpotCandidate;
    }
    firstChain[bufN] = 0;
    Mark_Internal_Spots(bufN);
    MarkPartialRects_NearRects(bufN);
    MarkDoubleSizeSpots(bufN);
    Trace("Found: %d Candidates\n", retireBoxes(spots, nSp, false));
    walkChains(*this, bufN, gapFactor, overlapFactor);
    const int n = makeRecords(*this, bufN, minSlopeGrad);
    finishSlopes(*this, bufN);
    Trace("%d chaines was found.  Av Slope = %5.3f (Locate_Characters_Chains_Optimized) \n", n,
          slopeDegrees(AvSlope[bufN]));
}

void CContours::Locate_Characters_Chains_Optimized_HV(int bufN, float scaleArg, int excludeFlags,
                                                      float gapFactor, float minSlopeGrad,
                                                      float overlapFactor) {
    scaleF = scaleArg;
    minHLineLen = static_cast<int>(35 * scaleArg);
    minVLineLen = static_cast<int>(45 * scaleArg);
    pChainDebug = nullptr;
    if (!usableBuffer(*this, bufN))
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int nSp = bufferSpots(*this, bufN);
    const int maxH = std::max(imgHeight / 4, 200), maxW = std::max(imgWidth / 4, 200);
    const int minH = scaleArg == 2.0f ? 16 : 8;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotTraced || (s.Flags & static_cast<DWORD>(excludeFlags)))
            continue;
        const int h = s.Bottom - s.Top, w = s.Right - s.Left;
        if (s.Area >= 0 && h >= minH && h <= maxH && w <= maxW)
            s.Kind = kSpotCandidate;
    }
    firstChain[bufN] = 0;
    Mark_Internal_Spots(bufN);
    MarkPartialRects_NearRects(bufN);
    MarkDoubleSizeSpots(bufN);
    Trace("Found: %d Candidates\n", countCandidates(spots, nSp));
    walkChains(*this, bufN, gapFactor, overlapFactor);
    const int n = makeRecords(*this, bufN, minSlopeGrad);
    finishSlopes(*this, bufN);
    Trace("%d chaines was found.  Av Slope = %5.3f (Locate_Characters_Chains_Optimized) \n", n,
          slopeDegrees(AvSlope[bufN]));
}

// ---------------------------------------------------------------------------------------------------
// The index-order locator: spots linked in index order, each to the qualifying spot of smallest gap
// among those the index-order scan reaches.

void CContours::Locate_Characters_Chains(int bufN, int mode, int scaleArg) {
    scale = scaleArg;
    minHLineLen = 35 * scaleArg;
    minVLineLen = 45 * scaleArg;
    pChainDebug = nullptr;
    if (!usableBuffer(*this, bufN))
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int nSp = bufferSpots(*this, bufN);
    const int maxH = imgHeight / 4, maxW = imgWidth / 4;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotTraced)
            continue;
        if ((s.Flags & SF_CLOSED) && (s.Flags & SF_INNER))
            s.Flags |= SF_INVERS;
        const int h = s.Bottom - s.Top, w = s.Right - s.Left;
        if (!(s.Flags & kLineBits) && s.Area >= 0 && h >= 8 && h <= maxH && w <= maxW)
            s.Kind = kSpotCandidate;
    }
    Trace("Found: %d Candidates\n", countCandidates(spots, nSp));
    firstChain[bufN] = 0;
    MarkPartialRects_NearRects(bufN);

    // The index-order scan of a step stops early (mode 0 at the first spot that starts below the current
    // one, mode 1 where the next two spots that are not internal both end above it): only spots before
    // that index take part. Of those, only spots starting in a window around the current spot can
    // qualify (the rows it overlaps, at most 1.54 of its height above, and to its right by less than its
    // height, beyond which no link is made), so they are looked up by position, and the smallest gap,
    // the lowest index among equal ones, wins as in the scan.
    const std::vector<int> scanEnds = indexScanEnds(spots, nSp, mode);
    PositionBuckets byStart(4);
    for (int q = 0; q < nSp; ++q)
        byStart.add(q, spots[q].Left, spots[q].Top);
    byStart.finish();
    for (int head = 0; head < nSp; ++head) {
        if (spots[head].Kind != kSpotCandidate)
            continue;
        spots[head].Kind = kSpotInChain;
        int cur = head;
        for (;;) {
            SPOT_INFO& C = spots[cur];
            const int h = C.Bottom - C.Top;
            const int scanEnd = scanEndFor(scanEnds, mode, C, nSp);
            float best = kNoGap;
            int next = -1;
            const double reach = std::abs(static_cast<double>(h));
            byStart.query(
                C.Left, static_cast<double>(C.Right) + h, C.Top - 2.0 * reach - 2.0, C.Bottom, [&](int q) {
                    if (q >= scanEnd || q == cur || q == head || !indexOrderCandidate(spots[q], C, h))
                        return true;
                    const int gap = spots[q].Left - C.Right;
                    if (gap < best || (gap == best && q < next)) {
                        best = static_cast<float>(gap);
                        next = q;
                    }
                    return true;
                });
            if (next < 0 || !(best < h))
                break;
            if (!linkNext(spots, cur, next))
                break;
        }
    }

    const int n = makeRecords(*this, bufN, 0.0f, true);
    if (SlopeWeight[bufN] > 0)
        AvSlope[bufN] /= SlopeWeight[bufN];
    Trace("%d chaines was found.  Av Slope = %5.3f (Locate_Characters_Chains)\n", n,
          slopeDegrees(AvSlope[bufN]));
}

// ---------------------------------------------------------------------------------------------------
// Receipts and shipping labels: narrow print, vertical runs of characters, marks and size jumps.

void CContours::Locate_Characters_Chains_Optimized_4_Recipt(int bufN, float scaleArg, int excludeFlags,
                                                            float gapFactor, float sideFactor, float minGrad,
                                                            float /*unused*/, int findVertical) {
    scaleF = scaleArg;
    minHLineLen = static_cast<int>(35 * scaleArg);
    minVLineLen = static_cast<int>(45 * scaleArg);
    if (!usableBuffer(*this, bufN))
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int nSp = bufferSpots(*this, bufN);
    int maxH = 0, maxW = 0;
    mainLimits(imgWidth, imgHeight, maxH, maxW);
    const int sizeCap = scaleArg == 2.0f ? 600 : 300;
    maxH = std::min(maxH, sizeCap);
    maxW = std::min(maxW, sizeCap);
    const int minH = scaleArg == 2.0f ? 16 : 8;
    for (int i = 0; i < nSp; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != kSpotTraced || (s.Flags & static_cast<DWORD>(excludeFlags)))
            continue;
        if (s.Bottom - s.Top <= maxH && s.Right - s.Left <= maxW && s.GradAv >= minGrad)
            s.Kind = kSpotCandidate;
    }
    nChains[bufN] = firstChain[bufN] = 0;
    Mark_Internal_Spots(bufN);
    MarkPartialRects_NearRects(bufN);
    // The statistics start afresh whether or not vertical chains add to them first: sums left from an
    // earlier run would otherwise be added to the new ones.
    AvSlope[bufN] = SlopeWeight[bufN] = ContrastAv[bufN] = 0;
    nNegSlopes[bufN] = nPosSlopes[bufN] = 0;
    if (findVertical)
        MarkVerticalCharsCand(bufN, gapFactor, sideFactor);
    Trace("Found: %d Candidates\n", retireBoxes(spots, nSp, true));

    constexpr int kMaxListed = 256;
    int listed[kMaxListed];
    StartSpotsScan(0);
    for (unsigned id = GetNextSpot(); id != kScanEnd; id = GetNextSpot()) {
        if (id >= static_cast<unsigned>(nSp))
            continue;
        SPOT_INFO& S = spots[id];
        if (S.Kind != kSpotCandidate || S.Bottom - S.Top < minH)
            continue;
        const int head = static_cast<int>(id);
        S.Kind = kSpotInChain;
        const DWORD sides = S.Flags & kSideBits, internal = S.Flags & SF_INTERNAL;
        const int outer = internal ? S.OuterSpot : -1;
        int n = 0, sumH = 0, cur = head;
        for (;;) {
            SPOT_INFO& C = spots[cur];
            ++n;
            sumH += C.Bottom - C.Top;
            const float meanGap = static_cast<float>(sumH) / n * gapFactor;
            const int reach = 2 * static_cast<int>(meanGap);
            SetScanBox(1, 2, C.Top, C.Bottom, C.Right, C.Right + reach);
            float refGrad = C.GradAv;
            int nListed = 0, next = -1;
            float bestDx = 0;
            for (int q = GetNextBoxSpotByColumns(); q != -1; q = GetNextBoxSpotByColumns()) {
                if (q < 0 || q >= nSp)
                    continue;
                const SPOT_INFO& Q = spots[q];
                if (Q.Left - C.Right > reach + 4)
                    break;
                if (q == cur || q == head || Q.GradAv < minGrad || (Q.Flags & SF_VCHAIN) || !isLinkable(Q))
                    continue;
                if (Q.Top > C.Bottom || Q.Bottom < C.Top || Q.Left < C.Left - 1 || Q.CenterX < C.CenterX)
                    continue;
                if ((Q.Flags & kSideBits) != sides || (Q.Flags & SF_INTERNAL) != internal)
                    continue;
                if (outer >= 0 && Q.OuterSpot != outer)
                    continue;
                if (std::fabs(Q.CenterY - C.CenterY) > std::fabs(0.5f * (Q.CenterX - C.CenterX)))
                    continue;
                if (std::min(Q.Bottom, C.Bottom) - std::max(Q.Top, C.Top) < 0)
                    continue;
                const float g = (refGrad * n + Q.GradAv) / (n + 1);
                if (std::fabs(Q.GradAv - g) > kMaxGradDiff)
                    continue;
                refGrad = g;
                if (nListed >= kMaxListed)
                    continue;
                listed[nListed++] = q;
                const float dx = Q.CenterX - C.CenterX;
                if (next < 0 || dx < bestDx) {
                    bestDx = dx;
                    next = q;
                }
            }
            if (next < 0)
                break;
            SPOT_INFO& N = spots[next];
            const int halfWidths = ((N.Right - N.Left) + (C.Right - C.Left)) >> 1;
            if (!(bestDx - halfWidths < meanGap))
                break;
            MarkDoubleSizeSpots_4_Recipts(bufN, cur, listed, nListed);
            if (C.Kind == kSpotDoubleSize) {
                // A double-size spot ends the chain; it stays in it when its predecessor has its size.
                const int p = C.PrevInChain;
                if (p >= 0 && p < nSp && std::abs(spots[p].Top - C.Top) <= 2 &&
                    std::abs(spots[p].Bottom - C.Bottom) <= 2)
                    C.Kind = kSpotInChain;
                break;
            }
            if (!linkNext(spots, cur, next))
                break;
        }
    }

    // Records after the vertical chains. A chain whose spot sizes jump (a large logo letter beside small
    // print) is cut into pieces of one size each; every piece takes a record of its own, and no record is
    // written at or beyond the chain capacity however many pieces a chain gives. The heads are taken
    // before any cut, so a piece is not met again as the head of a chain of its own.
    std::vector<int> heads;
    for (int i = 0; i < nSp; ++i) {
        const SPOT_INFO& s = spots[i];
        if (s.Kind == kSpotInChain && s.PrevInChain == -1 && !(s.Flags & SF_VCHAIN))
            heads.push_back(i);
    }
    const int cap = maxChainIdx[bufN];
    int n = std::max(nChains[bufN], 0);
    ChainSpotList& list = g_chainSpotList;
    int ids[ChainSpotList::kCapacity], areas[ChainSpotList::kCapacity];
    for (size_t h = 0; h < heads.size() && n < cap; ++h) {
        const int i = heads[h];
        FillSpotsList(spots, i);
        int avgArea = 0;
        bool found = false;
        FilterSpotsListByArea(spots, list.ids, list.areas, list.count, avgArea, found);
        if (!found) {
            Calc_Chain_Parameters_New(bufN, i, n, 3, minGrad, 0);
            ++n;
            continue;
        }
        // The list is refilled by every piece's measurement: work on a copy.
        const int count = list.count;
        std::copy(list.ids, list.ids + count, ids);
        std::copy(list.areas, list.areas + count, areas);
        const long long limitArea = 12LL * avgArea;
        int state = 0, pieceStart = ids[0];
        bool full = false;
        for (int k = 0; k < count; ++k) {
            const SPOT_INFO& sp = spots[ids[k]];
            bool cut = false;
            if (state == 0) {
                state = areas[k] > limitArea ? 1 : 2;
            } else if (state == 1) {
                const SPOT_INFO& prev = spots[ids[k - 1]];
                if (areas[k] < limitArea && 2 * (sp.Bottom - sp.Top + 1) < prev.Bottom - prev.Top + 1) {
                    cut = true;
                    state = 2;
                }
            } else if (areas[k] > limitArea) {
                cut = true;
                state = 1;
            }
            if (!cut)
                continue;
            if (n >= cap) {
                full = true;
                break;
            }
            spots[ids[k - 1]].NextInChain = -1;
            spots[ids[k]].PrevInChain = -1;
            Calc_Chain_Parameters_New(bufN, pieceStart, n, 7, minGrad, 0);
            ++n;
            pieceStart = ids[k];
        }
        if (!full && n < cap) {
            Calc_Chain_Parameters_New(bufN, pieceStart, n, 7, minGrad, 0);
            ++n;
        }
    }
    nChains[bufN] = n;
    finishSlopes(*this, bufN);
    Trace("%d chaines was found.  Av Slope = %5.3f (Locate_Characters_Chains_Optimized_4_Recipt) \n", n,
          slopeDegrees(AvSlope[bufN]));
    if (bufN == 2)
        Trace("%%m_AvSlope (All Bands) = %8.5f  \n\n", static_cast<double>(m_AvSlope));
}
