// Vertical chains: text running top to bottom (the side print of receipts and labels). From each
// candidate, taken from the top rows down, the nearest spot below is followed while it is clearly nearer
// than any spot beside; the runs become chains measured with x and y exchanged.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainScans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using quindle::contours::bufferSpots;
using quindle::contours::kScanEnd;

namespace {

constexpr int kMaxRun = ChainSpotList::kCapacity;
// Spots of a vertical run have at least this edge strength and differ by at most kMaxGradDiff.
constexpr float kMinVerticalGrad = 45.0f;
constexpr float kMaxGradDiff = 50.0f;
// Shorter vertical chains are given back as candidates.
constexpr int kMinVerticalChars = 5;

} // namespace

void CContours::MarkVerticalCharsCand(int bufN, float stopFactor, float sideFactor) {
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0 || !pChains[bufN])
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    CHAIN_INFO* const chains = pChains[bufN];
    const int cap = maxChainIdx[bufN];
    ChainSpotList& list = g_chainSpotList;
    int run[kMaxRun];
    int k = 0;

    StartSpotsScan(1);
    for (unsigned id = GetNextSpot(); id != kScanEnd; id = GetNextSpot()) {
        if (id >= static_cast<unsigned>(nSp) || spots[id].Kind != kSpotCandidate)
            continue;
        const SPOT_INFO& S = spots[id];
        const DWORD sides = S.Flags & (SF_INNER | SF_OUTER);
        const int outer = (S.Flags & SF_INTERNAL) ? S.OuterSpot : -1;
        int n = 0, cur = static_cast<int>(id);
        long long sumH = 0, sumW = 0;
        for (;;) {
            const SPOT_INFO& C = spots[cur];
            run[n++] = cur;
            sumH += C.Bottom - C.Top;
            sumW += C.Right - C.Left;
            const int avgH = static_cast<int>(sumH / n), avgW = static_cast<int>(sumW / n);
            const int m = std::max(avgH, avgW);
            SetScanBox(1, 2, C.Top, C.Bottom + m, C.Left, C.Right + 6 * m);
            int best = -1, below = INT_MAX, side = INT_MAX;
            for (int q = GetNextBoxSpotByColumns(); q != -1; q = GetNextBoxSpotByColumns()) {
                if (q < 0 || q >= nSp)
                    continue;
                const SPOT_INFO& Q = spots[q];
                if (Q.Top - C.Bottom > 2 * avgH)
                    break;
                bool listed = false;
                for (int i = 0; i < n && !listed; ++i)
                    listed = run[i] == q;
                if (listed || Q.GradAv < kMinVerticalGrad || std::fabs(Q.GradAv - C.GradAv) > kMaxGradDiff)
                    continue;
                if (!(Q.Kind == kSpotCandidate || (Q.Kind == kSpotInChain && Q.PrevInChain == -1)))
                    continue;
                if ((Q.Flags & (SF_INNER | SF_OUTER)) != sides || (outer >= 0 && Q.OuterSpot != outer))
                    continue;
                const int hOv = std::min(Q.Right, C.Right) - std::max(Q.Left, C.Left);
                const int vOv = std::min(Q.Bottom, C.Bottom) - std::max(Q.Top, C.Top);
                if (hOv >= 1 && vOv < 0) {
                    if (Q.Top - C.Bottom < below) {
                        below = Q.Top - C.Bottom;
                        best = q;
                    }
                } else if (hOv < 0 && vOv > 0) {
                    side = std::min(side, Q.Left - C.Right);
                }
            }
            bool go = best >= 0 && (3LL * below < side || (below < side && m < side));
            // Spots clearly taller than wide are the letters of ordinary lines.
            if (go && avgW <= avgH - 2 && std::min(stopFactor * avgW, 0.75f * avgH) <= avgW)
                go = false;
            if (!go || n >= kMaxRun)
                break;
            cur = best;
        }
        if (n < 2 || k >= cap)
            continue;
        for (int i = 0; i < n; ++i) {
            SPOT_INFO& s = spots[run[i]];
            s.PrevInChain = static_cast<INT16>(i > 0 ? run[i - 1] : -1);
            s.NextInChain = static_cast<INT16>(i + 1 < n ? run[i + 1] : -1);
            s.Kind = kSpotInChain;
            s.OuterSpot = static_cast<INT16>(n);
            s.Flags = (s.Flags | SF_VCHAIN) & ~SF_HCHAIN;
            list.ids[i] = run[i];
            const long long area = (s.Right - s.Left + 1LL) * (s.Bottom - s.Top + 1LL);
            list.areas[i] = static_cast<int>(std::min<long long>(area, INT_MAX));
        }
        list.count = n;
        Calc_Chain_Parameters_New(bufN, run[0], k, 3, kMinVerticalGrad, 1);
        ++k;
    }
    nChains[bufN] = firstChain[bufN] = k;

    // Two vertical chains end to end (in their exchanged axes: one beside the other within a gap of
    // sideFactor heights, their field boxes overlapping) become one chain.
    for (int i = 0; i < k; ++i) {
        CHAIN_INFO& a = chains[i];
        if (a.Stat == kChainMerged)
            continue;
        for (int j = 0; j < k; ++j) {
            CHAIN_INFO& b = chains[j];
            if (j == i || b.Stat == kChainMerged)
                continue;
            if (!(a.Top < b.Bottom && a.Bottom > b.Top && a.Right < b.Left &&
                  b.Left - a.Right < a.AvHeight * sideFactor))
                continue;
            if (!(std::min(a.LTRB[2], b.LTRB[0]) - std::max(a.LTRB[3], b.LTRB[1]) >
                  0.3f * (a.AvHeight + b.AvHeight)))
                continue;
            a.LinkedChain = static_cast<INT16>(j);
            if (a.LastSpot >= 0 && a.LastSpot < nSp && b.FirstSpot >= 0 && b.FirstSpot < nSp) {
                spots[a.LastSpot].NextInChain = b.FirstSpot;
                spots[b.FirstSpot].PrevInChain = a.LastSpot;
            }
            b.Stat = kChainMerged;
            a.Right = b.Right;
            // The joined chain is measured over its own spots, not over the list the last chain left.
            FillSpotsList(spots, a.FirstSpot);
            Calc_Chain_Parameters_New(bufN, a.FirstSpot, i, 0, 1.0f, 0);
        }
    }

    // Merged and short vertical chains give their spots back as candidates.
    for (int i = 0; i < k; ++i) {
        CHAIN_INFO& rec = chains[i];
        if (rec.Stat != kChainMerged && rec.nChars >= kMinVerticalChars)
            continue;
        FillSpotsList(spots, rec.FirstSpot);
        for (int t = 0; t < list.count; ++t) {
            SPOT_INFO& s = spots[list.ids[t]];
            s.Flags &= ~(SF_VCHAIN | SF_HCHAIN);
            s.Kind = kSpotCandidate;
            s.PrevInChain = s.NextInChain = -1;
        }
        rec.Stat = kChainDropped;
    }
}
