// Run-count tests of the Asian field fixers: walks along rows, columns and slants of a glyph box whose
// runs are counted against each other (majority verdicts), plus the thick-stroke tools of the 1-or-I test.
#include "correction/AsianGlyphRunChecks.h"

#include "ocr/GlyphShapeChecks.h"

#include "QuindleOcr.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Walks across the glyph box yield lists of dark runs, and the number and position of the runs in
// each walk become votes for one of two characters; a narrow or thin result gives 0. Run positions
// are image coordinates, so the box origin is subtracted before they are compared with fractions
// of its size. One list is reused from walk to walk and must be read before the next one. The M/W
// test instead follows how ink and gap over a centre column change from row to row. The thick-run
// pair works in order: collect first, then paint.
struct Box {
    int L, T, R, B, w, h, c;
    explicit Box(const OCR_RES& g)
        : L(g.left), T(g.top), R(g.right), B(g.bottom), w(g.right - g.left + 1), h(g.bottom - g.top + 1),
          c((g.left + g.right) / 2) {}
    bool empty() const { return w < 1 || h < 1; }
};

// Row walk along y from column x (right), column walk along x from row y (down).
int rowRuns(const CImage& image, const OCR_RES& g, DarkRunList& runs, int x, int y) {
    return CollectDarkRunsAlongLine(image, g, runs, x, y, 1, 0);
}
int columnRuns(const CImage& image, const OCR_RES& g, DarkRunList& runs, int x, int y) {
    return CollectDarkRunsAlongLine(image, g, runs, x, y, 0, 1);
}

// The first character when x beats y and reaches n, the second when y beats x and reaches n, else 0.
int majority(int x, int y, int n, int first, int second) {
    // A tie gives 0 even when both counts reach n: with n = 3, 5 against 4 is decided and 4
    // against 4 is not.
    if (x > y && x >= n)
        return first;
    if (y > x && y >= n)
        return second;
    return 0;
}

bool usable(const CImage& image, const Box& b) {
    return GlyphPixels(image).usable() && !b.empty();
}

// The rows of the glyph from firstRow down: two runs (twoRuns) against a single run starting in the right
// half (rightLeg), by majority of at least 3 rows.
int twoRunsOrRightLeg(const CImage& image, const OCR_RES& glyph, int firstRow, int twoRuns, int rightLeg) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    int two = 0, right = 0;
    // Rows of any other pattern vote for neither side. If firstRow lies past the last row, both
    // counts stay 0 and there is no verdict.
    for (int r = firstRow; r < b.h; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 2)
            ++two;
        else if (n == 1 && runs[0].start - b.L >= b.w - b.w / 2)
            ++right;
    }
    return majority(two, right, 3, twoRuns, rightLeg);
}

} // namespace

// The ratio alone decides: 0.9 gives '1', 0.5 gives '7', and 0.3 or less gives 0.
int Classify1or7ByPeak(const CImage& image, OCR_RES glyph) {
    float pos = 0.0f, ratio = 0.0f;
    GlyphProfilePeak(image, glyph, nullptr, pos, ratio, true);
    if (ratio > 0.85f)
        return '1';
    if (ratio > 0.3f)
        return '7';
    return 0;
}

// A split is sought twice: at the end of the first inked run of rows and, if too few rows remain
// below that, at the first dip. yEnd follows the last attempt even when the result is false, and
// is bottom when the box is rejected. With h = 30, minGap = 5 and a run end of 20, the remainder
// 10 is enough.
bool bGlyphHasRowGapOrDip(const CImage& image, OCR_RES glyph, int* hist, int& yEnd, int minGap) {
    int work[kHistogramEntries] = {};
    int* rows = hist ? hist : work;
    const Box b(glyph);
    yEnd = glyph.bottom;
    if (b.empty() || b.h < 2 || !GlyphPixels(image).usable())
        return false;
    GlyphRowDarkHistogram(image, rows, glyph);
    const int span = glyph.bottom - glyph.top;
    int from = 0, to = span;
    FindFirstNonZeroRun(rows, span, from, to);
    int d = to;
    yEnd = glyph.top + d;
    if ((span + 1) - d > minGap)
        return true;
    // A dip is a row at least 2 pixels thinner than the one above and no thicker than the one
    // below: counts 12, 9, 10 mark the 9. Without a dip d keeps the run's end and the comparison
    // fails once more.
    for (int k = 1; k <= span - 2; ++k)
        if (rows[k] <= rows[k - 1] - 2 && rows[k] <= rows[k + 1]) {
            d = k;
            break;
        }
    yEnd = glyph.top + d;
    return (span + 1) - d > minGap;
}

