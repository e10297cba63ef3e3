// Image tools and shape tests of the licence-number fixers: whole-field column histograms, white bands,
// stray-row cleaning, the dash cut, grid-cell fitting and the dash, seven, five, zero, three and six tests.
#include "correction/LicenceNumberTools.h"

#include "numeric/Saturate.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// An index outside the histogram reads as an empty column, so callers can probe past either end.
int entry(const int* hist, int n, int k) {
    return k >= 0 && k < n ? hist[k] : 0;
}

// The part of x0..x1 (inclusive) inside 0..limit-1.
bool clipRange(int& x0, int& x1, int limit) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, limit - 1);
    return x0 <= x1;
}

// Both ranges are inclusive and are clipped to the image first, so callers may pass bands that
// stick out. A range wholly outside paints nothing.
void paintWhite(CImage& image, int x0, int x1, int y0, int y1) {
    const GlyphPixels px(image);
    if (!px.usable() || !clipRange(x0, x1, px.width()) || !clipRange(y0, y1, px.height()))
        return;
    for (int y = y0; y <= y1; ++y) {
        BYTE* row = image.GetPtrXY(0, y);
        std::fill(row + x0, row + x1 + 1, BYTE{255});
    }
}

using quindle::saturateToInt16;

// The cut of the zero and five tests: after the first inked run of the box (a gap of at least 3), the end
// of the next run as the scan bound lets it be found, added to the first run's end.
bool joinedCut(const CImage& image, const OCR_RES& glyph, int& cut) {
    int hist[kHistogramEntries] = {};
    OCR_RES g = glyph;
    int xEnd = g.right;
    if (!bGlyphHasColumnGap(image, g, hist, xEnd, 3))
        return false;
    // Both bounds are indexes into the box, not image columns: with left 10, right 40 and xEnd 20
    // the search covers 11..29.
    int from = xEnd - g.left + 1, to = g.right - g.left - 1;
    FindFirstNonZeroRun(hist, g.right - xEnd - 1, from, to);
    // The run end is an index into the box; a cut past the box would give glyphs without columns.
    cut = std::clamp(xEnd + to, static_cast<int>(g.left), static_cast<int>(g.right));
    return true;
}

} // namespace

// Moves both ends inward to the first entries that reach thr. If none does, a `from` that began
// inside the histogram ends at n and `to` ends at 0 at the lowest, so callers must expect crossed
// ends.
void TrimHistogramEnds(const int* hist, int n, int thr, int& from, int& to) {
    while (from < n && from >= 0 && hist[from] < thr)
        ++from;
    if (to >= n)
        to = n - 1;
    while (to > 0 && hist[to] < thr)
        --to;
}

// The end columns are not looked at: from 3 to 7 checks columns 4, 5 and 6. With nothing between
// them the count is 0, which passes for any positive k.
bool bFewEmptyColumnsBetween(const int* hist, int n, int from, int to, int k) {
    int empty = 0;
    for (int x = std::max(from + 1, 0); x <= std::min(to - 1, n - 1); ++x)
        empty += hist[x] == 0;
    return empty < k;
}

// Compares the ink with k eighths per column of distance: from 10 to 18 with k = 4 the bound is 32
// >> 3 = 4, so a sum of 5 is needed. Crossed ends count as holding ink.
bool bGapHoldsInk(const int* hist, int n, int from, int to, int k) {
    if (from > to)
        return true;
    long sum = 0;
    for (int x = from; x <= to; ++x)
        sum += entry(hist, n, x);
    return sum > ((static_cast<long>(to - from) * k) >> 3);
}

void WhitenColumnBand(CImage& image, int x, int width) {
    if (width <= 0)
        return;
    // An odd width is centred on x, 5 at column 20 covering 18..22; an even one leans left, 4
    // covering 18..21.
    const int x0 = x - width / 2;
    paintWhite(image, x0, x0 + width - 1, 0, image.GetHeight() - 1);
}

