// Registration of an ultraviolet reference on the contours of a document's ultraviolet image: candidate
// areas from the 32-pixel cells of the image's contour points, then a coarse-to-fine search over four
// mask pyramid levels in which the correspondence tables of sampled edge points of the reference vote
// for the displacement, checked at the three finer levels by the share of reference points that find a
// distinct peak.
#include "QuindleUV.h"

#include "CContours.h"
#include "RandomGenerator.h"
#include "contours/ChainCodeSteps.h"
#include "numeric/Rounding.h"

#include "CCorresTable.h"
#include "CPyramid.h"
#include "CrtRand.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Finds the displacement that, added to a reference coordinate, gives the document coordinate.
// MatchFind drives it: PrepareData turns the contour store into points and candidate areas, ToPyr
// draws both point sets into mask pyramids, and ChainMskLoc picks the reference points worth
// sampling. registerCandidate then refines one start displacement from level 3 down to 0, with
// MatchGrade accepting or dropping it on the way. The store must already hold the contours of the
// image being matched, and the reference its points, flags and reference rectangle.
constexpr int kLevels = 4;
constexpr int kCoarseRadius = 10; // 21 x 21 displacements at 1/8 scale: +-80 pixels
constexpr int kFineRadius = 1;
constexpr int kTableWindow = 2;
constexpr int kMaxSamples = 50;
constexpr int kImageMargin = 30; // contour points nearer the border are not taken
constexpr int kMinPerimeter = 21;
constexpr int kMinGridArea = 101; // smaller spots give points but occupy no cell
constexpr int kEdgeMargin = 15;
// The limits are reciprocal, about 0.9 to 1.11, so too large and too small are treated alike.
constexpr float kMinRatio = 0.9f, kMaxRatio = 1.0f / 0.9f;

int width(const RECT& r) {
    return r.right - r.left;
}
int height(const RECT& r) {
    return r.bottom - r.top;
}
// Rectangles that only touch count as overlapping.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The largest score of a table (row by row, strictly greater replaces) when above 0: its row and column.
bool tablePeak(const CCorresTable& t, int& row, int& col) {
    const int side = t.GetSide();
    float best = 0.0f;
    bool found = false;
    // When no score is above 0, row and col keep the caller's values.
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            if (t.GetScore(r, c) > best) {
                best = t.GetScore(r, c);
                row = r, col = c, found = true;
            }
    return found;
}

// A distinct peak: the largest score is above 0 and above the (2r + 2)-th largest, so that the 2r + 1
// displacements along a straight stroke may tie but a wider plateau does not count.
bool distinctPeak(const CCorresTable& t, std::vector<float>& scratch) {
    const int side = t.GetSide();
    scratch.assign(t.GetScores(), t.GetScores() + size_t(side) * size_t(side));
    // Index k from zero is the (2r + 2)-th largest. For radius 2 that is the sixth: five equal top
    // scores still pass, six do not.
    const size_t k = size_t(2 * t.GetRadius() + 1);
    if (k >= scratch.size())
        return false;
    // Afterwards the first k + 1 entries include the largest score, so the maximum is sought among
    // them only. The reordering is why a copy is used.
    std::nth_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k), scratch.end(),
                     std::greater<float>());
    const float kth = scratch[k];
    const float top = *std::max_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k) + 1);
    return top > 0.0f && top > kth;
}

} // namespace

// Collects the image's contour points and groups their cells. False means that no group has an
// extent in both directions, and MatchFind then gives up.
bool CUVImage::PrepareData(int w, int h, std::vector<INT32>& xs, std::vector<INT32>& ys, UV_GROUP* groups,
                           int& count) const {
    count = 0;
    xs.clear(), ys.clear();
    if (w < 1 || h < 1)
        return false;
    const int cellsX = ((w - 1) >> kUVCellShift) + 1, cellsY = ((h - 1) >> kUVCellShift) + 1;
    std::vector<int> cells(size_t(cellsX) * size_t(cellsY), 0);
    for (int p = 0; p < 3; ++p) {
        const SPOT_INFO* spots = mainContours.pSpots[p];
        // Buffers in which the reference has no marks are left out, so their contours cannot form
        // candidates or draw votes.
        if (m_bEmpty[p] || !spots)
            continue;
        const int n = std::min(mainContours.nSpots[p], mainContours.maxSpotIdx[p] + 1);
        for (int i = 0; i < n; ++i) {
            const SPOT_INFO& s = spots[i];
            if (s.PathLen < UINT32(kMinPerimeter) || !s.pPath)
                continue;
            const bool inGrid = s.Area >= kMinGridArea;
            quindle::contours::walkPath(s, true, [&](int x, int y, int, int) {
                // Besides dropping border contours, this keeps the cell index in range, as x is at
                // most w - 30.
                if (x < kImageMargin || x > w - kImageMargin || y < kImageMargin || y > h - kImageMargin)
                    return;
                xs.push_back(x);
                ys.push_back(y);
                if (inGrid)
                    ++cells[size_t(y >> kUVCellShift) * size_t(cellsX) + size_t(x >> kUVCellShift)];
            });
        }
    }
    return MapSegmentation(cells, cellsX, cellsY, groups, count) >= 0;
}

