// Small helpers shared by the chain joiners and filters: the examined chain range of a buffer and
// bounded walks along a chain's spot links.
#pragma once

#include "CContours.h"
#include "contours/ChainScans.h"

#include <algorithm>

namespace quindle::contours {

// The chain range the stages examine, firstChain..nChains-1, within the buffer's chain capacity; empty
// for a buffer without chain records.
// chains and spots are the buffer's arrays, null (with an empty range) for a buffer index outside the
// store or a buffer without storage.
struct ChainRange {
    int lo = 0, hi = 0; // hi exclusive
    CHAIN_INFO* chains = nullptr;
    SPOT_INFO* spots = nullptr;
    bool empty() const { return lo >= hi; }
};

inline ChainRange chainRange(CContours& store, int bufN) {
    ChainRange r;
    if (bufN < 0 || bufN >= CContours::kBuffers || !store.pChains[bufN] || !store.pSpots[bufN])
        return r;
    r.chains = store.pChains[bufN];
    r.spots = store.pSpots[bufN];
    r.lo = std::max(store.firstChain[bufN], 0);
    r.hi = std::min(store.nChains[bufN], store.maxChainIdx[bufN] + 1);
    return r;
}

inline bool isValidChain(const CHAIN_INFO& c) {
    return c.Stat == kChainValid;
}

// Visits the spots of a chain from first along NextInChain, at most maxSpots of them; the walk also
// ends at a link outside the nSp spots of the buffer and, since a chain never holds a spot twice, after
// nSp steps, so links that form a loop cannot keep it going. visit(id) returns false to stop.
template <class Visit>
void walkChainSpots(const SPOT_INFO* spots, int nSp, int first, int maxSpots, Visit visit) {
    int cur = first;
    const int steps = std::min(maxSpots, nSp);
    for (int k = 0; k < steps && cur >= 0 && cur < nSp; ++k) {
        if (!visit(cur))
            return;
        cur = spots[cur].NextInChain;
    }
}

// The walk of walkChainSpots for the measurements that repair links: the ids visited go to visited (room
// for maxSpots), and a link back to one of them is cut (set to -1) and ends the walk, as does a link
// outside the nSp spots. visit(id) sees each spot before its link is read. Returns the number visited.
// The repeat test is a plain loop over the few spots visited: std::find there made the chain location
// 10 % slower.
template <class Visit>
int walkChainCuttingLoops(SPOT_INFO* spots, int nSp, int first, int maxSpots, int* visited, Visit visit) {
    int n = 0;
    for (int cur = first; cur >= 0 && cur < nSp && n < maxSpots;) {
        visit(cur);
        visited[n++] = cur;
        const int next = spots[cur].NextInChain;
        if (n >= maxSpots || next < 0 || next >= nSp)
            break;
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k)
            seen = visited[k] == next;
        if (seen) {
            spots[cur].NextInChain = -1;
            break;
        }
        cur = next;
    }
    return n;
}

} // namespace quindle::contours
