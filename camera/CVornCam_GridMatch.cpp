// The rectangles closed from the chart's printed lines turned into the 9 x 9 chart: implausible ones are
// dropped and merged ones cut, the pitch and slope come from neighbouring rectangles, the set must span
// eight pitches both ways, and the rectangles are assigned to a lattice of 81 centres around the middle
// cell.
#include "CVornCam_Utils.h"

#include "Trace.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kHistBins = 512;

float edgeY(const SPoint& a, const SPoint& b, float x) {
    const float dx = b.x - a.x;
    const float slope = dx != 0.0f ? (b.y - a.y) / dx : 0.0f;
    return a.y + slope * (x - a.x);
}

float edgeX(const SPoint& a, const SPoint& b, float y) {
    const float dy = b.y - a.y;
    const float slope = dy != 0.0f ? (b.x - a.x) / dy : 0.0f;
    return a.x + slope * (y - a.y);
}

// The mean distance of a histogram peak: the bins round peak p down to the first empty ones, trimmed
// from both ends while their counts are small (below an eighth of the peak, at least minCount).
float histogramPeakMean(const std::vector<int>& count, const std::vector<float>& sum, int p, int minCount) {
    const int t = std::max(count[p] / 8, minCount);
    int lo = p;
    while (lo > 0 && count[lo] != 0)
        --lo;
    while (lo < p && count[lo] <= t)
        ++lo;
    int hi = p;
    while (hi < kHistBins - 1 && count[hi] != 0)
        ++hi;
    while (hi > p && count[hi] < t)
        --hi;
    float total = 0.0f;
    int n = 0;
    for (int b = lo; b <= hi; ++b) {
        total += sum[b];
        n += count[b];
    }
    return n > 0 ? total / static_cast<float>(n) : 0.0f;
}

int fullestBin(const std::vector<int>& count) {
    int best = 0;
    for (int b = 1; b < kHistBins; ++b)
        if (count[b] > count[best])
            best = b;
    return best;
}

// Order of the rectangles: by row (key cy - slope * cx, rows closer than half a cell height share one),
// within a row by cx.
int comparePatches(const CALIB_CELL& a, const CALIB_CELL& b, float slope, float cellHeight) {
    const float ka = a.centre.y - slope * a.centre.x, kb = b.centre.y - slope * b.centre.x;
    if (std::fabs(ka - kb) < cellHeight / 2.0f) {
        if (a.centre.x == b.centre.x)
            return 0;
        return a.centre.x < b.centre.x ? -1 : 1;
    }
    return ka < kb ? -1 : 1;
}

// The row comparison is not transitive near a row's tolerance, so the rectangles are ordered by an
// insertion sort, which stays within the array whatever the comparison answers.
void sortPatches(CVector<CALIB_CELL>& patches, float slope, float cellHeight) {
    for (int i = 1; i < patches.count; ++i) {
        const CALIB_CELL item = patches[i];
        int j = i - 1;
        while (j >= 0 && comparePatches(item, patches[j], slope, cellHeight) < 0) {
            patches[j + 1] = patches[j];
            --j;
        }
        patches[j + 1] = item;
    }
}

} // namespace

namespace {

// The two edges of a rectangle that a cut crosses, each from its start corner to its end corner: top
// and bottom for a cut along x, left and right for a cut along y.
struct CutEdges {
    int startA, endA, startB, endB;
    bool alongX;
};

// Cuts rectangle index of patches into n = total / pitch + 0.5 pieces along the edges: the rectangle
// becomes the first piece and the others are appended; common borders lie 2 pixels inside each piece,
// and every cut point stays on its edge line. A new piece copies the whole record first.
void splitPatch(CVector<CALIB_CELL>& patches, int index, float total, float pitch, const CutEdges& e) {
    const int n = static_cast<int>(total / pitch + 0.5f);
    const CALIB_CELL whole = patches[index];
    const SPoint* c = whole.corners;
    const auto along = [&](const SPoint& p) { return e.alongX ? p.x : p.y; };
    const float stepA = (along(c[e.endA]) - along(c[e.startA])) / static_cast<float>(n);
    const float stepB = (along(c[e.endB]) - along(c[e.startB])) / static_cast<float>(n);
    // Corner `corner` of piece at position t along the edge that runs from `from` to `to`.
    const auto place = [&](CALIB_CELL& piece, int corner, int from, int to, float t) {
        SPoint& p = piece.corners[corner];
        if (e.alongX)
            p = SPoint{t, edgeY(c[from], c[to], t)};
        else
            p = SPoint{edgeX(c[from], c[to], t), t};
    };
    const auto cut = [&](CALIB_CELL& piece, int k, bool atStart) {
        const float a = along(c[e.startA]) + static_cast<float>(k) * stepA + (atStart ? 2.0f : -2.0f);
        const float b = along(c[e.startB]) + static_cast<float>(k) * stepB + (atStart ? 2.0f : -2.0f);
        place(piece, atStart ? e.startA : e.endA, e.startA, e.endA, a);
        place(piece, atStart ? e.startB : e.endB, e.startB, e.endB, b);
    };
    cut(patches[index], 1, false);
    patches[index].centre = PatchCentre(patches[index]);
    for (int k = 1; k < n; ++k) {
        CALIB_CELL piece = whole;
        cut(piece, k, true);
        if (k < n - 1)
            cut(piece, k + 1, false);
        piece.centre = PatchCentre(piece);
        patches.Add(piece);
    }
}

} // namespace

