// Spot-record access for the contour painters, threshold-map builders, the quarter turn and the filters
// that walk the store's spots: the readable spots of a buffer and where a spot's corner records lie.
#pragma once

#include "CContours.h"

#include <algorithm>
#include <cstdint>

namespace quindle::contours {

// Number of spots of a buffer that may be read (false, 0 for a buffer without storage).
inline bool spotCount(const CContours& store, int buf, int& count) {
    count = 0;
    if (buf < 0 || buf >= CContours::kBuffers || !store.pSpots[buf])
        return false;
    count = std::clamp(store.nSpots[buf], 0, store.maxSpotIdx[buf] + 1);
    return true;
}

// Index of spot s's first corner record in buffer buf's corner array: in CornerPoints when the corners are
// kept by pointer, in MinMaxPoints when by index. -1 when the spot has no corner, the buffer no corner
// arrays, or the records do not lie wholly inside the array (by pointer also for a pointer that is not on
// a record boundary).
inline long long cornerRecordIndex(CContours& store, int buf, const SPOT_INFO& s) {
    if (s.nCorners <= 0 || !store.pCorners[0][buf])
        return -1;
    const long long cap = store.cornerCap[buf];
    long long at = -1;
    if (store.cornerByPointer) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(store.CornerPoints(buf));
        const uintptr_t first = reinterpret_cast<uintptr_t>(s.FirstCorner.pointer);
        if (first < base || (first - base) % sizeof(CORNER_POINT) != 0)
            return -1;
        at = static_cast<long long>((first - base) / sizeof(CORNER_POINT));
    } else if (store.cornerByIndex) {
        at = s.FirstCorner.index;
    }
    return at < 0 || at + s.nCorners > cap ? -1 : at;
}

} // namespace quindle::contours