// A row is thick when columns x - 1, x and x + 1 are all dark. A run is listed when a thinner row
// ends it, and that row becomes its end: thick rows 10 to 14 give start 10, end 15 and length 5.
int CollectThickVerticalRuns(const CImage& image, int x, int y, int rows, DarkRunList& runs) {
    runs.clear();
    const GlyphPixels px(image);
    if (!px.usable())
        return 0;
    bool inRun = false;
    int start = 0;
    for (int yy = y; yy < y + rows; ++yy) {
        const bool thick =
            px.at(x - 1, yy) < kDarkGrey && px.at(x, yy) < kDarkGrey && px.at(x + 1, yy) < kDarkGrey;
        if (thick && !inRun) {
            inRun = true;
            start = yy;
        } else if (!thick && inRun) {
            inRun = false;
            runs.push_back({start, yy, yy - start});
        }
    }
    return static_cast<int>(runs.size());
}

void EraseLeftBorderRuns(CImage& image, int x, const DarkRunList& runs) {
    GlyphPixels px(image);
    if (!px.usable())
        return;
    // Painting includes row r.end and goes from x to x + 2, one column further right than the
    // thickness test looks. Clipping to the image keeps the coordinates given to GetPtrXY in
    // range.
    for (const DarkRun& r : runs)
        for (int y = std::max(r.start, 0); y <= std::min(r.end, px.height() - 1); ++y)
            for (int xx = std::max(x, 0); xx <= std::min(x + 2, px.width() - 1); ++xx)
                *image.GetPtrXY(xx, y) = 253;
}

// In the upper half, rows whose ink reaches across the middle vote for '8' and rows whose ink ends
// left of it for '6'.
int Classify8or6ByUpperRows(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    const int wp = b.R - b.L, half = (wp + 1) / 2;
    DarkRunList runs;
    int across = 0, left = 0;
    bool prevLeft = false;
    for (int r = 0; r < b.h / 2; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        bool isLeft = false;
        if (n > 0) {
            const int a = runs[0].start - b.L, e = runs.back().end - b.L;
            if (a < half && e > half) {
                ++across;
            } else if (e < half) {
                ++left;
                // From the second left row in a row on, the vote grows by the distance from the
                // ink's end to three quarters of the width. For w = 20 that mark is 15, so a row
                // ending at offset 6 adds 9 to its plain vote of 1.
                if (prevLeft)
                    left += (3 * wp + 3) / 4 - e;
                isLeft = true;
            }
        }
        // An empty or crossing row clears the flag, so the extra weight needs directly adjacent
        // left rows.
        prevLeft = isLeft;
    }
    if (left > across && left >= 3)
        return '6';
    if (across > left && across >= 3)
        return '8';
    return 0;
}

