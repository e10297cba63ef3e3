/*
 * Finds the groups by flood fill with an explicit stack: a row-by-row scan takes the next set cell
 * as a seed, and all cells reachable from it are measured and cleared before the scan moves on.
 */
#include "imaging/binarise/InkGroups.h"

#include <algorithm>

namespace quindle::imaging {

std::vector<InkGroup> EightConnectedGroups(std::vector<uint8_t>& mask, int w, int h) {
    std::vector<InkGroup> groups;
    // A mask that is too short gives no groups and is left untouched.
    if (w <= 0 || h <= 0 || mask.size() < size_t(w) * size_t(h))
        return groups;
    std::vector<int> stack;
    for (size_t start = 0; start < size_t(w) * size_t(h); ++start) {
        if (!mask[start])
            continue;
        mask[start] = 0;
        stack.assign(1, int(start));
        const int sx = int(start % size_t(w)), sy = int(start / size_t(w));
        InkGroup g{sx, sy, sx, sy, 0};
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++g.area;
            // With w = 5, p = 7 is column 2 of row 1.
            const int px = p % w, py = p / w;
            g.left = std::min(g.left, px);
            g.right = std::max(g.right, px);
            g.top = std::min(g.top, py);
            g.bottom = std::max(g.bottom, py);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                        continue;
                    const size_t q = size_t(ny) * size_t(w) + size_t(nx);
                    if (mask[q]) {
                        // Cleared when pushed, not when popped; otherwise a cell with several set
                        // neighbours could be stacked and counted in area more than once.
                        mask[q] = 0;
                        stack.push_back(int(q));
                    }
                }
        }
        groups.push_back(g);
    }
    return groups;
}

} // namespace quindle::imaging
