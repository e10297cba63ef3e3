// The bar search of the police-document rotation: dark bars in brightness profiles and the pairs of bars
// at the layout's known distances.
#pragma once

#include <cstdint>
#include <vector>

namespace quindle::colour {

// Entries of a profile that are dark bars: below the level a quarter of the way from the second smallest
// local minimum to the maximum, a minimum within 7 entries on each side, and with an entry at least as
// high as the level a quarter below the maximum among the 7 entries before and after (sides within 8 of
// the profile's ends are not tested). At most 64 bars, each at least 9 entries after the previous one.
std::vector<int> findProfileBars(const std::vector<int64_t>& profile);

// Midpoint (i + j) / 2 of the first pair of bars (in list order) whose distance differs from period by at
// most (period + 8) >> 4; -1 when no pair does.
int findBarPair(const std::vector<int>& bars, int period);

} // namespace quindle::colour