// Slanted walks through the upper half come first: two of them with a single run that ends left of
// the centre give '6'. After that the left contour of the middle rows is searched for a waist,
// which gives '8'.
int Classify6or8BySlants(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    const int centre = (b.L - 1 + b.R) / 2, midRow = (b.T + b.B) / 2;
    DarkRunList runs;
    int left = 0, twoSided = 0, other = 0;
    for (int y = b.T + 4; y < midRow - 2; ++y) {
        const int n = CollectDarkRunsAlongSlope(image, glyph, runs, b.L - 1, y, 1.0f, 0.25f);
        if (n == 1 && runs[0].end < centre)
            ++left;
        else if (n == 2 && runs[0].end < centre && runs[1].start > centre)
            ++twoSided;
        else
            ++other;
    }
    if (left >= 2)
        return '6';
    if ((midRow - b.T - 6) - other - twoSided >= 2)
        return 0;
    // The first ink of each middle row, from left - 1, within half the widened box.
    const GlyphPixels px(image);
    const int wp = b.R - b.L + 2, reach = wp / 2;
    int upperMin = INT_MAX, upperRow = -1, lowerMin = INT_MAX, lowerRow = -1, maxOff = INT_MIN, maxRow = -1;
    for (int r = b.h / 4; r <= b.h - b.h / 4 - 1; ++r) {
        // A row without ink in the left half keeps reach, the deepest value possible.
        int off = reach;
        for (int k = 0; k < reach; ++k)
            if (px.at(b.L - 1 + k, b.T + r) < kDarkGrey) {
                off = k;
                break;
            }
        if (r < b.h / 2) {
            if (off < upperMin)
                upperMin = off, upperRow = r;
        } else if (off < lowerMin) {
            lowerMin = off, lowerRow = r;
        }
        if (off > maxOff)
            maxOff = off, maxRow = r;
    }
    if (upperRow < 0 || lowerRow < 0 || maxRow < 0)
        return 0;
    // Offsets of 3 in row 10, 6 in row 15 and 3 in row 20 give '8'. The row order matters: on a
    // plainly slanted edge the deepest row lies at one end, not between the two minima.
    if (maxOff - upperMin >= 2 && maxOff - lowerMin >= 2 && upperRow < maxRow && maxRow < lowerRow)
        return '8';
    return 0;
}

// For h = 30 rows 16 to 29 vote. The helper rejects an empty box.
int Classify8or9ByLowerRows(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    return twoRunsOrRightLeg(image, glyph, b.h / 2 + 1, '8', '9');
}

int ClassifyEorF(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    int two = 0, three = 0;
    for (int x = b.L; x <= b.R; ++x) {
        const int n = columnRuns(image, glyph, runs, x, b.T);
        // The count must be tested first, because runs[1] is read next. For a box of 40 rows
        // starting at row 0, the first run must end above row 10 and the second above row 26.
        if (n < 2 || runs[0].end >= b.T + b.h / 4 || runs[1].end >= b.B - b.h / 3)
            continue;
        if (n == 2)
            ++two;
        else if (n == 3 && runs[2].start > b.B - b.h / 3)
            ++three;
    }
    // For w = 20 'E' needs 5 columns of three runs; 3 or 4 of them still block 'F', so the result
    // is 0.
    if (three > b.w / 5)
        return 'E';
    if (three < 3 && two >= 5)
        return 'F';
    return 0;
}

// For h = 30 the vote is limited to rows 21 to 29.
int ClassifyHor4(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    return twoRunsOrRightLeg(image, glyph, b.h - b.h / 3 + 1, 'H', '4');
}

namespace {

// The leg counts of the R tests over the rows from firstRow on: one run starting right of the middle, or
// two runs on both sides of it; with wideTop, single runs of the upper quarter wider than 2w/3.
void countLegs(const CImage& image, const OCR_RES& glyph, int firstRow, int& right, int& twoSided,
               int* wideTop) {
    const Box b(glyph);
    DarkRunList runs;
    // These two counts are reset here, while *wideTop is added to, so the caller must start it at
    // 0.
    right = twoSided = 0;
    for (int r = 0; r < b.h; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 0)
            continue;
        // The loop starts at row 0 instead of firstRow because these wide top rows lie above it.
        if (wideTop && n == 1 && r < b.h / 4 && runs[0].length > 2 * b.w / 3)
            ++*wideTop;
        if (r < firstRow)
            continue;
        // The first run alone makes a row count as right, however many runs follow it.
        if (runs[0].start - b.L > b.w / 2)
            ++right;
        else if (n == 2 && runs[0].end - b.L < b.w / 2 && runs[1].end - b.L > b.w / 2)
            ++twoSided;
    }
}

} // namespace

// For h = 30 the legs are counted in rows 21 to 29. Two or more wide top rows block '4' but have
// no effect on 'R'.
int ClassifyRor4(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    int right = 0, twoSided = 0, wideTop = 0;
    countLegs(image, glyph, 2 * b.h / 3 + 1, right, twoSided, &wideTop);
    if (twoSided > right && twoSided > 2)
        return 'R';
    if (right > twoSided && right >= 3 && wideTop < 2)
        return '4';
    return 0;
}

