// Glyph tests of the Slovenian field fixer over the row centres, diagonals and stem tops of a glyph box,
// and the two exported ring tests.
#include "correction/SlovenianGlyphChecks.h"

#include "QuindleCorrection.h"

#include "correction/CaronFieldTools.h"

#include <algorithm>
#include <vector>

using namespace quindle::caron_fields;

namespace {

// Mean column of the dark pixels of each row y0..y1 that has any, over columns x0..x1.
std::vector<double> rowCentres(const CImage& img, int x0, int y0, int x1, int y1) {
    // Rows without a dark pixel add nothing, so an index into the result is not a row offset; a
    // caller that needs the row has to ask for one row at a time, as bHasZDiagonal does.
    std::vector<double> means;
    const GlyphPixels px(img);
    if (!px.usable())
        return means;
    // Callers pass boxes widened by a pixel, so rows and columns are clipped to the image here.
    for (int y = std::max(y0, 0); y <= std::min(y1, px.height() - 1); ++y) {
        const BYTE* row = px.row(y);
        long sum = 0;
        int k = 0;
        for (int x = std::max(x0, 0); x <= std::min(x1, px.width() - 1); ++x)
            if (row[x] < kDarkGrey) {
                sum += x;
                ++k;
            }
        if (k)
            means.push_back(static_cast<double>(sum) / k);
    }
    return means;
}

// Population variance in squared columns: centres 10, 12 and 14 give (4 + 0 + 4) / 3, about 2.67.
// An empty list gives 0, the same as a perfectly straight stem, so callers must tell the two apart
// where it matters.
double variance(const std::vector<double>& v) {
    if (v.empty())
        return 0.0;
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    double s = 0.0;
    for (double x : v)
        s += (x - mean) * (x - mean);
    return s / static_cast<double>(v.size());
}

// The widest gap between the two runs of the walks that cross exactly two.
int widestHole(const CImage& img, const OCR_RES& g, bool rows) {
    // Stays 0 when no walk crosses exactly two runs, which bCheck0_Is_O takes as "no ring".
    int best = 0;
    DarkRunList runs;
    const int from = rows ? g.top : g.left, to = rows ? g.bottom : g.right;
    for (int k = from; k <= to; ++k) {
        const int count = rows ? CollectDarkRunsAlongLine(img, g, runs, g.left - 1, k, 1, 0)
                               : CollectDarkRunsAlongLine(img, g, runs, k, g.top - 1, 0, 1);
        if (count == 2)
            best = std::max(best, runs[1].start - runs[0].end + 1);
    }
    return best;
}

} // namespace

// Rows grow downwards, so a larger top means a lower start. With glyph i at 20 and neighbours at
// 27 and 24 the result is 27; with a single lower-case neighbour at 24 it is dflt, since 24 is not
// above 25.
int GetMarkReferenceTop(const OCR_RES* glyphs, int n, int i, int dflt) {
    if (!glyphs || i < 0 || i >= n)
        return dflt;
    const int t = glyphs[i].top;
    const bool prev = i >= 1 && bIsLowerLatin(glyphs[i - 1].code);
    const bool next = i < n - 1 && bIsLowerLatin(glyphs[i + 1].code);
    if (prev && next) {
        const int tp = glyphs[i - 1].top, tn = glyphs[i + 1].top;
        if (tp < t + 6 && tn < t + 6)
            return dflt;
        return std::max(tp, tn);
    }
    if (prev)
        return glyphs[i - 1].top > t + 5 ? glyphs[i - 1].top : dflt;
    if (next)
        return glyphs[i + 1].top > t + 5 ? glyphs[i + 1].top : dflt;
    return dflt;
}

// True when the row centres stay nearly in one column, as in an upright ring. The empty test is
// needed because the variance of no rows is 0 and would pass a positive limit.
bool CheckForO(CImage& img, OCR_RES glyph, float limit) {
    const std::vector<double> means =
        rowCentres(img, glyph.left - 1, glyph.top - 1, glyph.right + 1, glyph.bottom + 1);
    return !means.empty() && variance(means) < limit;
}

// Compares the widest gap found along rows with the widest along columns: with 12 across, 20 down
// is an O (20 < 24) and 30 down stays a zero.
bool bCheck0_Is_O(CImage& img, OCR_RES glyph) {
    if (GlyphPixels(img).usable() == false)
        return false;
    const int gx = widestHole(img, glyph, true);
    if (gx < 1)
        return false;
    return widestHole(img, glyph, false) < 2 * gx;
}

// Without ink the variance is 0, so a blank box does not wander.
bool bInkCentreWanders(const CImage& img, const OCR_RES& glyph) {
    const int last = std::min<int>(glyph.bottom + 1, img.GetHeight() - 1);
    return variance(rowCentres(img, glyph.left - 1, glyph.top - 1, glyph.right + 1, last)) > 1.5;
}

