// Grey levels of the line finding: the threshold of a plane from its histogram hills, and the regions of
// a plane that hold light print on a darker ground, found by the library's inversion test.
#pragma once

#include "QuindleColour.h"

#include "CMat.h"
#include "TextLineBoxes.h"

#include "CImage.h"

#include <algorithm>
#include <vector>

namespace quindle_tools::text_lines_detail {

// The share of a plane's pixels below t, from every fourth row.
inline float inkShare(const CImage& plane, int t) {
    long long below = 0, total = 0;
    for (int y = 0; y < plane.GetHeight(); y += 4) {
        const BYTE* row = plane.GetPtrXY(0, y);
        for (int x = 0; x < plane.GetWidth(); ++x)
            below += row[x] < t;
        total += plane.GetWidth();
    }
    return total ? static_cast<float>(below) / static_cast<float>(total) : 0.0f;
}

// The threshold of a whole plane lies below its background hill by twice the hill's left width (the
// factor in 128ths of ThresholdFromHills): the faint patterns of a card's ground lie within that.
constexpr int kWholePlaneFactor = 256;

// Print covers less of a page or card than this share; a threshold that makes more of it ink has taken a
// tinted ground for ink.
constexpr float kMaxInkShare = 0.3f;

// The grey level below which a plane's pixels count as ink: below the background hill of its 64-bin
// histogram by its left width (the library's hills and threshold rule, at the share the library's own
// field thresholds use), which keeps grey print. On a whole plane the background is the brightest hill;
// where that threshold would make too much of the plane ink (a plane whose ground is partly tinted), it
// goes down to the middle between the darkest and the brightest hill. In an inverted region (light print
// made dark) the background is the hill next to the darkest, the ground the print lies on. 128 without
// hills.
inline unsigned char histogramThreshold(CImage& plane, bool inverted = false) {
    CMat mat;
    HIST_HILL hills[8] = {};
    const CRect all(0, 0, plane.GetWidth(), plane.GetHeight());
    const int n = mat.FindImageHistHills(plane, &all, hills, 8);
    if (n <= 0)
        return 128;
    int confidence = 0;
    int t = 0;
    if (inverted) {
        t = mat.ThresholdFromHills(hills, std::min(n, 2), 0, 150, &confidence);
    } else {
        t = mat.ThresholdFromHills(hills, n, 0, kWholePlaneFactor, &confidence);
        if (n >= 2 && inkShare(plane, t) > kMaxInkShare)
            t = std::min(t, (hills[0].position + hills[n - 1].position) / 2 + 8);
    }
    return static_cast<unsigned char>(std::clamp(t, 1, 254));
}

// Light print on a darker ground is looked for in tiles of this many pixels: a tile of enough contrast
// (its 5 % and 95 % levels this far apart) that the library's inversion test would invert holds light
// print. Tiles that touch make one region, segmented again inverted; a region is at least kMinLightTiles
// tiles (a word of print, not a highlight) and twice as wide as high.
constexpr int kLightTile = 24;
constexpr int kMinTileContrast = 48;
constexpr int kMinLightTiles = 3;

// The 5 % and 95 % levels of a tile and its median, in steps of 4 grey levels from every second pixel
// of every second row: enough to pass over the tiles that cannot hold light print.
struct TileLevels {
    int low, median, high;
};

inline TileLevels tileLevels(const CImage& plane, int x0, int y0, int size) {
    int hist[64] = {};
    for (int y = y0; y < y0 + size; y += 2) {
        const BYTE* row = plane.GetPtrXY(x0, y);
        for (int x = 0; x < size; x += 2)
            ++hist[row[x] >> 2];
    }
    const int total = (size / 2) * (size / 2), cut = total / 20;
    TileLevels t{0, 0, 63};
    int sum = 0;
    while (t.low < 63 && sum + hist[t.low] <= cut)
        sum += hist[t.low++];
    sum = 0;
    while (t.median < 63 && sum + hist[t.median] <= total / 2)
        sum += hist[t.median++];
    sum = 0;
    while (t.high > 0 && sum + hist[t.high] <= cut)
        sum += hist[t.high--];
    return {4 * t.low, 4 * t.median, 4 * t.high + 3};
}

// Boxes of the regions of a plane that hold light print on a darker ground.
inline std::vector<Box> lightPrintRegions(const CImage& plane) {
    const int w = plane.GetWidth(), h = plane.GetHeight();
    const int cols = w / kLightTile, rows = h / kLightTile;
    std::vector<Box> regions;
    if (cols < 1 || rows < 1)
        return regions;
    std::vector<char> light(static_cast<size_t>(cols) * rows, 0);
    CImage tile(kLightTile, kLightTile, 8);
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            const TileLevels t = tileLevels(plane, tx * kLightTile, ty * kLightTile, kLightTile);
            // The inversion test turns a tile most of whose pixels lie below the middle of its two
            // levels: one whose median lies above cannot be one (dark print on paper, nearly all tiles).
            if (t.high - t.low < kMinTileContrast || 2 * t.median > t.low + t.high + 8)
                continue;
            for (int y = 0; y < kLightTile; ++y) {
                const BYTE* src = plane.GetPtrXY(tx * kLightTile, ty * kLightTile + y);
                std::copy(src, src + kLightTile, tile.GetPtrXY(0, y));
            }
            const BYTE centre = tile.GetPtrXY(kLightTile / 2, kLightTile / 2)[0];
            If_Need_Invert_Do(tile);
            // An inverted tile has every pixel away from its edges complemented.
            light[static_cast<size_t>(ty) * cols + tx] =
                tile.GetPtrXY(kLightTile / 2, kLightTile / 2)[0] != centre;
        }
    std::vector<char> seen(light.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < light.size(); ++start) {
        if (seen[start] || !light[start])
            continue;
        Box b{cols, rows, -1, -1};
        int count = 0;
        seen[start] = 1;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            const int cx = cell % cols, cy = cell / cols;
            b.left = std::min(b.left, cx), b.right = std::max(b.right, cx);
            b.top = std::min(b.top, cy), b.bottom = std::max(b.bottom, cy);
            ++count;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                        continue;
                    const size_t k = static_cast<size_t>(ny) * cols + nx;
                    if (!seen[k] && light[k]) {
                        seen[k] = 1;
                        stack.push_back(static_cast<int>(k));
                    }
                }
        }
        // Print runs in lines: a region of light print is at least twice as wide as high (the highlights
        // of a photo gather in blocks).
        if (count >= kMinLightTiles && b.right - b.left + 1 >= 2 * (b.bottom - b.top + 1))
            regions.push_back({std::max(b.left - 2, 0) * kLightTile, std::max(b.top - 1, 0) * kLightTile,
                               std::min((b.right + 3) * kLightTile, w) - 1,
                               std::min((b.bottom + 2) * kLightTile, h) - 1});
    }
    return regions;
}

} // namespace quindle_tools::text_lines_detail