// The legs are counted from one row higher than in ClassifyRor4, and the top rows play no part.
int ClassifyRor9(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    int right = 0, twoSided = 0;
    countLegs(image, glyph, 2 * b.h / 3, right, twoSided, nullptr);
    return majority(twoSided, right, 3, 'R', '9');
}

// The verdict rests on where the widest row lies relative to the row that reaches furthest right,
// and on how many upper rows are split by a gap of at least 4.
int Classify1or4(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    int widest = -1, widestRow = -1, widestEnd = 0, furthest = INT_MIN, furthestRow = -1;
    int wideTop = 0, gap = 0;
    for (int r = 0; r < b.h; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 0)
            continue;
        const int first = runs[0].start, last = runs.back().end;
        // Width is taken from the first to the last ink, gaps included. The strict comparisons
        // keep the topmost row on a tie.
        if (last - first > widest)
            widest = last - first, widestRow = r, widestEnd = last;
        if (last > furthest)
            furthest = last, furthestRow = r;
        if (n == 1 && r < b.h / 4 && runs[0].length > 2 * b.w / 3)
            ++wideTop;
        if (n == 2 && r < 2 * b.h / 3 && runs[1].start - runs[0].end >= 4)
            ++gap;
    }
    if (widestRow < 0)
        return 0;
    // For '1' the furthest reach lies at least 3 rows below the widest row and 5 columns beyond
    // its end. Below 7 rows h / 7 is 0, so this verdict cannot occur there.
    if (furthestRow - widestRow >= 3 && furthest - widestEnd >= 5 && gap < b.h / 7)
        return '1';
    // For '4' the widest row nearly fills the box, at least 28.5 columns for w = 30, and the
    // furthest reach lies within 2 rows of it but not in the last two rows.
    if (widest >= 0.95 * b.w && std::abs(furthestRow - widestRow) < 3 && furthestRow < b.h - 2)
        return '4';
    if (gap - wideTop >= 3)
        return '4';
    return 0;
}

// The first single run wider than half the box settles the answer, so a wide bar met before five
// two-sided rows gives false.
bool bHasFourCrossbar(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return false;
    DarkRunList runs;
    int twoSided = 0;
    for (int r = 0; r < 2 * b.h / 3; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 2 && runs[0].start - b.L < b.w / 2 && runs[1].end - b.L > b.w / 2)
            ++twoSided;
        else if (n == 1 && runs[0].length > b.w / 2)
            return twoSided >= 5;
    }
    return false;
}

// Column and row votes are added up. For w = 20 and h = 40, 10 middle columns and 11 upper rows
// can vote, and 12 of these 21 votes are needed.
bool bIsNineNotOne(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b) || static_cast<float>(b.w) / b.h < 0.4f)
        return false;
    const int q = b.w / 4;
    DarkRunList runs;
    int total = 0;
    for (int x = b.L + q; x <= b.R - q; ++x)
        if (columnRuns(image, glyph, runs, x, b.T) >= 2 && runs[1].end < b.T + 2 * b.h / 3)
            ++total;
    for (int y = b.T + b.h / 8; y <= b.T + b.h / 8 + b.h / 4; ++y)
        total += rowRuns(image, glyph, runs, b.L, y) == 2;
    return total >= (b.h / 4 + (b.R - q) - b.L) / 2;
}

// The middle columns should cross three strokes and the middle rows two. For w = 20 and h = 40, 10
// columns and 20 rows can vote, and 16 votes are enough.
bool bIsEightNotThree(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b) || static_cast<float>(b.w) / b.h < 0.4f)
        return false;
    const int q = b.w / 4;
    DarkRunList runs;
    int total = 0;
    for (int x = b.L + q; x <= b.R - q; ++x)
        total += columnRuns(image, glyph, runs, x, b.T) == 3;
    const int y0 = b.T + b.h / 4, y1 = b.B - b.h / 4;
    for (int y = y0; y <= y1; ++y)
        total += rowRuns(image, glyph, runs, b.L, y) == 2;
    return total >= (y1 - y0 + (b.R - q) - b.L) / 2;
}

