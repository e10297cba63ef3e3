// The contour store as the line finding uses it: capacities sized for the image, and the state an
// earlier image leaves that must not reach the next one.
#pragma once

#include "QuindleContours.h"

#include "CContours.h"

#include <algorithm>

namespace quindle_tools::text_lines_detail {

// Capacities for an image: glyph outlines (spots) and chains. Measured on the shared material (spots
// collected per million pixels, at each plane's own threshold): the card planes 390 to 1,030, eurotext
// 650, the composed two-column page 460, the shipped 200-DPI page tiled over a page 1,680; a dense
// printed page at 300 DPI runs to about 2,000 (15,000 to 25,000 outlines for 3,300 x 2,550 pixels, with
// holes). Room for 2,000 per million pixels, never below the 4,000 the card pipelines use, covers all of
// them; a plane that still fills its buffer is collected again with twice the room, up to what the
// chains' 16-bit spot links address (the store's heap grows with the cube of the spot count, so room far
// beyond the need is not cheap). Chains: a quarter of the spots.
constexpr int kSpotsPerMegapixel = 2000;

struct StoreSize {
    int spots, chains;
};

inline StoreSize storeSizeFor(long long spotsWanted) {
    StoreSize s;
    s.spots = static_cast<int>(
        std::clamp<long long>(spotsWanted, CContours::kDefaultSpots, CContours::kMaxCollectedSpots));
    // Round up to a thousand, so that images of nearly one size share one allocation.
    s.spots = std::min((s.spots + 999) / 1000 * 1000, static_cast<int>(CContours::kMaxCollectedSpots));
    s.chains = std::max(s.spots / 4, static_cast<int>(CContours::kDefaultChains));
    return s;
}

inline StoreSize storeSizeFor(int width, int height) {
    const long long pixels = static_cast<long long>(std::max(width, 0)) * std::max(height, 0);
    return storeSizeFor(pixels * kSpotsPerMegapixel / 1000000);
}

// ReInitializMem keeps the buffers when buffer 0 already has these capacities.
inline void sizeStore(const StoreSize& s) {
    mainContours.ReInitializMem(s.spots, s.chains);
}

// Whether a collection filled buffer buf; grows the store to twice its room when it did and there is
// room to grow (every buffer is emptied then).
inline bool growWhenFull(int buf) {
    const int capacity = mainContours.maxSpotIdx[buf] + 1;
    if (mainContours.nSpots[buf] < capacity || capacity >= CContours::kMaxCollectedSpots)
        return false;
    sizeStore(storeSizeFor(2LL * capacity));
    return true;
}

// The join reads the stored rules, the delimiter candidates and the frame chains of buffers 0 to 2; an
// earlier image's must not keep the lines of this one apart (or join them across a comma that was there).
inline void forgetPreviousImage() {
    for (int b = 0; b < 3; ++b) {
        mainContours.Clear_V_Lines(b);
        GetDelimiters(b).RemoveAll();
        mainContours.nChains[b] = 0;
        mainContours.firstChain[b] = 0;
    }
}

} // namespace quindle_tools::text_lines_detail
