// Shared pieces of the character-chain stages: the spot kinds written by chain location and the
// process-wide spot list through which a chain is walked and measured.
#pragma once

#include "ContourRecords.h"

class CContours;

// SPOT_INFO::Kind values written by chain location.
constexpr UINT16 kSpotTraced = 0;      // closed (traced) spot, not a candidate
constexpr UINT16 kSpotCandidate = 1;   // character candidate
constexpr UINT16 kSpotOpen = 2;        // open contour, or a spot that encloses too many others
constexpr UINT16 kSpotInChain = 3;     // member of a chain
constexpr UINT16 kSpotSorted = 13;     // spots ordered by SortSpots
constexpr UINT16 kSpotBoxLike = 16;    // box-like spot, not a character
constexpr UINT16 kSpotMarkBelow = 19;  // small mark below a much larger neighbour
constexpr UINT16 kSpotMarkAbove = 25;  // small mark above or level with a much larger neighbour
constexpr UINT16 kSpotDoubleSize = 28; // holds two small characters stacked one above the other

// The spot list: the last chain walked, with box areas and the two keep-masks of the top and bottom line
// fits. One process-wide work area, filled by FillSpotsList and read by the chain parameters, the receipt
// locator and the field stages; two chain walks must not run at the same time.
struct ChainSpotList {
    static constexpr int kCapacity = 256;
    int count;
    int ids[kCapacity];
    int areas[kCapacity]; // (Right - Left + 1) * (Bottom - Top + 1)
    int TopKeep[kCapacity];
    int BotKeep[kCapacity];
};

// Zero-initialised before any dynamic initialisation, so usable from every global constructor.
extern ChainSpotList g_chainSpotList;

namespace quindle::contours {

// Number of spots of the store's array spots (its buffer's spot count), so that a link or listed index
// outside it ends a walk instead of reading past the array; arrays that are not the store's own are
// trusted (INT_MAX).
int spotLimit(const CContours& store, const SPOT_INFO* spots);

} // namespace quindle::contours