int ClassifyBor2(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    int side = 0, twoSided = 0;
    for (int r = 0; r < b.h; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 1) {
            // Single runs within 3 rows of 2h / 3 are ignored: for h = 30 a run on the right
            // counts in rows 0 to 16 and one on the left in rows 24 to 29. Two-sided rows count
            // over the whole height.
            if ((r < 2 * b.h / 3 - 3 && runs[0].start - b.L > b.w / 2) ||
                (r > 2 * b.h / 3 + 3 && runs[0].end - b.L < b.w / 2))
                ++side;
        } else if (n == 2 && runs[0].end - b.L < b.w / 2 && runs[1].end - b.L > b.w / 2) {
            ++twoSided;
        }
    }
    return majority(twoSided, side, 3, 'B', '2');
}

// Two sums of columns compete below the top quarter: growth, the rightward shift of the second
// run's start, speaks for 'G', and tail, the rightward push of the last ink in the lowest third,
// for 'Q'. Three single runs ending left of the centre give 'G' regardless of both.
int ClassifyGorQ(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    int left = 0, tail = 0, growth = 0;
    bool havePrev = false, growing = true;
    int prevLast = 0, prevSecond = b.R;
    for (int y = b.T + b.h / 4; y <= b.B; ++y) {
        const int n = rowRuns(image, glyph, runs, b.L - 1, y);
        if (n == 0)
            continue;
        int last = 0, second = b.R;
        if (n == 1) {
            left += runs[0].end < b.c;
            last = runs[0].end;
        } else {
            // With three or more runs the third one's end is taken, so ink beyond it is not
            // followed. A row of one run uses b.R as its second start.
            last = runs[n >= 3 ? 2 : 1].end;
            second = runs[1].start;
        }
        // An end moving from 18 to 21 adds 3, which is already enough for 'Q' if growth stays
        // smaller.
        if (havePrev && y > b.B - b.h / 3 && prevLast > b.c && last > prevLast)
            tail += last - prevLast;
        if (growing) {
            // Once a first run reaches past the previous row's second start, growth is frozen for
            // the remaining rows. A second run that disappears also counts: from a start at 20 to
            // none, with R = 30, adds 10.
            if (runs[0].end > prevSecond)
                growing = false;
            else if (second > prevSecond && runs[0].end < prevSecond)
                growth += second - prevSecond;
        }
        prevLast = last;
        prevSecond = second;
        havePrev = true;
    }
    if (left >= 3 || (growth > tail && growth >= 5))
        return 'G';
    if (tail > growth && tail >= 3)
        return 'Q';
    return 0;
}

bool bHasNarrowTopAndBottom(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    const GlyphPixels px(image);
    if (!usable(image, b))
        return false;
    DarkRunList runs;
    const auto narrow = [&](int y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // An empty row counts as narrow, and that test must come first because runs.back() needs
        // an entry. For w = 20 the ink may span at most 9 columns, gaps included.
        return n == 0 || runs.back().end - runs[0].start + 1 < b.w / 2;
    };
    return narrow(std::min(b.T + 3, px.height() - 1)) && narrow(std::max(b.B - 3, 0));
}

// A notch in the right contour is tried first and gives '5' at once; otherwise the votes of the
// upper half decide.
int Classify5or9(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    std::vector<int> lastEnd(static_cast<size_t>(b.h), INT_MIN);
    bool wideTop = false;
    int balance = 0, left = 0, waistRow = -1, waistEnd = INT_MAX;
    for (int r = 0; r < b.h; ++r) {
        const int n = rowRuns(image, glyph, runs, b.L, b.T + r);
        if (n == 0)
            continue;
        // Ends are kept for the full height although the votes stop at h / 2, because the notch
        // search also needs the contour below the waist.
        lastEnd[static_cast<size_t>(r)] = runs.back().end;
        if (r >= b.h / 2)
            continue;
        if (n == 1 && r < b.h / 4 && runs[0].length > b.w / 2)
            wideTop = true;
        if (n == 2) {
            // balance is the number of two-run rows less the number of left rows, so each left row
            // counts against '9' twice, here and in left.
            ++balance;
        } else if (n == 1 && runs[0].end - b.L <= b.w / 2) {
            ++left;
            --balance;
        }
        if (n == 1 && runs[0].end < waistEnd)
            waistEnd = runs[0].end, waistRow = r;
    }
    if (waistRow >= 0) {
        int aboveEnd = INT_MIN, aboveRow = -1, belowEnd = INT_MIN, belowRow = -1;
        for (int r = 0; r < b.h; ++r) {
            const int e = lastEnd[static_cast<size_t>(r)];
            if (e == INT_MIN)
                continue;
            if (r < waistRow && e > aboveEnd)
                aboveEnd = e, aboveRow = r;
            if (r >= waistRow && e > belowEnd)
                belowEnd = e, belowRow = r;
        }
        // For w = 20 and a waist ending at 8, the ink above and below must both reach 14 or
        // further, and the two furthest rows must lie at least h / 4 apart.
        if (aboveRow >= 0 && belowRow >= 0 && aboveEnd - waistEnd > b.w / 4 &&
            belowEnd - waistEnd > b.w / 4 && belowRow - aboveRow >= b.h / 4)
            return '5';
    }
    if (left < balance && balance >= 3 && wideTop)
        return '9';
    // With a wide top, '5' needs at least six more left rows than two-run rows: 6 against 0 gives
    // a balance of -6 and passes.
    if (left > balance && left >= 3 && (!wideTop || balance < -5))
        return '5';
    return 0;
}

