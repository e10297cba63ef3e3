// The readable spots of a buffer, for the contour painters, threshold-map builders and the filters that
// walk the store's spots.
#pragma once

#include "contours/CContours.h"

#include <algorithm>

namespace quindle::contours {

// Number of spots of a buffer that may be read (false, 0 for a buffer without storage).
inline bool spotCount(const CContours& store, int buf, int& count) {
    count = 0;
    if (buf < 0 || buf >= CContours::kBuffers || !store.pSpots[buf])
        return false;
    count = std::clamp(store.nSpots[buf], 0, store.maxSpotIdx[buf] + 1);
    return true;
}

} // namespace quindle::contours
