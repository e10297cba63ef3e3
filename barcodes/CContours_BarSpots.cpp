// Chains of bar spots in the contour store: tall contours that stand side by side with their tops and
// bottoms level are linked left to right (head kind 10, members kind 9), as the bars of a PDF417 row
// are; and the entry of the barcode segmentation, which fills buffer 0 with the edges of an image and
// marks its linear-barcode bar lines.
#include "contours/CContours.h"

#include "imaging/edges/Canny.h"

#include "CImage.h"

#include <algorithm>
#include <climits>

namespace {

constexpr UINT16 kChainMember = 9;
constexpr UINT16 kChainHead = 10;
constexpr int kMinBar = 10; // height and perimeter of a bar spot

} // namespace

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

bool CContours::Image_Segmentation_For_BarCode(CImage& img, unsigned char /*threshold*/, int& /*flags*/,
                                               bool mark1D) {
    const int bits = img.GetBitCount();
    if (img.GetWidth() <= 0 || img.GetHeight() <= 0 || (bits != 8 && bits != 24))
        return false;
    if (!bBarEdgesReady) {
        CImage source(img), magnitude, edges;
        g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    }
    if (!mark1D)
        return false;
    Mark_1DBarcode_Spots(img.GetWidth(), img.GetHeight());
    return true;
}