// The verdicts are the numbers 5 and 6, not character codes like those of the other tests here.
// They come from the upper and lower edge of the top stroke, followed from right to left as far as
// the centre.
int ClassifyTopBar5or6(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    DarkRunList runs;
    bool first = true;
    int lowStart = INT_MAX, highStart = INT_MIN, lowEnd = INT_MAX, highEnd = INT_MIN;
    int lowEndCol = 0, highEndCol = 0;
    for (int x = b.R + 1; x >= b.L; --x) {
        if (columnRuns(image, glyph, runs, x, b.T) == 0 || runs[0].start - b.T > 0.4 * b.h)
            continue;
        const DarkRun r = runs[0];
        if (first) {
            first = false;
            // Only the first column with ink near the top is dropped when its run is short; later
            // columns count at any thickness.
            if (r.end - r.start < 4)
                continue;
        }
        if (x < b.c)
            continue;
        lowStart = std::min(lowStart, r.start);
        highStart = std::max(highStart, r.start);
        if (r.end < lowEnd)
            lowEnd = r.end, lowEndCol = x;
        if (r.end > highEnd)
            highEnd = r.end, highEndCol = x;
    }
    if (highEnd == INT_MIN)
        return 0;
    // Rows grow downwards, so highEnd is the lowest point of the stroke's underside. Ends at row
    // 14 in column 30 and row 8 in column 22 differ by 6 over 8 columns, which gives 6 for h = 42.
    if (highEnd - lowEnd > 3 && highEndCol - lowEndCol >= b.h / 6)
        return 6;
    if (highEnd - lowEnd < 4 && highStart - lowStart < 4)
        return 5;
    return 0;
}