void KeepDensestRowBand(CImage& image, int x0, int y0, int x1, int y1) {
    const GlyphPixels px(image);
    if (!px.usable() || y1 < y0)
        return;
    // One spare zero entry at each end lets the three-row sum below read a neighbour for the first
    // and last rows too.
    std::vector<int> counts(static_cast<size_t>(y1 - y0 + 3), 0);
    for (int y = y0; y <= y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += px.at(x, y) < kDarkGrey;
        counts[static_cast<size_t>(y - y0 + 1)] = n;
    }
    int best = 0, bestSum = 0;
    for (int y = y0; y <= y1; ++y) {
        const size_t k = static_cast<size_t>(y - y0 + 1);
        const int sum = counts[k - 1] + counts[k] + counts[k + 1];
        // The strict comparison keeps the uppermost of equally dense rows.
        if (sum > bestSum)
            bestSum = sum, best = y;
    }
    // Rows up to 9 away from the densest one stay, a band of at most 19 rows. x1 is exclusive in
    // this function, hence x1 - 1 for the painter.
    for (int y = y0; y <= y1; ++y)
        if (std::abs(y - best) >= 10)
            paintWhite(image, x0, x1 - 1, y, y);
}

// Takes one third of the box as the reference for the dash, the left one in mode 1 and the right
// one in mode 2, then scans from that side for the first column that no longer looks like it. When
// the box has no columns or the reference third has no ink, cut is left as passed in, so the
// caller must set it beforehand.
void FindDashCutColumn(const CImage& image, OCR_RES glyph, int& cut, int mode) {
    if (mode != 1 && mode != 2) {
        cut = glyph.left;
        return;
    }
    const int L = glyph.left, R = glyph.right;
    const int n = R - L + 1;
    if (n < 1 || !GlyphPixels(image).usable())
        return;
    std::vector<int> extent(static_cast<size_t>(n), 0);
    std::vector<float> centre(static_cast<size_t>(n), 0.0f);
    std::vector<char> scanned(static_cast<size_t>(n), 0);
    DarkRunList runs;
    int top = 0, bottom = 0, firstRun = -1;
    float extSum = 0.0f, centreSum = 0.0f;
    int counted = 0;
    const int third = (R - L) / 3;
    for (int k = 0; k < n; ++k) {
        const int x = L + k;
        const bool hasRun = CollectDarkRunsAlongLine(image, glyph, runs, x, glyph.top, 0, 1) > 0;
        if (hasRun) {
            top = runs.front().start;
            bottom = runs.back().end;
            if (firstRun < 0)
                firstRun = k;
        }
        extent[static_cast<size_t>(k)] = hasRun ? bottom - top : 0;
        // A blank column repeats the centre of the last inked column to its left, and its extent
        // of 0 cannot exceed the limit.
        centre[static_cast<size_t>(k)] = (top + bottom) * 0.5f;
        // Columns before the first ink have no centre yet; leaving them unmarked keeps their 0
        // from being taken for a jump.
        scanned[static_cast<size_t>(k)] = firstRun >= 0;
        if (!hasRun)
            continue;
        // With left 100 and right 130 the third is 10, so mode 1 averages columns 100..109 and
        // mode 2 columns 121..130.
        const bool inThird = mode == 1 ? x < L + third : x > R - third;
        if (inThird) {
            extSum += static_cast<float>(bottom - top);
            centreSum += (top + bottom) * 0.5f;
            ++counted;
        }
    }
    if (counted == 0)
        return;
    // An average extent of 4 gives a limit of 10 rows and a tolerance of 2 rows for the centre.
    const float avgExt = extSum / counted, avgCentre = centreSum / counted;
    const int limit = static_cast<int>(std::lround(avgExt * 2.5f));
    const float tolerance = avgExt * 0.5f;
    int value = 0;
    const auto decides = [&](int k, int wide) {
        if (!scanned[static_cast<size_t>(k)])
            return false;
        // A tall column puts the cut three columns back toward the reference side, a shifted
        // centre puts it on the column itself. With L = 100 and k = 20 the cut is 117 in mode 1 or
        // 123 in mode 2 for a tall column, and 120 for a shifted one.
        if (extent[static_cast<size_t>(k)] > limit) {
            value = wide;
            return true;
        }
        if (std::fabs(centre[static_cast<size_t>(k)] - avgCentre) > tolerance) {
            value = k;
            return true;
        }
        return false;
    };
    if (mode == 1) {
        for (int k = 1; k <= n - 2; ++k)
            if (decides(k, k - 3))
                break;
    } else {
        for (int k = n - 1; k >= 1; --k)
            if (decides(k, k + 3))
                break;
    }
    // If no column decides, value is still 0 and the cut is the left edge in both modes.
    cut = L + value;
}