void CVornCam_Utils::SplitPatchX(int index, float total, float pitch) {
    splitPatch(m_patches, index, total, pitch,
               CutEdges{kTopLeft, kTopRight, kBottomLeft, kBottomRight, true});
}

void CVornCam_Utils::SplitPatchY(int index, float total, float pitch) {
    splitPatch(m_patches, index, total, pitch,
               CutEdges{kTopLeft, kBottomLeft, kTopRight, kBottomRight, false});
}

int CVornCam_Utils::MatchChartGrid(CImage& colourImage) {
    const int w = colourImage.GetWidth(), h = colourImage.GetHeight();

    // Plausible rectangles: taller than a eighteenth of the image, narrower than an eighth. The image is
    // the crop around the grid lines; without them it is the whole photograph, and a chart less than about
    // half as tall as the photograph keeps no rectangle.
    float widthSum = 0.0f, heightSum = 0.0f;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    int kept = 0;
    for (int i = 0; i < m_patches.count;) {
        CALIB_CELL& p = m_patches[i];
        const SPoint* c = p.corners;
        const int wTop = RoundFloatToInt(c[kTopRight].x - c[kTopLeft].x);
        const int wBottom = RoundFloatToInt(c[kBottomRight].x - c[kBottomLeft].x);
        const int hLeft = RoundFloatToInt(c[kBottomLeft].y - c[kTopLeft].y);
        const int hRight = RoundFloatToInt(c[kBottomRight].y - c[kTopRight].y);
        if (!(hLeft > 2 * h / 36 && hRight > 2 * h / 36 && wTop < w / 8 && wBottom < w / 8)) {
            m_patches.RemoveAt(i, 1);
            continue;
        }
        p.centre = PatchCentre(p);
        widthSum += static_cast<float>(wTop + wBottom);
        heightSum += static_cast<float>(hLeft + hRight);
        if (kept == 0) {
            minX = maxX = p.centre.x;
            minY = maxY = p.centre.y;
        } else {
            minX = std::min(minX, p.centre.x), maxX = std::max(maxX, p.centre.x);
            minY = std::min(minY, p.centre.y), maxY = std::max(maxY, p.centre.y);
        }
        ++kept;
        ++i;
    }
    if (kept == 0)
        return -1;
    const float avW0 = widthSum / static_cast<float>(2 * kept);
    const float avH0 = heightSum / static_cast<float>(2 * kept);
    g_calibCellHeight = avH0;
    const float midX = (minX + maxX) / 2.0f, midY = (minY + maxY) / 2.0f;

    // Merged rectangles: about two pitches or more wide (or tall) are cut into pieces of one pitch. A
    // pitch below one pixel comes only from degenerate rectangles and cuts nothing.
    for (int i = 0; i < m_patches.count; ++i) {
        const SPoint* c = m_patches[i].corners;
        const float widths = (c[kTopRight].x - c[kTopLeft].x) + (c[kBottomRight].x - c[kBottomLeft].x);
        if (avW0 >= 1.0f && widths >= 3.8f * avW0)
            SplitPatchX(i, widths / 2.0f, avW0);
        const SPoint* d = m_patches[i].corners;
        const float heights = (d[kBottomLeft].y - d[kTopLeft].y) + (d[kBottomRight].y - d[kTopRight].y);
        if (avH0 >= 1.0f && heights >= 3.8f * avH0)
            SplitPatchY(i, heights / 2.0f, avH0);
    }

    // Pitch and slope from neighbouring rectangles near the middle.
    std::vector<int> hCount(kHistBins, 0), vCount(kHistBins, 0);
    std::vector<float> hSum(kHistBins, 0.0f), vSum(kHistBins, 0.0f);
    float hTotal = 0.0f, vTotal = 0.0f, slopeSum = 0.0f;
    int hN = 0, vN = 0, slopeN = 0;
    const auto near = [&](const CALIB_CELL& p) {
        return std::fabs(p.centre.x - midX) < 3.5f * avW0 && std::fabs(p.centre.y - midY) < 3.5f * avH0;
    };
    const auto enter = [&](std::vector<int>& count, std::vector<float>& sum, float d) {
        if (d < static_cast<float>(kHistBins)) {
            ++count[static_cast<int>(d)];
            sum[static_cast<int>(d)] += d;
        }
    };
    for (int i = 0; i < m_patches.count; ++i) {
        if (!near(m_patches[i]))
            continue;
        for (int j = 0; j < m_patches.count; ++j) {
            if (j == i || !near(m_patches[j]))
                continue;
            const float dx = m_patches[i].centre.x - m_patches[j].centre.x;
            const float dy = m_patches[i].centre.y - m_patches[j].centre.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(dx) >= 0.5f * avW0) {
                if (std::fabs(dy) < 0.5f * avH0 && std::fabs(dx) > 0.75f * avW0 &&
                    std::fabs(dx) < 1.25f * avW0) {
                    ++hN;
                    hTotal += d;
                    enter(hCount, hSum, d);
                    if (std::fabs(dy) < std::fabs(dx)) {
                        slopeSum += dy / dx;
                        ++slopeN;
                    }
                }
            } else if (std::fabs(dy) > 0.75f * avH0 && std::fabs(dy) < 1.25f * avH0) {
                ++vN;
                vTotal += d;
                enter(vCount, vSum, d);
            }
        }
    }
    const float avW = hN > 5 ? hTotal / static_cast<float>(hN) : avW0 + 3.0f;
    const float avH = vN > 5 ? vTotal / static_cast<float>(vN) : avH0 + 3.0f;
    const float slope = slopeN > 5 ? slopeSum / static_cast<float>(slopeN) : g_calibLineSlope;
    Trace("\navW=%8.3f / avWhist=%8.3f  avH=%8.3f / avHhist=%8.3f\n\n", avW,
          histogramPeakMean(hCount, hSum, fullestBin(hCount), 3), avH,
          histogramPeakMean(vCount, vSum, fullestBin(vCount), 4));

    // The set must span eight pitches in both directions.
    const float g = g_calibLineSlope;
    const float spanX = std::fabs(maxX - minX), spanY = std::fabs(maxY - minY);
    if (!(avW > 0.0f && avH > 0.0f && std::fabs((spanX - std::fabs(spanY * g)) / avW - 8.0f) <= 0.5f &&
          std::fabs((spanY - std::fabs(spanX * g)) / avH - 8.0f) <= 0.5f))
        return -1;

    sortPatches(m_patches, g, g_calibCellHeight);

    int middle = -1;
    for (int i = 0; i < m_patches.count; ++i) {
        const SPoint& c = m_patches[i].centre;
        if (std::fabs(c.x - midX) < 0.5f * avW0 && std::fabs(c.y - midY) < 0.5f * avH0)
            middle = i;
    }
    if (middle < 0) {
        int nearest = -1, nearestArea = 0;
        for (int i = 0; i < m_patches.count; ++i) {
            const SPoint* c = m_patches[i].corners;
            const int area =
                RoundFloatToInt((c[kTopRight].x - c[kBottomLeft].x) * (c[kBottomRight].y - c[kTopLeft].y));
            if (c[kBottomLeft].x < midX && midX < c[kTopRight].x && c[kTopLeft].y < midY &&
                midY < c[kBottomRight].y && (nearest < 0 || area < nearestArea)) {
                nearest = i;
                nearestArea = area;
            }
        }
        if (nearest >= 0) {
            const SPoint* c = m_patches[nearest].corners;
            Trace("\n\nMid Ind not Found ! - mostNear is: %2d  ltX=%4d ltY=%4d, rbX=%4d rbY=%4d\n\n", nearest,
                  static_cast<int>(c[kTopLeft].x), static_cast<int>(c[kTopLeft].y),
                  static_cast<int>(c[kBottomRight].x), static_cast<int>(c[kBottomRight].y));
        }
        return -1;
    }

    // Lattice of the 81 centres round the middle cell, and the rectangle that lies on each.
    const float theta = std::atan(slope);
    const float cosT = std::cos(theta), sinT = std::sin(theta);
    const SPoint mid = m_patches[middle].centre;
    for (int r = -4; r <= 4; ++r) {
        for (int c = -4; c <= 4; ++c) {
            const int index = (r + 4) * kChartSide + (c + 4);
            const float x = mid.x + static_cast<float>(c) * cosT * avW - static_cast<float>(r) * sinT * avH;
            const float y = mid.y + static_cast<float>(c) * sinT * avW + static_cast<float>(r) * cosT * avH;
            CALIB_CELL& cell = m_cells[index];
            int found = -1;
            for (int i = 0; i < m_patches.count && found < 0; ++i) {
                const SPoint& pc = m_patches[i].centre;
                if (std::fabs(pc.x - x) < 0.25f * cosT * avW && std::fabs(pc.y - y) < 0.25f * cosT * avH)
                    found = i;
            }
            if (found >= 0) {
                cell = m_patches[found];
                cell.matched = 1;
            } else {
                cell.centre = SPoint{x, y};
                cell.matched = 0;
            }
            m_idealCells[index].centre = SPoint{x, y};
            m_idealCells[index].matched = cell.matched;
        }
    }
    for (CALIB_CELL& cell : m_cells)
        MeasureCellColor(colourImage, cell);
    return 0;
}