// Draws every level from the full-size points instead of shrinking an image, so thin strokes do
// not fade. At level 3 the point (83, 160) sets pixel (10, 20).
void CUVImage::ToPyr(const std::vector<INT32>& xs, const std::vector<INT32>& ys, CPyramid& pyr) {
    const size_t n = std::min(xs.size(), ys.size());
    for (int level = 0; level < pyr.GetLevels(); ++level) {
        CImage& img = pyr[level];
        img.Set(0);
        const quindle::imaging::RowTable<BYTE> rows(img);
        const double scale = 1.0 / double(1 << level);
        for (size_t i = 0; i < n; ++i) {
            const int x = RoundDoubleToInt(xs[i] * scale), y = RoundDoubleToInt(ys[i] * scale);
            // Rounding can carry a point at the far edge one past the reduced image; such points
            // are dropped.
            if (x >= 0 && x < rows.width() && y >= 0 && y < rows.height())
                rows[y][x] = 255;
        }
    }
}

// Lists the mask points lying on an edge, in row order, with coordinates in the level's own scale.
void CUVImage::ChainMskLoc(const CImage& level, std::vector<CPoint>& points) {
    points.clear();
    if (!quindle::imaging::hasPixels(level, 8))
        return;
    const quindle::imaging::RowTable<const BYTE> rows(level);
    const int w = rows.width(), h = rows.height();
    // Too low a level gives no points. The width needs no such test, as the inner loop then does
    // not run.
    if (h < 2 * kEdgeMargin + 1)
        return;
    for (int y = kEdgeMargin; y < h - kEdgeMargin; ++y) {
        const BYTE* up = rows[y - 1];
        const BYTE* mid = rows[y];
        const BYTE* down = rows[y + 1];
        for (int x = kEdgeMargin; x < w - kEdgeMargin; ++x) {
            if (!mid[x])
                continue;
            const int zeros = !up[x - 1] + !up[x] + !up[x + 1] + !mid[x - 1] + !mid[x + 1] + !down[x - 1] +
                              !down[x] + !down[x + 1];
            // A pixel inside a filled patch has no black neighbour and a lone pixel has 8, so
            // neither is taken; one on a patch's straight side has 3 and is.
            if (zeros >= 3 && zeros <= 5)
                points.push_back(CPoint(x, y));
        }
    }
}

// Returns the share, 0 to 1, of sampled reference points whose table has a distinct peak around
// the given offset. The offset is in the level's scale, while m_xs and m_ys are full size and
// divided by s.
float CUVImage::MatchGrade(CPoint offset, const CImage& imageLevel, const CImage& refLevel, int s,
                           RandomGenerator& random) const {
    const size_t n = std::min(m_xs.size(), m_ys.size());
    if (!n || s < 1)
        return 0.0f;
    // One random point is tried from each run of 5 * s points: runs of 20, 10 and 5 for s = 4, 2
    // and 1. The radius is 2, 2 and 5.
    const size_t stride = size_t(5 * s);
    const int radius = std::max(5 / s, 2);
    CCorresTable table;
    std::vector<float> scratch;
    int hits = 0, samples = 0;
    for (size_t k = 0;; ++k) {
        const size_t at = stride * k + random.below(uint32_t(stride));
        if (at >= n)
            break;
        table.Init(radius, kTableWindow);
        table.BuildTable(refLevel, imageLevel, CPoint(m_xs[at] / s, m_ys[at] / s), offset);
        ++samples;
        hits += distinctPeak(table, scratch);
    }
    return samples ? float(hits) / float(samples) : 0.0f;
}