namespace {

// One record of the M/W scan: a run through the centre column (L >= 0) or the gap over it (L < 0).
struct MWRecord {
    // For a gap, start is the end of the run before it and end the start of the run after it, so L
    // = start - end: a gap from 12 to 18 has L = -6.
    int row, start, end, L;
};

// Records of the rows crossing column c, the sum of their centres and the rows of one run after a row of
// one run.
void scanMW(const CImage& image, const OCR_RES& glyph, int c, std::vector<MWRecord>& records, long& centreSum,
            int& single) {
    const Box b(glyph);
    DarkRunList runs;
    records.clear();
    centreSum = 0;
    single = 0;
    int prevRuns = -1;
    for (int y = b.T; y <= b.B; ++y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // Rows with fewer than two runs leave no record. A run that ends exactly at c with another
        // run after it leaves two, one for the ink and one for the gap.
        if (n >= 2) {
            for (int k = 0; k < n; ++k) {
                if (runs[k].start <= c && c <= runs[k].end) {
                    records.push_back({y, runs[k].start, runs[k].end, runs[k].end - runs[k].start});
                    centreSum += (runs[k].start + runs[k].end) / 2;
                }
                if (k >= 1 && runs[k].start >= c && runs[k - 1].end <= c) {
                    records.push_back({y, runs[k - 1].end, runs[k].start, runs[k - 1].end - runs[k].start});
                    centreSum += (runs[k - 1].end + runs[k].start) / 2;
                }
            }
        } else if (n == 1 && prevRuns == 1) {
            ++single;
        }
        prevRuns = n;
    }
}

struct MWScore {
    // These four sums are cleared when a stretch scores; after a stretch that does not score they
    // carry over into the next ones.
    int inkWiden = 0, inkNarrow = 0, gapWiden = 0, gapNarrow = 0;
    int stage = 0, M = 0, W = 0;
    void clearSums() { inkWiden = inkNarrow = gapWiden = gapNarrow = 0; }
};

// Called when a stretch of ink or gap records ends. The first score comes from ink that widened,
// for W, or a gap that narrowed, for M; the second from ink that narrowed, for M, or a gap that
// widened, for W. After two scores nothing more is added.
void ScoreMWStretch(MWScore& s, bool ink) {
    if (s.stage == 0) {
        if (ink && s.inkWiden > s.inkNarrow) {
            s.W += s.inkWiden;
            s.clearSums();
            s.stage = 1;
        } else if (!ink && s.gapNarrow > s.gapWiden) {
            s.M += s.gapNarrow;
            s.clearSums();
            s.stage = 1;
        }
    } else if (s.stage == 1) {
        if (ink) {
            if (s.inkNarrow > s.inkWiden) {
                s.M += s.inkNarrow;
                s.clearSums();
                s.stage = 2;
            } else if (s.inkWiden > s.inkNarrow && s.inkWiden > 5) {
                Trace("Might be 'M' that start bad!!!\n");
            }
        } else if (s.gapWiden > s.gapNarrow) {
            s.W += s.gapWiden;
            s.clearSums();
            s.stage = 2;
        }
    } else {
        Trace("stage 2");
    }
}

} // namespace

int ClassifyMorW(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!usable(image, b))
        return 0;
    int c = b.L + b.w / 2;
    std::vector<MWRecord> records;
    long centreSum = 0;
    int single = 0;
    scanMW(image, glyph, c, records, centreSum, single);
    // If the records lie 2 columns or more off c on average, c moves to their mean and the glyph
    // is scanned once more. If the second scan is still off, the records are dropped, which leaves
    // both scores at 0 and gives no verdict.
    for (int pass = 0; pass < 2 && records.size() > 5; ++pass) {
        const double m = static_cast<double>(centreSum) / static_cast<double>(records.size());
        if (std::fabs(m - c) < 2.0)
            break;
        if (pass == 1) {
            records.clear();
            break;
        }
        c = static_cast<int>(std::lround(m));
        scanMW(image, glyph, c, records, centreSum, single);
    }
    MWScore s;
    if (records.size() >= 11) {
        enum { None, Ink, Gap } state = None;
        int prevL = 0;
        for (const MWRecord& r : records) {
            if (r.L < 0) {
                if (state == Gap) {
                    // Gap lengths are negative, so a rising L means a narrowing gap: -9, -7, -5
                    // adds 4 to gapNarrow.
                    if (r.L < prevL)
                        s.gapWiden += prevL - r.L;
                    else if (r.L > prevL)
                        s.gapNarrow += r.L - prevL;
                } else {
                    // The finished stretch is scored before the state changes. The first record of
                    // the new stretch adds nothing, since its difference to the other kind has no
                    // meaning.
                    if (state == Ink)
                        ScoreMWStretch(s, true);
                    state = Gap;
                }
            } else if (r.L > 0) {
                if (state == Ink) {
                    if (r.L > prevL)
                        s.inkWiden += r.L - prevL;
                    else if (r.L < prevL)
                        s.inkNarrow += prevL - r.L;
                } else {
                    if (state == Gap)
                        ScoreMWStretch(s, false);
                    state = Ink;
                }
            } else {
                // A run of length 0 ends the stretch without scoring it, and the next record opens
                // a new one.
                state = None;
            }
            prevL = r.L;
        }
        // No change of kind follows the last stretch, so it must be scored here.
        if (state != None)
            ScoreMWStretch(s, state == Ink);
    }
    // Many successive rows of one run speak against both letters: for h = 40, 10 of them are
    // enough to withhold the verdict.
    if (single < b.h / 4) {
        if (s.M > s.W && s.M >= 5)
            return 'M';
        if (s.W > s.M && s.W >= 5)
            return 'W';
    }
    return 0;
}
