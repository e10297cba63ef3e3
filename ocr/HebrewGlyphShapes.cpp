// Shape tests of the Hebrew glyph verification on the field image: profiles, runs and plateaus, empty
// columns and rows, feet, bars, legs and trims, the outline tracer and the stroke tests built on it.
// Each works inside one glyph box; the image answers white outside itself, so no box reads memory
// outside the image.
#include "ocr/HebrewGlyphShapes.h"

#include "CMat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quindle::ocr {

namespace {

// RunListOf stops at this many runs and drops the rest of the profile.
constexpr int kMaxRuns = 32;

// Directions of the outline tracer: 0 up-left, then turning through left, down and right to up.
constexpr int kDx[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
// Both tables are read with the same index and rows grow downward: index 3 is (0, 1), straight
// down, and index 5 is (1, 0), right.
constexpr int kDy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

int meanOf(const std::vector<int>& v, int from, int n) {
    // Entries outside the profile count as empty.
    int sum = 0;
    for (int k = 0; k < n; ++k) {
        const int i = from + k;
        if (i >= 0 && i < static_cast<int>(v.size()))
            sum += v[i];
    }
    // The divisor stays n even where the window hangs over an end, which lowers the mean: entries
    // 8 and 8 with two positions outside give 4. n must not be 0.
    return sum / n;
}

// Lets a caller sample computed rows such as h / 2 + 4 that can lie past the profile of a low
// glyph.
int entry(const std::vector<int>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : 0;
}

// The first and last indices with a non-zero entry; false when there is none.
bool inkedRange(const std::vector<int>& p, int& first, int& last) {
    // Both stay at -1 for a blank profile, so the indices may be used only after a true result.
    first = -1;
    last = -1;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (p[i] > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    return first >= 0;
}

// Counts the entries from the first inked index up to (not including) the last with at most k ink,
// over [from, to) when given; true when the count reaches n. The inked ends must lie 7 or more apart.
bool fewInked(const std::vector<int>& p, int n, int k, int from, int to) {
    int first, last;
    if (!inkedRange(p, first, last) || last - first < 7)
        return false;
    int count = 0;
    // The blank margins before the first and after the last inked index do not count as gaps. With
    // k = 0 and ink from index 2 to 12, blank entries 5 and 6 make a count of 2.
    for (int i = first; i < last; ++i)
        if (i >= from && i < to && p[i] <= k)
            ++count;
    return count >= n;
}

// The i-th edge pairs of a row: the first run of ink (start, end) and the run after it.
struct RowEdges {
    // The edges are the first and last ink columns of each run, and -1 marks a missing run.
    int x1 = -1, x2 = -1, x3 = -1, x4 = -1;
};

// The next run of ink in row y from x on, within x1: its first and last column; false when none.
bool nextRun(const GlyphImage& img, int y, int& x, int x1, int& start, int& end) {
    // x is moved in the caller: after a run it stands one column past it, so that the next call
    // goes on from there.
    while (x <= x1 && !img.ink(x, y))
        ++x;
    if (x > x1)
        return false;
    start = x;
    while (x <= x1 && img.ink(x, y))
        ++x;
    end = x - 1;
    return true;
}

RowEdges rowEdges(const GlyphImage& img, int y, int x0, int x1) {
    RowEdges e;
    int x = x0;
    // The second search runs only after a first run was found. Ink after the second run is not
    // read.
    if (nextRun(img, y, x, x1, e.x1, e.x2))
        nextRun(img, y, x, x1, e.x3, e.x4);
    return e;
}

// The common slope of two edge sets, column against row, both in sixteenths of a pixel.
float edgeSlope(const std::vector<int>& rows1, const std::vector<int>& cols1, const std::vector<int>& rows2,
                const std::vector<int>& cols2) {
    CVector<float> y1, x1, y2, x2;
    for (size_t i = 0; i < rows1.size(); ++i) {
        y1.Add(16.0f * rows1[i]);
        x1.Add(16.0f * cols1[i]);
    }
    for (size_t i = 0; i < rows2.size(); ++i) {
        y2.Add(16.0f * rows2[i]);
        x2.Add(16.0f * cols2[i]);
    }
    CMat mat;
    // The start value keeps the result defined should the call leave slope unwritten.
    float slope = 0.0f;
    mat.PairwiseSlopeTwoSets(y1, x1, y2, x2, &slope);
    return slope;
}

} // namespace

namespace {

// Ink of the box x0 .. x1, y0 .. y1 per column (byColumn) or per row; empty for an empty range.
std::vector<int> inkProfile(const GlyphImage& img, int x0, int x1, int y0, int y1, bool byColumn) {
    std::vector<int> p;
    // Only the profiled direction must hold something: a column profile over an empty row range
    // keeps its full length and is filled with zeros.
    if (byColumn ? x1 < x0 : y1 < y0)
        return p;
    p.assign(static_cast<size_t>(byColumn ? x1 - x0 + 1 : y1 - y0 + 1), 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            p[byColumn ? x - x0 : y - y0] += img.ink(x, y);
    return p;
}

} // namespace

std::vector<int> ColumnProfile(const GlyphImage& img, int x0, int x1, int y0, int y1) {
    return inkProfile(img, x0, x1, y0, y1, true);
}

std::vector<int> RowProfile(const GlyphImage& img, int x0, int x1, int y0, int y1) {
    return inkProfile(img, x0, x1, y0, y1, false);
}

// Takes the first inked run (a), the blank run after it (g) and the number of inked entries in all
// the rest (c): 0 3 3 0 0 2 0 1 gives 2, 2 and 2. With no ink after the first run, g is the blank
// tail and c is 0.
RunTriple RunTripleOf(const std::vector<int>& p) {
    RunTriple t;
    size_t i = 0;
    while (i < p.size() && p[i] == 0)
        ++i;
    while (i < p.size() && p[i] != 0) {
        ++t.a;
        ++i;
    }
    while (i < p.size() && p[i] == 0) {
        ++t.g;
        ++i;
    }
    for (; i < p.size(); ++i)
        t.c += p[i] != 0;
    return t;
}

// Run lengths in order, inked ones positive and blank ones negative: 0 0 4 4 4 0 5 gives -2, 3,
// -1, 1. The sign is what InnerZeroRuns and the class tests below rely on.
std::vector<int> RunListOf(const std::vector<int>& p) {
    std::vector<int> runs;
    for (size_t i = 0; i < p.size() && static_cast<int>(runs.size()) < kMaxRuns;) {
        const bool inked = p[i] != 0;
        int n = 0;
        while (i < p.size() && (p[i] != 0) == inked) {
            ++n;
            ++i;
        }
        runs.push_back(inked ? n : -n);
    }
    return runs;
}

int InnerZeroRuns(const std::vector<int>& runs) {
    int n = 0;
    // The first and last runs are skipped since they lack a neighbour on one side, so blank
    // margins do not count: -2, 3, -1, 1, -4 has one inner gap.
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        n += runs[i] < 0 && runs[i - 1] > 0 && runs[i + 1] > 0;
    return n;
}

float PeakPlateau(const std::vector<int>& p, bool forward) {
    const int n = static_cast<int>(p.size());
    if (n == 0)
        return 0.0f;
    const int m = *std::max_element(p.begin(), p.end());
    // A blank profile gives the same 0.0 as an empty one, which a caller cannot tell from a
    // plateau at the first entry.
    if (m <= 0)
        return 0.0f;
    int peak = 0;
    if (forward) {
        while (p[peak] != m)
            ++peak;
    } else {
        for (int i = n - 1; i >= 1; --i)
            if (p[i] == m) {
                peak = i;
                break;
            }
    }
    // An entry one below the maximum still belongs to the plateau, so the peak may move back by
    // one position.
    if (peak >= 1 && p[peak - 1] >= m - 1)
        --peak;
    int end;
    // Forward, end is the first position past the plateau: 0 5 6 6 2 has peak 1 after the step
    // back and end 4, and the result is 2.0, the centre of entries 1 to 3.
    if (forward) {
        end = n;
        for (int i = peak; i < n; ++i)
            if (p[i] < m - 1) {
                end = i;
                break;
            }
    } else {
        end = 0;
        for (int i = peak; i >= 1; --i)
            if (p[i] < m - 1) {
                end = i;
                break;
            }
    }
    return (end + peak - 1) / 2.0f;
}

bool EmptyColumns(const GlyphImage& img, const GlyphBox& b, int n, int k, bool central) {
    const int left = std::max(0, b.left);
    // Row b.bottom is left out of the profile, so ink found only there does not close an empty
    // column.
    const std::vector<int> p = ColumnProfile(img, left, b.right, b.top, b.bottom - 1);
    const int width = static_cast<int>(p.size());
    // The central part is roughly the middle half: a profile of 20 columns is counted over indices
    // 5 to 15.
    if (central)
        return fewInked(p, n, k, width / 4, (width / 4) * 3 + 1);
    return fewInked(p, n, k, 0, width);
}

bool EmptyRows(const GlyphImage& img, const GlyphBox& b, int n, int k) {
    // Row b.bottom is left out here too. As fewInked asks for inked ends 7 or more apart, a glyph
    // with ink over fewer than 8 rows does not pass.
    const std::vector<int> p = RowProfile(img, b.left, b.right, b.top, b.bottom - 1);
    return fewInked(p, n, k, 0, static_cast<int>(p.size()));
}

bool BottomRightFoot(const GlyphImage& img, const GlyphBox& b) {
    const int w = b.w(), h = b.h();
    if (w <= 0 || h <= 0 || static_cast<float>(w) / h <= 0.4f)
        return false;
    // About the right fifth of the box, at least 4 columns: w = 25 is the smallest accepted width
    // and examines columns 21 to 24.
    const int k = w / 5 - 1;
    if (k < 4)
        return false;
    int count = 0;
    for (int c = w - k; c < w; ++c) {
        int high = -1, low = -1;
        for (int r = 0; r < h; ++r)
            if (img.ink(b.left + c, b.top + r)) {
                if (high < 0)
                    high = r;
                low = r;
            }
        // A foot column has its lowest ink near the bottom and all its ink close together: with h
        // = 40 the lowest must be below row 32 and the whole extent under 10 rows. A stem in the
        // same column makes it too tall.
        if (high >= 0 && low > h - h / 5 && low - high < h / 4)
            ++count;
    }
    return count >= k / 2;
}

int TopRightBar(const GlyphImage& img, const GlyphBox& b) {
    const int w = b.w(), h = b.h();
    const int n = (w + 1) / 5 - 1;
    if (n < 4)
        return -1;
    const int half = (h + 1) / 2, quarter = (h + 1) / 4;
    int count = 0;
    // Covers the last n columns up to and including the right edge: w = 24 gives n = 4 and columns
    // 21 to 24.
    for (int c = w + 1 - n; c <= w; ++c) {
        int high = -1, lowTop = -1;
        for (int r = 0; r <= h; ++r)
            if (img.ink(b.left + c, b.top + r)) {
                if (high < 0)
                    high = r;
                if (r < half)
                    lowTop = r;
            }
        // Ink in the lower half is ignored, so a leg under the bar does not spoil the column. Ink
        // in the lower half alone leaves lowTop at -1 and the column does not count.
        if (high >= 0 && lowTop >= 0 && lowTop - high < quarter && lowTop < quarter)
            ++count;
    }
    // Zero means that no column shows a bar. Some columns but fewer than half give -1, the same
    // answer as for a box too narrow to examine.
    if (count == 0)
        return 0;
    return count >= n / 2 ? 1 : -1;
}

bool BottomLeftFoot(const GlyphImage& img, const GlyphBox& b) {
    const int rows = b.h() + 1, cols = b.w() + 1;
    const int k = cols / 5 - 1;
    if (k < 4)
        return false;
    int count = 0, most = 0;
    for (int c = 0; c <= k; ++c) {
        int low = -1, ink = 0, highLower = -1;
        for (int r = 0; r < rows; ++r)
            if (img.ink(b.left + c, b.top + r)) {
                low = r;
                ++ink;
                // The foot's upper end is looked for in the lower half only, so a top stroke above
                // the same column does not lengthen it.
                if (r >= rows / 2 && highLower < 0)
                    highLower = r;
            }
        // The walk goes on while the ink per column does not decrease and ends at the first
        // thinner column; columns after it are not counted, even if they would pass.
        if (ink < most)
            break;
        most = ink;
        if (low >= 0 && highLower >= 0 && low > rows - rows / 5 && low - highLower < rows / 4)
            ++count;
    }
    return count >= k / 2;
}

bool LeftLeg(const GlyphImage& img, const GlyphBox& b) {
    // The search begins up to 3 columns left of the box, so a leg just outside its left edge is
    // still found.
    const int x0 = std::max(0, b.left - 3);
    const int cols = b.right - x0, rows = b.bottom - b.top;
    if (cols <= 0 || rows <= 0 || static_cast<float>(cols) / rows <= 0.4f)
        return false;
    int inked = 0;
    for (int r = rows / 2; r < rows; ++r) {
        bool any = false;
        for (int c = 0; c < cols / 2 && !any; ++c)
            any = img.ink(x0 + c, b.top + r);
        inked += any;
    }
    // Of the lower half's rows more than a third of the full height must hold ink on the left: 30
    // rows examine 15 of them, and at least 11 must be inked.
    return inked > rows / 3;
}

void FinalKafTrim(const GlyphImage& img, GlyphBox& b) {
    const int h = b.h();
    // Profiles the left half of the columns alone, so a long leg on the right does not hide the
    // end of the ink on the left.
    const std::vector<int> p = RowProfile(img, b.left, b.left + (b.w() + 1) / 2 - 1, b.top, b.bottom);
    for (int r = std::max(0, (h + 1) / 4); r < static_cast<int>(p.size()); ++r) {
        if (p[r] != 0)
            continue;
        // Only the first blank row below the upper quarter is judged. Followed by two more blank
        // rows it becomes the new bottom; otherwise the box stays as it is and later gaps are not
        // looked for.
        if (r < h - 3 && entry(p, r + 1) == 0 && entry(p, r + 2) == 0)
            b.bottom = b.top + r;
        return;
    }
}

RunTriple ThreeParts(const GlyphImage& img, const GlyphBox& b) {
    // The two lowest rows are left out, so strokes that meet only there still count as separate
    // parts.
    return RunTripleOf(ColumnProfile(img, b.left, b.right, b.top, b.bottom - 2));
}

bool OneNotVav(const GlyphImage& img, const GlyphBox& b) {
    const int h = b.h();
    const std::vector<int> p = RowProfile(img, b.left, b.right, b.top, b.bottom - 1);
    if (p.empty())
        return true;
    const int half = std::max(1, h / 2);
    int s = 0;
    // The strict comparison keeps the first of equal maxima; the loop after it extends e past the
    // equal rows that follow, and c becomes their middle.
    for (int r = 0; r < half && r < static_cast<int>(p.size()); ++r)
        if (p[r] > p[s])
            s = r;
    int e = s + 1;
    while (e < half && e < static_cast<int>(p.size()) && p[e] == p[s])
        ++e;
    const int c = (s + e) / 2;
    // The four-row window is centred on the widest row. Near the top it starts at that row, since
    // it would otherwise begin above the profile and take in zeros.
    const int top = s + e < 4 ? meanOf(p, c, 4) : meanOf(p, c - 2, 4);
    const int mid = (entry(p, h / 2 - 2) + entry(p, h / 2) + entry(p, h / 2 + 2) + entry(p, h / 2 + 4)) / 4;
    const int bottom = meanOf(p, static_cast<int>(p.size()) - 4, 4);
    // Compares the ink per row at the top, middle and bottom. Values 8, 6 and 7 differ little and
    // go on to give false; 8, 5 and 10 pass these limits but are caught by the last test, as 10
    // and 5 are 5 apart.
    if (std::abs(top - mid) > 3 || std::abs(bottom - top) > 5)
        return true;
    if (std::abs(bottom - mid) < 4)
        return false;
    return true;
}

bool NunNotVav(const GlyphImage& img, const GlyphBox& b) {
    const int h = b.h();
    // Per row the extent from its first ink pixel to the right edge (0 for a row without ink).
    std::vector<int> extent(static_cast<size_t>(std::max(0, h + 1)), 0);
    for (int r = 0; r <= h; ++r)
        for (int x = b.left; x <= b.right; ++x)
            if (img.ink(x, b.top + r)) {
                // Gaps inside the row are included, as the extent runs from the left-most ink to
                // the box edge whatever lies between.
                extent[r] = b.right - x + 1;
                break;
            }
    // Finds the row of greatest extent and moves down by half the number of equal rows, to the
    // middle of a plateau: extents 4 9 9 9 3 give row 1 plus 2 / 2 = 2.
    const auto reference = [&](int from, int to) {
        int best = from, ties = 0;
        for (int r = from; r <= to; ++r) {
            if (entry(extent, r) > entry(extent, best)) {
                best = r;
                ties = 0;
            } else if (r != best && entry(extent, r) == entry(extent, best)) {
                ++ties;
            }
        }
        return best + ties / 2;
    };
    const int topRow = std::max(1, reference(0, h / 4));
    // The limits on both rows keep the four-row windows inside the glyph: the upper one starts at
    // row 0 at the earliest, the lower one ends at h - 1 at the latest.
    const int bottomRow = std::min(h - 3, reference(h - h / 4, h));
    const int a = meanOf(extent, topRow - 1, 4);
    const int m = (entry(extent, h / 2 - 2) + entry(extent, h / 2) + entry(extent, h / 2 + 2) +
                   entry(extent, h / 2 + 4)) /
                  4;
    const int bot = meanOf(extent, bottomRow - 1, 4);
    if (std::abs(a - m) > 3 || std::abs(a - bot) > 3)
        return true;
    if (std::abs(bot - m) < 4)
        return false;
    return true;
}

// Follows the dark outline from a start point. Each step holds a position and the direction that
// led to it, the first one startDir. The trace ends at stopDir, at maxSteps or when no neighbour
// is dark, so callers must check its length.
std::vector<TraceStep> TraceOutline(const GlyphImage& img, int x, int y, int startDir, int stopDir,
                                    int maxSteps) {
    std::vector<TraceStep> steps;
    int dir = startDir & 7;
    // A closed outline that does not turn into stopDir would be followed without end; the step
    // limit stops it.
    while (static_cast<int>(steps.size()) < maxSteps) {
        // Tested before the step is stored, so the move made in stopDir is not part of the result,
        // and equal start and stop directions give an empty trace.
        if (dir == stopDir)
            break;
        steps.push_back({x, y, dir});
        int found = -1;
        for (int k = 0; k < 8; ++k) {
            // Adding 5 is the same as subtracting 3 modulo 8. Heading right (5), the search starts
            // at 2, down-left, and turns through down and right to up; going straight back is
            // tried last.
            const int d = (dir + 5 + k) & 7; // from the current direction minus 3 onward
            // This limit lies above the ink limit, so the trace also runs over greys from 100 to
            // 127 that ink() rejects.
            if (img.at(x + kDx[d], y + kDy[d]) < kTraceInk) {
                found = d;
                break;
            }
        }
        if (found < 0)
            break;
        x += kDx[found];
        y += kDy[found];
        dir = found;
    }
    return steps;
}

bool OneNotI(const GlyphImage& img, const GlyphBox& b) {
    const int w = b.w(), h = b.h();
    if (w <= 0 || h <= 0)
        return true;
    // Too narrow to show a flag, so it counts as a plain stroke.
    if (w < 4)
        return false;
    int sx = -1, sy = -1;
    for (int y = b.top; y <= b.bottom && sx < 0; ++y)
        for (int x = b.right; x >= b.left; --x)
            if (img.ink(x, y)) {
                sx = x;
                sy = y;
                break;
            }
    if (sx < 0)
        return true;
    // Starts at the right-most ink of the top row heading left, so the trace runs along the top
    // and down the left side, where the flag of a '1' would stand out.
    const std::vector<TraceStep> steps = TraceOutline(img, sx, sy, kLeft, kUp, (w + h) * 4);
    if (steps.size() < 5)
        return true;
    std::vector<int> downLeftColumns;
    int upRight = 0, n = 0;
    for (const TraceStep& s : steps) {
        // Ends at the first step in the lower half, so a foot does not take part.
        if (s.y - b.top > h / 2)
            break;
        ++n;
        // Each column counts once, so a slanted part is measured by its width and not by the
        // number of steps.
        if (s.dir == kDownLeft &&
            std::find(downLeftColumns.begin(), downLeftColumns.end(), s.x) == downLeftColumns.end())
            downLeftColumns.push_back(s.x);
        upRight += s.dir == kUpRight;
    }
    if (n == 0)
        return false;
    if (upRight > 0)
        return true;
    if (downLeftColumns.empty())
        return false;
    // The slanted columns must exceed 7 % of the steps: 40 steps need 3 columns, as the limit is
    // 2.8.
    return static_cast<float>(downLeftColumns.size()) > 0.07f * n;
}

bool OneNotIWithDigits(const GlyphImage& img, const GlyphBox& b) {
    const std::vector<int> p = ColumnProfile(img, b.left, b.right, b.top, b.bottom);
    int column = -1;
    // Looks for the stem from the right; its column needs ink over more than 0.8 of h.
    for (int i = static_cast<int>(p.size()) - 1; i >= 0; --i)
        if (p[i] > 0.8f * b.h()) {
            column = i;
            break;
        }
    // The part left of the stem is split into two equal halves: a stem at index 10 compares
    // columns 0 to 4 with 5 to 9.
    const int k = column / 2;
    if (column < 0 || k == 0)
        return true;
    int first = 0, second = 0;
    for (int i = 0; i < k; ++i) {
        first += entry(p, i);
        second += entry(p, k + i);
    }
    if (first == 0)
        return true;
    const float ratio = static_cast<float>(second) / first;
    // Unequal halves settle it at once: 20 and 28 pixels give 1.4 and true. A ratio such as 1.2
    // leaves the decision to the outline test.
    if (ratio > 1.38f || ratio < 0.69f)
        return true;
    return OneNotI(img, b);
}

bool HeNotHet(const GlyphImage& img, const GlyphBox& b) {
    // A blank row across the whole width separates the glyph into parts and does not count as the
    // gap looked for; that gap must show in the left half alone.
    if (EmptyRows(img, b, 1, 0) || b.w() < 4)
        return false;
    GlyphBox leftHalf = b;
    leftHalf.right = b.left + b.w() / 2;
    return EmptyRows(img, leftHalf, 1, 0);
}

bool TopOpen(const GlyphImage& img, const GlyphBox& b, int n) {
    // A central column that is blank over the full examined height is refused first, so an opening
    // counts only when something below it closes the gap.
    if (EmptyColumns(img, b, 1, 0, true) || b.h() < 4)
        return false;
    GlyphBox top = b;
    top.bottom -= (b.h() + 1) / 2;
    // The upper part is tightened to its own ink before the test, because the central half is
    // taken from the width of the box passed in.
    return EmptyColumns(img, Tighten(img, top), n, 0, true);
}

bool BottomOpen(const GlyphImage& img, const GlyphBox& b, int n) {
    if (b.h() < 4)
        return false;
    GlyphBox bottom = b;
    // Drops the upper half, rounded up: a box of 40 rows keeps its lower 20. Unlike TopOpen, a gap
    // through the whole height is accepted here.
    bottom.top += (b.h() + 1) / 2;
    return EmptyColumns(img, Tighten(img, bottom), n, 0, true);
}

bool EmptyColumnBetween(const GlyphImage& img, int x1, int x2, int y0, int y1) {
    // Both limits are excluded, so neighbouring columns have nothing between them and give false.
    for (int x = x1 + 1; x < x2; ++x) {
        bool any = false;
        for (int y = y0; y <= y1 && !any; ++y)
            any = img.ink(x, y);
        if (!any)
            return true;
    }
    return false;
}

GlyphBox Tighten(const GlyphImage& img, const GlyphBox& b) {
    int c0, c1, r0, r1;
    // A box without ink comes back unchanged, so the result is not proof that ink was found.
    if (!inkedRange(ColumnProfile(img, b.left, b.right, b.top, b.bottom), c0, c1) ||
        !inkedRange(RowProfile(img, b.left, b.right, b.top, b.bottom), r0, r1))
        return b;
    // All four edges are offsets from the old left and top: a box from column 10 to 30 with ink at
    // indices 2 to 15 becomes 12 to 25.
    return GlyphBox{b.left + c0, b.top + r0, b.left + c1, b.top + r1};
}

GlyphBox Widen(const GlyphImage& img, const GlyphBox& b) {
    const int w = b.w(), h = b.h();
    if (w < 0 || h < 0)
        return b;
    // The box can grow by at most its own width and height on each side, and not beyond the image.
    const int sx0 = std::max(0, b.left - w), sx1 = std::min(img.width() - 1, b.right + w);
    const int sy0 = std::max(0, b.top - h), sy1 = std::min(img.height() - 1, b.bottom + h);
    const auto rowInk = [&](int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += img.ink(x, y);
        return n;
    };
    const auto columnInk = [&](int x, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            n += img.ink(x, y);
        return n;
    };
    GlyphBox out = b;
    const int midY = (b.top + b.bottom) / 2, midX = (b.left + b.right) / 2;
    int y = midY;
    // The walk starts at the middle row and needs 2 ink pixels in each next row. A thinner row
    // inside the box stops it early, and the max and min that follow keep the box from shrinking.
    while (y + 1 <= sy1 && rowInk(y + 1, b.left, b.right) >= 2)
        ++y;
    out.bottom = std::max(out.bottom, y);
    y = midY;
    while (y - 1 >= sy0 && rowInk(y - 1, b.left, b.right) >= 2)
        --y;
    out.top = std::min(out.top, y);
    // The columns are measured over the rows of the box as it has grown.
    int x = midX;
    while (x + 1 <= sx1 && columnInk(x + 1, out.top, out.bottom) >= 2)
        ++x;
    out.right = std::max(out.right, x);
    x = midX;
    while (x - 1 >= sx0 && columnInk(x - 1, out.top, out.bottom) >= 2)
        --x;
    out.left = std::min(out.left, x);
    return out;
}

int GimelFoot(const GlyphImage& img, const GlyphBox& b) {
    const int w = b.w(), h = b.h();
    if (w < 3 || h < 3)
        return -1;
    int fx = -1, fy = -1;
    // Looks for the right-most ink from just above the bottom up to the middle, skipping the
    // lowest rows and column 0.
    for (int r = h - h / 6; r >= h / 2 + 1 && fx < 0; --r)
        for (int c = w; c >= 1; --c)
            if (img.ink(b.left + c, b.top + r)) {
                fx = b.left + c;
                fy = b.top + r;
                break;
            }
    if (fx < 0)
        return -1;
    const std::vector<TraceStep> steps = TraceOutline(img, fx + 1, fy - 1, kUpRight, kDownLeft, (w + h) * 4);
    if (steps.size() < 6)
        return -1;
    size_t start = 0;
    while (start < steps.size() && steps[start].dir != kUp && steps[start].dir != kUpRight &&
           steps[start].dir != kUpLeft)
        ++start;
    size_t end = steps.size();
    int lefts = 0;
    // The stretch that is judged ends with the second step to the left.
    for (size_t i = start; i < steps.size(); ++i)
        if (steps[i].dir == kLeft && ++lefts == 2) {
            end = i + 1;
            break;
        }
    if (start >= steps.size() || end - start < 6)
        return -1;
    const size_t mid = start + (end - start) / 2;
    int u = 0, r = 0, s = 0;
    // Upward steps are counted in the first half of the stretch and steps to the right in the
    // second; s, the divisor, leaves out left and up-left steps.
    for (size_t i = start; i < end; ++i) {
        const int d = steps[i].dir;
        if (i < mid && d == kUp)
            ++u;
        if (i >= mid && d == kRight)
            ++r;
        if (d != kLeft && d != kUpLeft)
            ++s;
    }
    if (u == 1 || s == 0)
        return -1;
    const float fu = static_cast<float>(u) / s, fr = static_cast<float>(r) / s;
    // Both shares must be high for 1 and both low for 0. With s = 20, 3 up and 2 right give 0.15
    // and 0.10 and the answer 1; mixed shares give -1, undecided.
    if (fu > 0.12f && fr > 0.08f)
        return 1;
    if (fu < 0.05f && fr < 0.05f)
        return 0;
    return -1;
}

int MemOrSamekh(const GlyphImage& img, const GlyphBox& b) {
    const int y = (b.top + b.bottom) / 2;
    int sx = -1;
    for (int x = b.right; x >= b.left; --x)
        if (img.ink(x, y)) {
            sx = x;
            break;
        }
    if (sx < 0)
        return 0;
    const std::vector<TraceStep> steps =
        TraceOutline(img, sx + 1, y, kDownRight, kDownLeft, (b.w() + b.h()) * 4);
    if (steps.size() < 5)
        return 0;
    int rightOrUp = 0, moving = 0;
    for (const TraceStep& s : steps) {
        // Steps in direction 0, up-left, count neither for the share nor for its divisor.
        if (s.dir == 0)
            continue;
        ++moving;
        rightOrUp += s.dir == kRight || s.dir == kUp;
    }
    const float share = moving ? static_cast<float>(rightOrUp) / moving : 0.0f;
    // Of 100 counted steps, 32 to the right or up give 2, 10 to 31 give 1 and fewer give 0, the
    // same answer as for a row without ink or a short trace.
    if (share > 0.317f)
        return 2;
    return share > 0.09f ? 1 : 0;
}

int NarrowStroke(const GlyphImage& img, const GlyphBox& b, float narrowRatio) {
    constexpr int kVav = 0x05D5, kResh = 0x05E8;
    const int w = b.w(), h = b.h();
    if (w < 0 || h < 0)
        return 2048;
    const int x0 = b.left, x1 = b.right - 1, y0 = b.top, y1 = b.bottom - 1;
    const int middle = y0 + h / 2;
    const std::vector<int> upper = RowProfile(img, x0, x1, y0, middle - 1);
    const std::vector<int> lower = ColumnProfile(img, x0, x1, middle, y1);
    // The bar is looked for in the rows of the upper half and the stem in the columns of the lower
    // half, so neither disturbs the other.
    const float barRow = PeakPlateau(upper, true);
    const float stem = PeakPlateau(lower, false);
    int rises = 0, falls = 0, flats = 0;
    int previous = 0;
    for (int x = x0; x < x1; ++x) {
        // A column without ink counts as if its top lay at the last row, which makes a gap look
        // like a deep fall.
        int highest = y1 - y0;
        for (int y = y0; y <= b.bottom - 2; ++y)
            if (img.ink(x, y)) {
                highest = y - y0;
                break;
            }
        if (x > x0) {
            // Each change is capped at 2, so a single jump, say of 10 rows at a gap, does not
            // outweigh a steady slope.
            if (highest < previous)
                rises += std::min(2, previous - highest);
            else if (highest > previous)
                falls += std::min(2, highest - previous);
            else
                ++flats;
        }
        previous = highest;
    }
    const int barY = y0 + static_cast<int>(barRow);
    int f = 0;
    while (x0 + f <= x1 && !img.ink(x0 + f, barY))
        ++f;
    int run = 0;
    // Grey 100 continues the bar, although ink() asks for less than 100 to begin it.
    while (x0 + f + run <= x1 && img.at(x0 + f + run, barY) <= 100)
        ++run;
    if (stem < w / 2)
        return kVav;
    // A stem just right of the middle (columns 11 to 15 for w = 20) is decided by the top edge:
    // mostly rising to the right gives '1', mostly falling gives vav, and anything else goes on to
    // the bar test.
    if (stem >= w / 2 + 1 && stem <= 3 * w / 4) {
        if (rises >= flats && rises > w / 3 && falls < w / 4)
            return '1';
        if (falls >= flats && falls > w / 3 && rises < w / 4)
            return kVav;
    }
    // Resh needs a bar over at least 0.55 of the width that also reaches far enough left of the
    // stem for the height below it. With h = 30, barRow 2 and narrowRatio 0.5 that reach must be
    // 14 columns.
    if (run < 0.55f * w || stem - f < (h - barRow) * narrowRatio)
        return kVav;
    return kResh;
}

bool DoubleYodNotGershayim(const GlyphImage& img, const GlyphBox& b, float typicalGap) {
    std::vector<int> r1, c1, r2, c2, r3, c3, r4, c4;
    for (int y = b.top; y <= b.bottom; ++y) {
        // The scan begins one column left of the box, so a stroke edge just outside it is still
        // met.
        const RowEdges e = rowEdges(img, y, b.left - 1, b.right);
        if (e.x1 >= 0) {
            r1.push_back(y);
            c1.push_back(e.x1);
            r2.push_back(y);
            c2.push_back(e.x2);
        }
        if (e.x3 >= 0) {
            r3.push_back(y);
            c3.push_back(e.x3);
            r4.push_back(y);
            c4.push_back(e.x4);
        }
    }
    // Each stroke is measured by its two edges together, the first from runs one and the second
    // from runs two of the rows.
    const float first = edgeSlope(r1, c1, r2, c2), second = edgeSlope(r3, c3, r4, c4);
    if (first < -0.15f && second < -0.15f)
        return false;
    // The empty tests protect the divisions below, as a set of edges without points could also
    // come out upright.
    if (std::fabs(first) <= 0.1f && std::fabs(second) <= 0.1f && !c3.empty() && !c2.empty()) {
        float ends = 0.0f, starts = 0.0f;
        for (int c : c2)
            ends += 16.0f * c;
        for (int c : c3)
            starts += 16.0f * c;
        const float gap = (starts / c3.size() - ends / c2.size()) / 16.0f;
        // The gap runs from the mean end of the first stroke to the mean start of the second, back
        // in pixels: 12 and 18 make 6, enough for a typicalGap of 7 since 6 > 5.5.
        return gap > typicalGap - 1.5f;
    }
    return false;
}

bool GereshNotYod(const GlyphImage& img, const GlyphBox& b) {
    std::vector<int> r1, c1, r2, c2;
    for (int y = b.top; y <= b.bottom; ++y) {
        const RowEdges e = rowEdges(img, y, b.left - 1, b.right);
        if (e.x1 >= 0) {
            r1.push_back(y);
            c1.push_back(e.x1);
            r2.push_back(y);
            c2.push_back(e.x2);
        }
    }
    // A lean to either side counts, measured over both edges of the first run in each row.
    return std::fabs(edgeSlope(r1, c1, r2, c2)) > 0.1f;
}

bool QofNotSeven(const GlyphImage& img, const GlyphBox& b) {
    // Includes 3 columns left of the box, which shifts the thirds to the left by that much.
    const std::vector<int> p = ColumnProfile(img, b.left - 3, b.right - 1, b.top, b.bottom);
    const int third = static_cast<int>(p.size()) / 3;
    if (third == 0)
        return false;
    int first = 0, second = 0;
    for (int i = 0; i < third; ++i) {
        first += p[i];
        second += p[third + i];
    }
    // Compares the ink of the first two thirds; the last is not read. With thirds of 6 columns, 60
    // against 44 pixels gives 10 > 9.17 and true.
    return static_cast<float>(first) / third > 1.25f * static_cast<float>(second) / third;
}

HetSplitResult HetSplit(const GlyphImage& img, const GlyphBox& b) {
    constexpr int kHe = 0x05D4, kHet = 0x05D7;
    // Columns are judged over the upper half and rows over the left half, so a gap there is not
    // closed by ink on the right or at the bottom.
    const RunTriple cols = RunTripleOf(ColumnProfile(img, b.left, b.right, b.top, b.top + b.h() / 2));
    const RunTriple rows = RunTripleOf(RowProfile(img, b.left, b.left + b.w() / 2, b.top, b.bottom));
    HetSplitResult r;
    if (cols.g > 2) {
        // x1 is the first blank column and x2 the first column past the gap: left 100 with a = 6
        // and g = 4 gives 106 and 110. Without a gap wider than 2 columns both keep their
        // defaults.
        r.x1 = b.left + cols.a;
        r.x2 = b.left + cols.a + cols.g;
        r.code = rows.g > 2 ? 1529 : 1528;
    } else {
        r.code = rows.g > 2 ? kHe : kHet;
    }
    return r;
}

int HeSplit(const GlyphImage& img, const GlyphBox& b, float baseLine, float m1) {
    constexpr int kHe = 0x05D4;
    // The two lowest rows are ignored, so strokes that touch only at the foot still show a gap
    // between them.
    const std::vector<int> runs = RunListOf(ColumnProfile(img, b.left, b.right, b.top, b.bottom - 2));
    if (InnerZeroRuns(runs) == 0)
        return kHe;
    int lowest = -1;
    // Finds the lowest ink of the left half; the right stroke does not count.
    for (int y = b.bottom; y >= b.top && lowest < 0; --y)
        for (int x = b.left; x <= b.left + b.w() / 2; ++x)
            if (img.ink(x, y)) {
                lowest = y;
                break;
            }
    // Decides by how far that ink ends above baseLine: with baseLine 60 and m1 8, row 53 gives
    // 1528 and row 52 gives 1529. No ink on the left gives 1529 as well.
    return lowest >= 0 && baseLine - lowest < m1 ? 1528 : 1529;
}

int TetClass(const GlyphImage& img, const GlyphBox& box) {
    constexpr int kTet = 0x05D8, kShin = 0x05E9, kSamekh = 0x05E1, kPe = 0x05E4;
    GlyphBox b = box;
    // Drops the first column and the first row, so a stroke that touches the others only there
    // does not hide a gap.
    b.left += 1;
    b.top += 1;
    const std::vector<int> cols = RunListOf(ColumnProfile(img, b.left, b.right, b.top, b.top + b.h() / 2));
    const int gaps = InnerZeroRuns(cols);
    // Two inner gaps in the upper half mean three separate strokes; one gap, or more than two,
    // goes to tet.
    if (gaps == 2)
        return kShin;
    if (gaps >= 1)
        return kTet;
    const std::vector<int> rows = RunListOf(RowProfile(img, b.left, b.left + b.w() / 2, b.top, b.bottom));
    // A single run says that the rows of the left half hold no change between ink and blank.
    if (rows.size() == 1)
        return kSamekh;
    // Three runs with a blank one in the middle mean ink, gap, ink; three runs that begin and end
    // blank fall through to tet.
    if (rows.size() == 3 && rows[1] < 0)
        return kPe;
    return kTet;
}

} // namespace quindle::ocr
