// The 8-connected groups of ink of a mask: their boxes and pixel counts.
#pragma once

#include <cstdint>
#include <vector>

namespace quindle::imaging {

struct InkGroup {
    int left, top, right, bottom, area;
};

// The 8-connected groups of the set cells of a w x h mask laid out row by row, in the order of their first
// cell in that layout. The mask is cleared as its groups are taken.
std::vector<InkGroup> EightConnectedGroups(std::vector<uint8_t>& mask, int w, int h);

} // namespace quindle::imaging