int ClassifyDashBar(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    if (!px.usable())
        return 0;
    const int x0 = glyph.left - 1, cols = glyph.right - x0 + 1;
    const int span = glyph.bottom - glyph.top;
    if (cols < 1)
        return 0;
    std::vector<int> rows;
    int firstCol = INT_MAX, lastCol = INT_MIN;
    // Rows near the top and bottom edges are left out: a span of 20 examines r = 4..16, and a span
    // of 7 or less examines none, which ends in 0.
    for (int r = 4; r < span - 3; ++r) {
        const int y = glyph.top + r;
        int n = 0;
        for (int k = 0; k < cols; ++k)
            if (px.at(x0 + k, y) < kDarkGrey) {
                ++n;
                firstCol = std::min(firstCol, k);
                lastCol = std::max(lastCol, k);
            }
        rows.push_back(n);
    }
    // Must come before the subtraction: without ink the two columns still hold their extreme start
    // values, and their difference would overflow.
    if (lastCol < firstCol)
        return 0;
    const int inkWidth = lastCol - firstCol;
    int firstBar = -1, lastBar = -1;
    // A bar row is dark across nearly the whole ink width: ink in columns 2..22 gives inkWidth 20,
    // so 17 dark pixels are enough.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] >= inkWidth - 3) {
            if (firstBar < 0)
                firstBar = static_cast<int>(r);
            lastBar = static_cast<int>(r);
        }
    // The bar needs at least two rows and must be thin: a span of 31 allows a distance of 4
    // between the first and last bar rows. Rows between those two are not checked.
    if (inkWidth > cols / 2 && lastBar > firstBar && lastBar - firstBar <= (span + 1) / 8)
        return '-';
    return 0;
}

// Picks the cell that overlaps the glyph most, the leftmost on a tie, and trims at most one edge
// of the glyph toward it. b must hold kLicenceCells + 1 ascending edges in image columns, as the
// histogram is indexed too. A glyph that overlaps no cell stays as it is.
void FitGlyphToGridCell(OCR_RES& glyph, const int* columnHistogram, int n, const int* b) {
    int cell = -1, best = 0;
    for (int k = 0; k < kLicenceCells; ++k) {
        const int o = std::min<int>(glyph.right, b[k + 1]) - std::max<int>(glyph.left, b[k]);
        if (o > best)
            best = o, cell = k;
    }
    if (cell < 0)
        return;
    // Trimming goes at most about a third of a cell deep, so a glyph without a blank column is not
    // eaten away.
    const int t = (b[cell + 1] - b[cell]) / 3;
    const auto empty = [&](int x) { return entry(columnHistogram, n, x) == 0; };
    if (std::abs(glyph.left - b[cell]) <= std::abs(glyph.right - b[cell + 1]) && glyph.right > b[cell + 1]) {
        const int stop = b[cell + 1] - t;
        int x = glyph.right - 1;
        // The first loop passes the ink that sticks out, the second the gap beside it. For a cell
        // 100..130 and right edge 136, with ink at 133..135, a gap at 128..132 and ink at 127, x
        // ends at 127 and the edge becomes 128.
        while (x > stop && !empty(x))
            --x;
        while (x > stop && empty(x))
            --x;
        glyph.right = saturateToInt16(x + 1);
    } else if (glyph.left < b[cell]) {
        const int stop = b[cell] + t;
        int x = glyph.left + 1;
        while (x < stop && !empty(x))
            ++x;
        while (x < stop && empty(x))
            ++x;
        glyph.left = saturateToInt16(x);
    }
}

// A seven must show exactly one dark run down its middle column, and its profile peak ratio must
// exceed 0.65.
bool bIsSevenShape(const CImage& image, OCR_RES glyph) {
    int x = (glyph.left + glyph.right) / 2, y = glyph.top;
    if (CountDarkRunsAlongLine(image, glyph, x, y, 0, 1, false) != 1)
        return false;
    float pos = 0.0f, ratio = 0.0f;
    GlyphProfilePeak(image, glyph, nullptr, pos, ratio, false);
    return ratio > 0.65f;
}

// Looks for a zero in the part left of the cut: its middle row must cross at least two dark runs,
// the two sides of the ring. cut is also set when this test fails, and stays untouched only when
// no column gap was found.
bool bHasZeroAtLeft(const CImage& image, OCR_RES glyph, int& cut) {
    if (!joinedCut(image, glyph, cut))
        return false;
    OCR_RES part = glyph;
    part.right = saturateToInt16(cut - 1);
    int x = glyph.left, y = (glyph.top + glyph.bottom) / 2;
    return CountDarkRunsAlongLine(image, part, x, y, 1, 0, false) >= 2;
}

