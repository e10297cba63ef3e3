// Card-edge pieces of the camera-scanner crop: peaks of the edge profiles marked per byte column, ridges
// of marks traced into straight segments, collinear segments joined, and the edge chosen by length,
// strength and nearness to the expected row.
#include "camera/SorbrelCrop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quindle::camera {

// A rise starts a run, equal values extend it and the next fall closes the peak, so a top still
// level or rising at last gets no mark.
void MarkProfilePeaks(BYTE* marks, int stride, const int* profile, int first, int last, int c) {
    int prev = 0;
    int runStart = -1;
    for (int y = first; y < last; ++y) {
        const int v = profile[y];
        if (v > prev) {
            runStart = y;
        } else if (v < prev) {
            if (runStart >= 0 && prev > 40) {
                // Rows runStart to y - 1 share the top value. A plateau on rows 10 to 13 is closed
                // at y = 14, giving 10 + 3 / 2 = 11, the upper of its two middle rows.
                const int mid = runStart + (y - runStart - 1) / 2;
                marks[static_cast<size_t>(mid) * stride + c] = static_cast<BYTE>(std::min(prev, 255));
            }
            // Without this reset, further falls on the same flank would be marked as peaks of
            // their own.
            runStart = -1;
        }
        prev = v;
    }
}

namespace {

constexpr int kRingPoints = 18;
constexpr int kLookAhead = 11;

} // namespace

