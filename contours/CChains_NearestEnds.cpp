// Nearest spot ends: links each end of an edge spot to the nearest end of another spot (or its own
// other end) over a short gap with nothing on the straight line across it, found through the 16-pixel
// grid of spot ends.
#include "CChains.h"

#include "CSortBuckets.h"

#include <algorithm>

namespace {

// Candidates tried per end, nearest first.
constexpr int kCandidates = 8;
// Squared distances: candidates lie below kCandidateDist2, links need below kLinkDist2, ends below
// kCloseDist2 (about 3.3 pixels) count as close.
constexpr int kCandidateDist2 = 225;
constexpr int kLinkDist2 = 200;
constexpr int kCloseDist2 = 11;
constexpr int kNoDistance = 1000000;

} // namespace

int CChains::FindNearestSpot(SPOT_INFO* spots, int self, int x, int y, int& which, int& id, int& px, int& py,
                             int& d2, CImage& labels) {
    id = px = py = -1;
    d2 = kNoDistance;
    if (!spots)
        return 0;
    int close = 0;
    CSortList candidates(kCandidates);
    // Offers an end to the list. A full list keeps its nearest candidates: an end that is not nearer
    // than the last one is not offered (the list itself would let it replace the last).
    auto offer = [&](int spot, int ex, int ey, int end, unsigned pos) {
        const int e = (ex - x) * (ex - x) + (ey - y) * (ey - y);
        if (e <= 0 || e >= kCandidateDist2)
            return;
        if (e < kCloseDist2)
            ++close;
        if (candidates.nCount == candidates.nCapacity && e >= candidates.pItems[candidates.nCount - 1].key)
            return;
        candidates.Add(spot, e, static_cast<short>(ex), static_cast<short>(ey), static_cast<short>(end), pos);
    };

    const int row = y >> kGridShift, col = x >> kGridShift;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, m_nGridRows - 1); ++r) {
        for (int c = std::max(col - 1, 0); c <= std::min(col + 1, m_nGridCols - 1); ++c) {
            const UINT32* cell = m_pGridRows[r][c];
            if (!cell)
                continue;
            for (UINT32 k = 1; k <= cell[0]; ++k) {
                const int spot = static_cast<int>(cell[k] & kEntryIdMask);
                const SPOT_INFO& s = spots[spot];
                if (s.Kind != 0)
                    continue;
                offer(spot, s.EndX, s.EndY, 0, s.PathLen - 1);
                offer(spot, s.OrgX, s.OrgY, 1, 0);
            }
        }
    }

    for (int i = 0; i < candidates.nCount; ++i) {
        int cx, cy, end, key;
        unsigned tag;
        const int spot = candidates.GetItem(i, cx, cy, end, key, tag);
        // The line runs from this end (spot self) to the candidate's end on its own path.
        if (bCheckIfClearLine(labels, spots, x, y, cx, cy, self, spot, 0)) {
            id = spot;
            px = cx;
            py = cy;
            which = end;
            d2 = key;
            break;
        }
    }
    if (close > 0)
        return close;
    return d2 < kLinkDist2 ? 1 : 0;
}

void CChains::FindCloseEdges(SPOT_INFO* spots, int self, CImage& labels) {
    if (!spots || self < 0)
        return;
    SPOT_INFO& s = spots[self];
    s.EndLinkCnt = 0;
    s.StartLinkCnt = 0;
    const long long len2 = static_cast<long long>(s.PathLen) * s.PathLen;

    auto link = [&](int x, int y, INT16& linkField, UINT8& countField, UINT8& toStartField) {
        int which = 0, id = -1, px = -1, py = -1, d2 = kNoDistance;
        const int r = FindNearestSpot(spots, self, x, y, which, id, px, py, d2, labels);
        linkField = -1;
        if (id < 0)
            return;
        // The own other end only across a gap short beside the path's length.
        if (id == self && len2 < 2LL * d2)
            return;
        if (d2 < kLinkDist2) {
            linkField = static_cast<INT16>(id);
            countField = static_cast<UINT8>(std::min(r, 255));
            toStartField = static_cast<UINT8>(which);
        }
    };
    link(s.EndX, s.EndY, s.EndLink, s.EndLinkCnt, s.EndLinkToStart);
    link(s.OrgX, s.OrgY, s.StartLink, s.StartLinkCnt, s.StartLinkToStart);
}
