// Shared fixtures of the contour-store tests: a store on the heap and spots whose paths are written
// straight into a buffer's heap, as a collector or the edge detector would leave them.
#pragma once

#include "CContours.h"

#include "support/PathWalk.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace spot_fixtures {

inline std::unique_ptr<CContours> makeStore() {
    return std::make_unique<CContours>();
}

// Appends a spot with the given path at index nSpots[buf]; every other field is cleared. Returns its
// index.
inline int addRawSpot(CContours& c, int buf, int startX, int startY, const std::vector<BYTE>& codes,
                      int extraRoom = 0) {
    int left = 0;
    BYTE* at = c.Heap_GetFreeSpace(buf, left);
    const int idx = c.nSpots[buf];
    SPOT_INFO& s = c.pSpots[buf][idx];
    std::memset(&s, 0, sizeof s);
    if (!codes.empty())
        std::memcpy(at, codes.data(), codes.size());
    c.Heap_AllocSpace(buf, static_cast<int>(codes.size()) + extraRoom);
    s.pPath = at;
    s.PathLen = static_cast<UINT32>(codes.size());
    s.StartX = s.OrgX = static_cast<INT16>(startX);
    s.StartY = s.OrgY = static_cast<INT16>(startY);
    s.EndLink = s.StartLink = -1;
    s.PrevInChain = s.NextInChain = -1;
    c.nSpots[buf] = idx + 1;
    return idx;
}

inline std::vector<BYTE> pathOf(const SPOT_INFO& s) {
    return std::vector<BYTE>(s.pPath, s.pPath + s.PathLen);
}

// Codes from a compact text: L R U D for the straight steps, 7 9 1 3 for up-left, up-right,
// down-left and down-right (the keypad layout).
inline std::vector<BYTE> codes(const std::string& text) {
    std::vector<BYTE> out;
    for (char ch : text) {
        switch (ch) {
        case 'L':
            out.push_back(kCodeLeft);
            break;
        case 'R':
            out.push_back(kCodeRight);
            break;
        case 'U':
            out.push_back(kCodeUp);
            break;
        case 'D':
            out.push_back(kCodeDown);
            break;
        case '7':
            out.push_back(kCodeUpLeft);
            break;
        case '9':
            out.push_back(kCodeUpRight);
            break;
        case '1':
            out.push_back(kCodeDownLeft);
            break;
        case '3':
            out.push_back(kCodeDownRight);
            break;
        default:
            break;
        }
    }
    return out;
}

// End point of a path walked from its start.
inline void walkEnd(const SPOT_INFO& s, int& x, int& y) {
    path_walk::pathEnd(s, x, y);
}

// A point list entry pair for AddChainFromCoords: the packed point and a value that is not read.
inline void pushPoint(std::vector<int>& list, int x, int y) {
    list.push_back((y << 16) | (x & 0xFFFF));
    list.push_back(0);
}

} // namespace spot_fixtures
