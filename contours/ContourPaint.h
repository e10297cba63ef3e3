// Helpers shared by the contour painters and threshold-map builders: the readable spots of a buffer and the
// walk of a spot path pixel by pixel (rows are read through the RowTable of ImageAccess.h).
#pragma once

#include "contours/CContours.h"
#include "contours/ChainCodeSteps.h"
#include "contours/ContourRecords.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstddef>

namespace quindle::paint {

// Number of spots of a buffer that may be read (false, 0 for a buffer without storage).
inline bool spotCount(const CContours& store, int buf, int& count) {
    count = 0;
    if (buf < 0 || buf >= CContours::kBuffers || !store.pSpots[buf])
        return false;
    count = std::clamp(store.nSpots[buf], 0, store.maxSpotIdx[buf] + 1);
    return true;
}

// Walks the path from its start: visit(x, y, dx, dy) at the start point (with the first valid step) and
// at the point after each step code (with that step). Bytes that are no step code are skipped. With
// includeEnd false the point after the last code is left out.
template <class Visit> void walkPath(const SPOT_INFO& s, bool includeEnd, Visit visit) {
    const BYTE* path = s.pPath;
    const UINT32 len = path ? s.PathLen : 0;
    int x = s.StartX, y = s.StartY;
    int fdx = 0, fdy = 0;
    for (UINT32 i = 0; i < len; ++i)
        if (chaincode::kSteps.isStep[path[i]]) {
            fdx = chaincode::kSteps.dx[path[i]];
            fdy = chaincode::kSteps.dy[path[i]];
            break;
        }
    if (len > 0 || includeEnd)
        visit(x, y, fdx, fdy);
    for (UINT32 i = 0; i < len; ++i) {
        const BYTE code = path[i];
        if (!chaincode::kSteps.isStep[code])
            continue;
        const int dx = chaincode::kSteps.dx[code], dy = chaincode::kSteps.dy[code];
        x += dx;
        y += dy;
        if (i + 1 < len || includeEnd)
            visit(x, y, dx, dy);
    }
}

} // namespace quindle::paint
