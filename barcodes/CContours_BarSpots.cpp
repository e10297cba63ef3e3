// Chains of bar spots in the contour store: tall contours that stand side by side with their tops and
// bottoms level are linked left to right (head kind 10, members kind 9), as the bars of a PDF417 row
// are.
#include "CContours.h"

#include <algorithm>
#include <climits>

namespace {

constexpr UINT16 kChainMember = 9;
constexpr UINT16 kChainHead = 10;
constexpr int kMinBar = 10; // height and perimeter of a bar spot

} // namespace

void CContours::ClearSpotLinks(int buf) {
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int nSp = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    for (int i = 0; i < nSp; ++i)
        pSpots[buf][i].PrevInChain = pSpots[buf][i].NextInChain = -1;
}

void CContours::Mark_Hspots_Chains(int buf) {
    if (!validBuf(buf) || !pSpots[buf] || !HoldsIds())
        return;
    SPOT_INFO* const spots = pSpots[buf];
    const int nSp = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    StartSpotsScan(0);
    for (unsigned id = GetNextSpot(); id != 0xFFFFFFFFu; id = GetNextSpot()) {
        if (id >= unsigned(nSp))
            continue;
        SPOT_INFO& head = spots[id];
        if (head.Kind == kChainMember || head.Kind == kChainHead)
            continue;
        head.Kind = kChainHead;
        const int H = head.Bottom - head.Top;
        if (H < kMinBar || head.PathLen < UINT32(kMinBar))
            continue;
        const int tol = H / 8, reach = H / 6;
        float meanTop = head.Top, meanBottom = head.Bottom;
        int members = 1;
        int cur = int(id);
        for (;;) {
            const SPOT_INFO& c = spots[cur];
            CSortBoxIterator it(this);
            it.SetBox(0, 0, int(meanTop) - tol, int(meanBottom) + tol, c.Left - reach, -1, shift);
            int best = -1, bestGap = INT_MAX;
            for (unsigned u = it.GetNext(); u != 0xFFFFFFFFu; u = it.GetNext()) {
                if (u >= unsigned(nSp))
                    continue;
                const SPOT_INFO& s = spots[u];
                if (float(s.Bottom) < meanBottom - float(tol))
                    break;
                if (int(u) == cur || s.PathLen < UINT32(kMinBar) || s.PrevInChain >= 0)
                    continue;
                if (std::abs(float(s.Top) - meanTop) > float(tol) ||
                    std::abs(float(s.Bottom) - meanBottom) > float(tol))
                    continue;
                if (s.Left < c.Left || s.Right < c.Right)
                    continue;
                const int gap = s.Left - c.Right;
                if (gap < bestGap) {
                    bestGap = gap;
                    best = int(u);
                }
            }
            if (best < 0 || bestGap > H)
                break;
            SPOT_INFO& nxt = spots[best];
            spots[cur].NextInChain = INT16(best);
            nxt.PrevInChain = INT16(cur);
            nxt.Kind = kChainMember;
            if (nxt.NextInChain >= 0)
                break;
            meanTop = (meanTop * float(members) + float(nxt.Top)) / float(members + 1);
            meanBottom = (meanBottom * float(members) + float(nxt.Bottom)) / float(members + 1);
            ++members;
            cur = best;
        }
    }
}
