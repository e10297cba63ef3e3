// Grid scans shared by the chain-location stages.
#pragma once

#include "contours/CContours.h"

namespace quindle::chain_detail {

constexpr unsigned kScanEnd = 0xFFFFFFFFu;

// Visits the spots registered in the band of grid rows around spot s (one spot height above and below
// it: y from 2 Top - Bottom to 2 Bottom - Top), cell rows from the bottom up, each left to right. The
// scan ends early at a spot that lies above s when the spot after it in index order does too: spots are
// numbered in raster order, so the ones still to come lie higher still. Ids outside the buffer's nSp
// spots (a grid built for another buffer) are passed over. visit(id) returns false to end the scan.
template <class Visit>
void scanBandAround(CContours& store, const SPOT_INFO* spots, int nSp, const SPOT_INFO& s, Visit visit) {
    store.SetRowsBand(0, 2 * s.Top - s.Bottom, 2 * s.Bottom - s.Top);
    for (int q = store.GetNextBoxSpot(); q != -1; q = store.GetNextBoxSpot()) {
        if (q < 0 || q >= nSp)
            continue;
        if (spots[q].Bottom < s.Top && q != nSp - 1 && spots[q + 1].Bottom < s.Top)
            return;
        if (!visit(q))
            return;
    }
}

// Number of usable spots of a buffer: its count, within its capacity.
inline int bufferSpots(const CContours& store, int bufN) {
    if (bufN < 0 || bufN >= CContours::kBuffers || !store.pSpots[bufN])
        return 0;
    const int n = store.nSpots[bufN], cap = store.maxSpotIdx[bufN] + 1;
    return n < 0 ? 0 : (n < cap ? n : cap);
}

} // namespace quindle::chain_detail