bool bHasZDiagonal(const CImage& img, const OCR_RES& glyph) {
    const Histogram rows(img, glyph, false);
    const int hh = glyph.bottom - glyph.top;
    if (hh < 1)
        return false;
    const int p1 = rows.peak(hh);
    const int half = (hh + 1) / 2;
    // The second bar is sought in the other half, because the rows beside the densest one may be
    // almost as dense. With hh = 20, half is 10: a peak at row 19 sends the search to rows 0 to 9.
    const int p2 =
        p1 >= half ? FindHistogramMaxIndex(rows.v, 0, half - 1) : FindHistogramMaxIndex(rows.v, half, hh);
    const int a = std::min(p1, p2), b = std::max(p1, p2);
    std::vector<double> ys, xs;
    // The two bars themselves are left out; their centres would pull the fitted line away from the
    // diagonal.
    for (int k = a + 1; k < b; ++k) {
        const int y = glyph.top + k;
        const std::vector<double> m = rowCentres(img, glyph.left, y, glyph.right, y);
        if (m.empty())
            continue;
        ys.push_back(y);
        xs.push_back(m[0]);
    }
    // One point fixes no slope; this also ends the case of adjacent peaks, where the loop above
    // has no rows.
    if (xs.size() < 2)
        return false;
    double mx = 0, my = 0;
    for (size_t k = 0; k < xs.size(); ++k)
        mx += xs[k], my += ys[k];
    mx /= static_cast<double>(xs.size());
    my /= static_cast<double>(xs.size());
    double cov = 0, var = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        cov += (ys[k] - my) * (xs[k] - mx);
        var += (xs[k] - mx) * (xs[k] - mx);
    }
    // All centres in one column make a vertical stroke, whose slope would divide by zero.
    if (var <= 0.0)
        return false;
    // Rows per column, negative when the stroke moves left on its way down: from column 30 at row
    // 10 to column 20 at row 28 it is 18 / -10 = -1.8, which passes.
    const double slope = cov / var;
    return slope > -3.0 && slope < -1.0;
}

// The limit is an image row, not an offset into the box. Codes other than 'l', 'j' and 'i' fall
// through to false.
bool bHasStemTopStep(const CImage& img, const OCR_RES& glyph, int limit) {
    const int h = heightOf(glyph);
    if (h < 1 || limit + 5 < glyph.top)
        return false;
    const int code = glyph.code;
    // The first closed dark run of each row from the top down to limit + 5 (start -1: none).
    struct FirstRun {
        int start = -1, end = -1;
    };
    // With top 40 and limit 48 this is 14 rows, 40 to 53, while the loop below tests offsets 1 to
    // 12.
    const int recRows = std::min(limit + 5 - glyph.top + 1, kMaxGlyphRows);
    std::vector<FirstRun> rec(static_cast<size_t>(std::max(recRows, 0)));
    DarkRunList runs;
    for (int k = 0; k < recRows; ++k)
        if (CollectDarkRunsAlongLine(img, glyph, runs, glyph.left, glyph.top + k, 1, 0) > 0)
            rec[static_cast<size_t>(k)] = {runs[0].start, runs[0].end};
    const Histogram rows(img, glyph, false);
    const int peakCount = rows.v[rows.peak(rows.last)];
    for (int k = 1; k < limit + 5 - glyph.top && k <= rows.last; ++k) {
        const int now = rows.v[k], before = rows.v[k - 1];
        if (code == 'l' || code == 'j') {
            if (now == 1)
                return true;
        } else if (code == 'i') {
            // The row holds at most half the ink of the row above, or less than half of the
            // densest row. An empty row meets the first condition, so the gap under the dot of an
            // 'i' counts as a step.
            if (2 * now <= before || 2 * now < peakCount || now == 1)
                return true;
            // Two equal runs, then one a pixel shorter at both ends, such as 10..15, 10..15,
            // 11..14. The row count must fall by exactly 2, so that nothing else in the row
            // changed. The bound on k keeps the lookup inside rec, which is capped at
            // kMaxGlyphRows.
            if (k >= 2 && k < recRows) {
                const FirstRun& r0 = rec[static_cast<size_t>(k - 2)];
                const FirstRun& r1 = rec[static_cast<size_t>(k - 1)];
                const FirstRun& r2 = rec[static_cast<size_t>(k)];
                if (r0.start >= 0 && r1.start >= 0 && r2.start >= 0 && r0.start == r1.start &&
                    r0.end == r1.end && r2.start == r1.start + 1 && r2.end == r1.end - 1 && before - now == 2)
                    return true;
            }
        }
    }
    return false;
}

bool bHasClosedLowerBowl(const CImage& img, const OCR_RES& glyph) {
    DarkRunList runs;
    int column = -1;
    // Walks left from the centre and stops at the first column with three strokes, so runs still
    // holds that column after the loop.
    for (int x = centreColumn(glyph); x > glyph.left; --x)
        if (CollectDarkRunsAlongLine(img, glyph, runs, x, glyph.top - 1, 0, 1) == 3) {
            column = x;
            break;
        }
    if (column < 0)
        return false;
    // Copied because the row loop below refills runs.
    const DarkRun middle = runs[1];
    // The walk enters from outside the box, just above the middle stroke, and goes down to the
    // right; the second one mirrors it from the right side.
    int x = glyph.left - 1, y = middle.start - 1;
    if (CountDarkRunsAlongLine(img, glyph, x, y, 1, 1, false) != 2)
        return false;
    x = glyph.right + 1, y = middle.start - 1;
    if (CountDarkRunsAlongLine(img, glyph, x, y, -1, 1, false) != 2)
        return false;
    // Halfway from the middle stroke to the bottom, plus one: a stroke starting at 30 over bottom
    // 49 gives (29 + 49) / 2 + 1 = 40. A row with a single run up to there means the bowl is open
    // on one side.
    const int last = ((middle.start - 1) + glyph.bottom) / 2 + 1;
    for (int row = middle.end + 1; row <= last; ++row)
        if (CollectDarkRunsAlongLine(img, glyph, runs, glyph.left - 1, row, 1, 0) == 1)
            return false;
    return true;
}