// Follows one ridge to the right from byte column c and returns the mean mark over its points.
// Marks are consumed on the way, so a second trace does not pick up the same ridge cells. The loop
// ends because c grows with each move and mark() yields 0 beyond stride.
float TraceRidge(BYTE* marks, int stride, int rows, int c, int y, int factor, int bytesPerPixel,
                 CVector<int>& xs, CVector<int>& ys) {
    auto mark = [&](int col, int row) -> int {
        if (col < 0 || col >= stride || row < 0 || row >= rows)
            return 0;
        return marks[static_cast<size_t>(row) * stride + col];
    };
    int ringC[kRingPoints], ringY[kRingPoints];
    int points = 0;
    float sum = 0;
    for (;;) {
        // Columns are bytes and become pixels here, rows need only the factor: c = 10, factor 2
        // and 3 bytes per pixel give x = 20 / 3 = 6.
        xs.Add(c * factor / bytesPerPixel);
        ys.Add(y * factor);
        ringC[points % kRingPoints] = c;
        ringY[points % kRingPoints] = y;
        ++points;
        if (points >= kRingPoints) {
            // The oldest point of the ring is seventeen points back.
            const int oldest = points % kRingPoints;
            const int dx = std::abs(c - ringC[oldest]);
            const int dy = std::abs(y - ringY[oldest]);
            // Stops a ridge that turns too steep. With single-column steps dx is 17 and dx / 2 is
            // 8: a drift of 2 rows gives 6 and goes on, 3 rows give 9 and stop.
            if (3 * dy > dx / 2)
                break;
        }
        sum += static_cast<float>(mark(c, y));
        // Clearing comes after the sum has read the mark, and covers only this column and the two
        // behind it, so the marks ahead remain for the search.
        for (int row = y - 1; row <= y + 1; ++row)
            for (int col = c - 2; col <= c; ++col)
                if (col >= 0 && col < stride && row >= 0 && row < rows)
                    marks[static_cast<size_t>(row) * stride + col] = 0;
        bool moved = false;
        // The nearest column with an acceptable mark wins, even if a stronger one follows. The
        // allowed row shift widens with the distance, which keeps a short step from jumping to a
        // neighbouring ridge.
        for (int k = 1; k <= kLookAhead && !moved; ++k) {
            const int col = c + k;
            // Candidates in order of preference on equal marks: only a strictly larger mark displaces one.
            int best = 0, bestRow = y;
            auto consider = [&](int row) {
                const int m = mark(col, row);
                if (m > best) {
                    best = m;
                    bestRow = row;
                }
            };
            consider(y);
            if (k >= 3) {
                consider(y - 1);
                consider(y + 1);
                if (k >= 6 && best == 0) {
                    consider(y - 2);
                    consider(y + 2);
                }
            }
            if (best > 0) {
                c = col;
                y = bestRow;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return points ? sum / static_cast<float>(points) : 0.0f;
}

void SortSegmentsByLength(EDGE_SEGMENT* segments, int n) {
    std::stable_sort(segments, segments + n,
                     [](const EDGE_SEGMENT& a, const EDGE_SEGMENT& b) { return a.length > b.length; });
}

// The line becomes the length-weighted mean: lengths 30 and 10 with intercepts 100 and 104 give
// 101. keep and absorbed must differ, since the absorbed slot is cleared at the end.
void MergeSegmentInto(EDGE_SEGMENT* segments, int keep, int absorbed) {
    EDGE_SEGMENT& i = segments[keep];
    EDGE_SEGMENT& j = segments[absorbed];
    const float total = static_cast<float>(i.length + j.length);
    if (total > 0) {
        i.slope = (i.slope * i.length + j.slope * j.length) / total;
        i.intercept = (i.intercept * i.length + j.intercept * j.length) / total;
    }
    if (j.x1 < i.x1) {
        i.x1 = j.x1;
        i.y1 = j.y1;
    }
    if (j.x2 > i.x2) {
        i.x2 = j.x2;
        i.y2 = j.y2;
    }
    // Set only after the old length has served as weight. The span includes a bridged gap: 0 to 30
    // joined with 35 to 45 gives 45, not 40.
    i.length = i.x2 - i.x1;
    j = clearedSegment();
}

namespace {

inline float rowAt(const EDGE_SEGMENT& s, float x) {
    return s.slope * x + s.intercept;
}

// Whether j joins i: end to end with a gap below 10 columns where both lines agree within 3 rows at the
// gap's middle, or inside i with both its ends within 3 rows of i's line.
bool joins(const EDGE_SEGMENT& i, const EDGE_SEGMENT& j) {
    if (j.x2 < i.x2 && j.x1 < i.x1) {
        // Overlapping segments give a negative gap, which also passes the limit; only the row test
        // then decides.
        const int gap = i.x1 - j.x2;
        const float mid = (i.x1 + j.x2) * 0.5f;
        return gap < 10 && std::fabs(rowAt(i, mid) - rowAt(j, mid)) < 3;
    }
    if (j.x1 > i.x1 && j.x2 > i.x2) {
        const int gap = j.x1 - i.x2;
        const float mid = (i.x2 + j.x1) * 0.5f;
        return gap < 10 && std::fabs(rowAt(i, mid) - rowAt(j, mid)) < 3;
    }
    if (j.x1 > i.x1 && j.x2 < i.x2)
        return std::fabs(rowAt(i, static_cast<float>(j.x1)) - j.y1) < 3 &&
               std::fabs(rowAt(i, static_cast<float>(j.x2)) - j.y2) < 3;
    return false;
}

} // namespace

void MergeCollinearSegments(EDGE_SEGMENT* segments, int n, int minLength) {
    for (int i = 0; i < n; ++i) {
        // The first eight slots are tried whatever their length. Ending at the first short one
        // after them relies on the order SortSegmentsByLength produces.
        if (i >= 8 && segments[i].length < minLength)
            break;
        bool absorbed;
        // A grown segment may now reach one refused earlier in the pass. For 0 to 50, the piece 85
        // to 100 is too far until 55 to 80 has been absorbed.
        do {
            absorbed = false;
            for (int j = 0; j < n; ++j) {
                if (j == i || std::fabs(segments[i].intercept - segments[j].intercept) > 20)
                    continue;
                if (joins(segments[i], segments[j])) {
                    MergeSegmentInto(segments, i, j);
                    absorbed = true;
                }
            }
        } while (absorbed);
    }
}

// Returns -1 when no segment is long enough or scores above zero; on equal scores the earlier one
// stays.
int ChooseEdgeSegment(const EDGE_SEGMENT* segments, int n, int minLength, int expectedRow) {
    int best = -1;
    float bestScore = 0;
    for (int i = 0; i < n; ++i) {
        const EDGE_SEGMENT& s = segments[i];
        if (s.length < minLength)
            continue;
        const int mid = (s.y1 + s.y2) / 2;
        // At strength 100, length 200 lying 64 rows off scores 15000 and loses to length 160 on
        // the expected row with 16000. From 256 rows off the score is no longer positive.
        const float score = (256.0f - std::abs(mid - expectedRow)) * s.length * s.strength / 256.0f;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Perpendicular distance, not the row difference: slope 0.75, intercept 0 and point (4, 8) give 5
// / 1.25 = 4.
float PointLineDistance(float slope, float intercept, int x, int y) {
    return std::fabs(slope * x - y + intercept) / std::sqrt(slope * slope + 1.0f);
}

} // namespace quindle::camera