// Returns -1 on success, with offset in full-size pixels and grade from level 0, or else the level
// at which the grade fell below kUVMinGrade. offset is written only on success.
int CUVImage::registerCandidate(float startX, float startY, CPyramid& refPyr, CPyramid& imgPyr,
                                const std::vector<CPoint> edges[4], RandomGenerator& random, int offset[2],
                                float& grade) const {
    float ox = startX, oy = startY;
    CCorresTable sum, table;
    for (int level = kLevels - 1; level >= 0; --level) {
        const int n = level == kLevels - 1 ? kCoarseRadius : kFineRadius;
        const std::vector<CPoint>& points = edges[level];
        const size_t m = points.size();
        // Spreads up to 50 samples over the list: 230 points give runs of 4 with one random pick
        // each, 30 points give step 1 and all are used. With no points the loop ends at once.
        const size_t step = std::max<size_t>(m / kMaxSamples, 1);
        const CPoint rounded(RoundFloatToInt(ox), RoundFloatToInt(oy));
        sum.Init(n, kTableWindow);
        for (size_t k = 0; k < size_t(kMaxSamples); ++k) {
            const size_t at = k * step + random.below(uint32_t(step));
            if (at >= m)
                break;
            table.Init(n, kTableWindow);
            table.BuildTable(refPyr[level], imgPyr[level], points[at], rounded);
            table.SumTables(sum, sum);
        }
        // Without evidence the offset stays.
        int row = n, col = n;
        // The table's centre is no displacement: with n = 10, a peak in column 13 moves ox by 3.
        if (tablePeak(sum, row, col)) {
            ox += float(col - n);
            oy += float(row - n);
        }
        // The coarsest level is not graded; its result is first judged after refinement at level
        // 2.
        if (level < kLevels - 1) {
            grade = MatchGrade(CPoint(RoundFloatToInt(ox), RoundFloatToInt(oy)), imgPyr[level], refPyr[level],
                               1 << level, random);
            if (grade < kUVMinGrade)
                return level;
        }
        // Carries the offset to the next level's scale, but not after level 0: 23 at level 3
        // becomes 46 at level 2.
        if (level > 0)
            ox *= 2.0f, oy *= 2.0f;
    }
    offset[0] = RoundFloatToInt(ox);
    offset[1] = RoundFloatToInt(oy);
    return -1;
}

// Returns 1 with offset and grade for the first candidate that passes all levels; later candidates
// are not tried. Otherwise returns 0 with both zeroed. work receives the full-size point mask once
// candidate areas exist.
int CUVImage::MatchFind(int offset[2], int w, int h, CImage& work, float& grade) {
    offset[0] = offset[1] = 0;
    grade = 0.0f;
    std::vector<INT32> xs, ys;
    UV_GROUP groups[kUVMaxGroups];
    int count = 0;
    if (!PrepareData(w, h, xs, ys, groups, count))
        return 0;
    RandomGenerator random(CrtTimeSeed());
    CPyramid refPyr(kLevels, m_width, m_height, 1), imgPyr(kLevels, w, h, 1);
    ToPyr(m_xs, m_ys, refPyr);
    ToPyr(xs, ys, imgPyr);
    work = imgPyr[0];
    std::vector<CPoint> edges[kLevels];
    for (int level = 0; level < kLevels; ++level)
        ChainMskLoc(refPyr[level], edges[level]);

    const int refW = width(m_refRect), refH = height(m_refRect);
    const float coarse = float(1 << (kLevels - 1));
    for (int a = 0; a < count; ++a) {
        RECT area = groups[a].rect;
        const bool fits = refW > 0 && refH > 0 && [&] {
            const float rx = float(width(area) + (1 << kUVCellShift)) / float(refW);
            const float ry = float(height(area) + (1 << kUVCellShift)) / float(refH);
            return rx >= kMinRatio && rx <= kMaxRatio && ry >= kMinRatio && ry <= kMaxRatio;
        }();
        if (!fits) {
            // Areas that overlap are joined while the union comes no further from the reference's size.
            for (int b = 0; b < count; ++b) {
                if (b == a || !overlaps(area, groups[b].rect))
                    continue;
                const RECT u{std::min(area.left, groups[b].rect.left), std::min(area.top, groups[b].rect.top),
                             std::max(area.right, groups[b].rect.right),
                             std::max(area.bottom, groups[b].rect.bottom)};
                // Tested against the area as joined so far. For a reference 192 wide, growing from
                // 96 to 160 lowers the difference from 96 to 32 and is allowed if the height
                // agrees too.
                if (std::abs(width(u) - refW) <= std::abs(width(area) - refW) &&
                    std::abs(height(u) - refH) <= std::abs(height(area) - refH))
                    area = u;
            }
        }
        const float cx = float(area.left + area.right) * 0.5f, cy = float(area.top + area.bottom) * 0.5f;
        // Difference of the centres, brought to the scale of level 3: a centre at 400 against a
        // reference point at 240 starts the search at 20.
        const float startX = (cx - float(m_refX)) / coarse, startY = (cy - float(m_refY)) / coarse;
        // A candidate lost at one of the two finest levels gets a second try with new samples.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int lost = registerCandidate(startX, startY, refPyr, imgPyr, edges, random, offset, grade);
            if (lost < 0) {
                Trace("Offset: %d %d\n", offset[0], offset[1]);
                return 1;
            }
            // Failing already at level 2 means the coarse search found no usable place, so the
            // next area is tried instead.
            if (lost == kLevels - 2)
                break;
        }
    }
    // A failed candidate may have left its grade behind, so the results are cleared before
    // reporting no match.
    offset[0] = offset[1] = 0;
    grade = 0.0f;
    return 0;
}