bool bHasFiveAtRight(const CImage& image, OCR_RES glyph, int& cut) {
    if (!joinedCut(image, glyph, cut))
        return false;
    // The right part starts on the cut column itself, while the zero test ends one column before
    // it, so the two parts share no column.
    OCR_RES part = glyph;
    part.left = saturateToInt16(cut);
    int x = (glyph.right + cut) / 2, y = glyph.top;
    if (CountDarkRunsAlongLine(image, part, x, y, 0, 1, false) < 2)
        return false;
    float pos = 0.0f, ratio = 0.0f;
    GlyphProfilePeak(image, part, nullptr, pos, ratio, false);
    return ratio > 0.7f;
}

// Lets rows vote, leaving out the top and bottom sixth: with h = 24 rows 4..19 count. Rows with
// one run speak for a three, rows with a run near each side for a zero; 0 means undecided.
int Classify3or0(const CImage& image, OCR_RES glyph) {
    const int h = glyph.bottom - glyph.top + 1, w = glyph.right - glyph.left + 1;
    if (h < 1 || w < 1 || !GlyphPixels(image).usable())
        return 0;
    DarkRunList runs;
    int upperMax = INT_MIN, lowerMax = INT_MIN, midMin = glyph.right + 1, startsRight = 0, twoSided = 0;
    for (int r = h / 6; r <= h - h / 6 - 1; ++r) {
        const int n = CollectDarkRunsAlongLine(image, glyph, runs, glyph.left, glyph.top + r, 1, 0);
        if (n == 1) {
            const DarkRun& run = runs[0];
            if (r < h / 2)
                upperMax = std::max(upperMax, run.end);
            else
                lowerMax = std::max(lowerMax, run.end);
            // The smallest run end in the middle half is the waist of a three. It starts past the
            // right edge, so without such a row the bulge test below fails.
            if (r > h / 4 && r < h - h / 4)
                midMin = std::min(midMin, run.end);
            startsRight += run.start > glyph.left + w / 2;
        } else if (n == 2) {
            twoSided += runs[0].start <= glyph.left + w / 4 && runs[1].end >= glyph.right - w / 4;
        }
    }
    // Both bulges must reach at least 3 columns beyond the waist, as 40 and 41 do over 36. The
    // INT_MIN checks come first to keep the subtractions from overflowing.
    if (startsRight > h / 2 && upperMax != INT_MIN && lowerMax != INT_MIN && upperMax - midMin >= 3 &&
        lowerMax - midMin >= 3)
        return '3';
    if (twoSided >= h / 2)
        return '0';
    return 0;
}

bool bThreeIsEight(const CImage& image, OCR_RES glyph) {
    DarkRunList runs;
    // The row lies three quarters down the box: top 0 and bottom 40 give 30. There an eight shows
    // both sides of its lower bowl, or one run at least half the box wide.
    const int y = ((glyph.top + glyph.bottom) / 2 + glyph.bottom) / 2;
    const int n = CollectDarkRunsAlongLine(image, glyph, runs, glyph.left - 1, y, 1, 0);
    if (n == 0)
        return false;
    return n == 2 || runs[0].length >= (glyph.right - glyph.left + 1) / 2;
}

// Compares strokes in the upper half along lines that drop one row every four columns. A six has
// only its left stroke there, a zero has both.
int ClassifyGas6or0(const CImage& image, OCR_RES glyph) {
    const int centre = (glyph.right + glyph.left - 1) / 2, midRow = (glyph.top + glyph.bottom) / 2;
    DarkRunList runs;
    int leftOnly = 0, twoSided = 0, other = 0;
    // The six needs four of these rows, so the middle must lie at least 10 rows below the top; the
    // zero needs six, so at least 12. Smaller glyphs give 0.
    for (int y = glyph.top + 4; y < midRow - 2; ++y) {
        const int n = CollectDarkRunsAlongSlope(image, glyph, runs, glyph.left - 1, y, 1.0f, 0.25f);
        if (n == 1 && runs[0].end < centre)
            ++leftOnly;
        else if (n == 2 && runs[0].end < centre && runs[1].start > centre)
            ++twoSided;
        else
            ++other;
    }
    if (leftOnly >= 4)
        return '6';
    if (twoSided >= 6 && other < 3 && leftOnly < 2)
        return '0';
    return 0;
}
