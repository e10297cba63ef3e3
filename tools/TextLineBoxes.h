// Boxes of the line finding: inclusive pixel rectangles, their overlaps, and the search for neighbouring
// boxes on the same rows, which keeps the pairwise steps of the line finding linear in the boxes.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace quindle_tools::text_lines_detail {

struct Box {
    int left, top, right, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

inline int rowOverlap(const Box& a, const Box& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
}

inline Box unite(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

inline long long area(const Box& b) {
    return static_cast<long long>(b.width()) * b.height();
}

inline long long intersection(const Box& a, const Box& b) {
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const int h = rowOverlap(a, b);
    return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

// Rows of pixels that one band of the neighbour search covers.
constexpr int kBandShift = 5;

// Calls visit(i, j) once for every pair of boxes that share rows, with box j starting at or right of the
// left of box i and no farther right of box i's right edge than reach(i); the boxes are sought among
// those of the same bands of 32 rows, sorted by their left edge. visit may enlarge box i (a merge) or
// return false to end the search; box(k) gives the box of item k, skip(k) leaves item k out.
template <class BoxOf, class Reach, class Skip, class Visit>
void forRowNeighbours(int count, BoxOf box, Reach reach, Skip skip, Visit visit) {
    struct Entry {
        int band, left, item;
    };
    std::vector<Entry> entries;
    for (int k = 0; k < count; ++k) {
        if (skip(k))
            continue;
        const Box b = box(k);
        for (int band = b.top >> kBandShift; band <= (b.bottom >> kBandShift); ++band)
            entries.push_back({band, b.left, k});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.band != b.band ? a.band < b.band : a.left != b.left ? a.left < b.left : a.item < b.item;
    });
    for (size_t e = 0; e < entries.size(); ++e) {
        const int i = entries[e].item, band = entries[e].band;
        for (size_t f = e + 1; f < entries.size() && entries[f].band == band; ++f) {
            const int j = entries[f].item;
            if (skip(i))
                break;
            if (skip(j))
                continue;
            const Box a = box(i), b = box(j);
            if (b.left > a.right + reach(i))
                break;
            // A pair that shares several bands is visited in the first of them only.
            if (rowOverlap(a, b) <= 0 || band != (std::max(a.top, b.top) >> kBandShift))
                continue;
            if (!visit(i, j))
                return;
        }
    }
}

} // namespace quindle_tools::text_lines_detail
