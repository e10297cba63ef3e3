// Histogram and edge tests of the Asian field fixers: row and column ink counts of a glyph box, its left
// and right ink edges row by row, and the 1-or-I span test with its border-stroke painting.
#include "correction/AsianGlyphProfileChecks.h"

#include "correction/AsianGlyphRunChecks.h"

#include "QuindleOcr.h"

#include "CImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Each test reduces a glyph's inclusive box to ink counts per row or column, or to an ink edge per
// row, where ink means darker than kDarkGrey, and compares these figures with fractions of the box
// size. Figures that fall between the thresholds give 0 or false. Several tests start one column
// left of the box, so their offsets are one larger than offsets from left. Classify1orI alone
// changes the image: it paints first and measures afterwards, so tests that run later on the same
// field see the painted pixels.
struct Box {
    int L, T, R, B, w, h, c;
    explicit Box(const OCR_RES& g)
        : L(g.left), T(g.top), R(g.right), B(g.bottom), w(g.right - g.left + 1), h(g.bottom - g.top + 1),
          c((g.left + g.right) / 2) {}
    bool empty() const { return w < 1 || h < 1; }
};

// Dark pixels of column x over rows y0..y1, the outside of the image light.
int columnInk(const GlyphPixels& px, int x, int y0, int y1) {
    int n = 0;
    if (x < 0 || x >= px.width())
        return 0;
    // Clipping the rows lets a box that hangs over the top or bottom of the image still count its
    // inner part.
    for (int y = std::max(y0, 0); y <= std::min(y1, px.height() - 1); ++y)
        n += px.row(y)[x] < kDarkGrey;
    return n;
}

// Per column x0 .. x0 + n - 1, the dark pixels over rows y0..y1.
std::vector<int> columnCounts(const GlyphPixels& px, int x0, int n, int y0, int y1) {
    std::vector<int> v(static_cast<size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
        v[static_cast<size_t>(k)] = columnInk(px, x0 + k, y0, y1);
    return v;
}

// An empty range yields 0, which cannot be told from a maximum at index 0, so callers must pass a
// range that holds entries.
int maxIndex(const std::vector<int>& v, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(v.size()) - 1);
    return from > to ? 0 : FindHistogramMaxIndex(v.data(), from, to);
}

bool ready(const GlyphPixels& px, const Box& b) {
    return px.usable() && !b.empty();
}

} // namespace

// Counts are divided by the box width: for w = 20 both outer bars need at least 13 dark pixels. A
// middle row of 13 or more then gives '5', one of 6 or fewer 'S', and 7 to 12 stays undecided.
int ClassifyS5ByRows(const CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!ready(GlyphPixels(image), b) || b.h < 3)
        return 0;
    int rows[kHistogramEntries] = {};
    GlyphRowDarkHistogram(image, rows, glyph);
    // The parts share their border rows: h = 30 gives 0..10, 10..20 and 20..29, so a bar on row 10
    // counts for both the upper and the middle part.
    const int h = std::min(b.h, kMaxGlyphRows), t = h / 3;
    const float w = static_cast<float>(b.w);
    const float upper = rows[FindHistogramMaxIndex(rows, 0, t)] / w;
    const float middle = rows[FindHistogramMaxIndex(rows, t, h - t)] / w;
    const float lower = rows[FindHistogramMaxIndex(rows, h - t, h - 1)] / w;
    if (upper > 0.6f && lower > 0.6f) {
        if (middle > 0.6f)
            return '5';
        if (middle < 0.33f)
            return 'S';
    }
    return 0;
}

// l and t are unbroken runs of columns, each ended by the first column that fails its test. For w
// = 20, l = 8 and t = 11 give 0.4 and 0.55 and so 'L', while 'C' needs l of 19 or more.
int ClassifyCorL(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return 0;
    const std::vector<int> cols = columnCounts(px, b.L, b.w, b.T, b.T + (b.h - b.h / 3) - 1);
    int t = 0, l = 0;
    for (int k = b.w - 1; k >= 1 && cols[static_cast<size_t>(k)] >= 129; --k)
        ++t;
    for (int k = 0; k < b.w && cols[static_cast<size_t>(k)] < 128; ++k)
        ++l;
    const float lr = static_cast<float>(l) / b.w, tr = static_cast<float>(t) / b.w;
    if (lr > 0.9f)
        return 'C';
    if (lr < 0.5f && tr > 0.5f)
        return 'L';
    return 0;
}

namespace {

// The maxima grow from left to right, so a clear column counts when a left column has already
// passed t and no right column has yet reached h / 2. Two such columns and a right stem above t
// are needed. For h = 40 a stem takes 31 dark pixels, or 27 in the loose form.
int fPlusStem(const CImage& image, const OCR_RES& glyph, bool loose) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return 0;
    const int wp = b.w + 1;
    const std::vector<int> cols = columnCounts(px, b.L - 1, wp, b.T, b.B);
    const int t = loose ? 2 * b.h / 3 : 3 * b.h / 4;
    int leftMax = 0, rightMax = 0, counted = 0;
    for (int k = 0; k < wp; ++k) {
        const int n = cols[static_cast<size_t>(k)];
        if (k < wp / 2)
            leftMax = std::max(leftMax, n);
        else
            rightMax = std::max(rightMax, n);
        const bool clear = loose ? n < 4 : n == 0;
        if (leftMax > t && clear && rightMax < b.h / 2)
            ++counted;
    }
    return counted >= 2 && rightMax > t ? 'F' : 0;
}

} // namespace

int ClassifyFPlusStem(const CImage& image, OCR_RES glyph) {
    return fPlusStem(image, glyph, false);
}

int ClassifyFPlusStemLoose(const CImage& image, OCR_RES glyph) {
    return fPlusStem(image, glyph, true);
}

// The proportion decides before any ink is counted: h = 40 and w = 30 give 31 / 40 = 0.775 and so
// 'U'. Ratios from 0.8 to 0.9 end without a verdict, since 'L' asks for more than 0.9.
int ClassifyUorL(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return 0;
    const int wp = b.R - b.L + 2;
    const float ratio = static_cast<float>(wp) / b.h;
    if (ratio < 0.8f)
        return 'U';
    const std::vector<int> cols = columnCounts(px, b.L - 1, wp, b.T, b.B);
    int leftMax = -1, rightMax = -1, rightCol = 0, lowest = INT_MAX, lowCol = 0;
    // Offset 0 lies outside the box and offset wp - 1 is its last column; both are skipped. On
    // equal counts the leftmost column is kept.
    for (int k = 1; k <= wp - 2; ++k) {
        const int n = cols[static_cast<size_t>(k)];
        if (k < wp / 2)
            leftMax = std::max(leftMax, n);
        else if (n > rightMax)
            rightMax = n, rightCol = k;
        if (n < lowest)
            lowest = n, lowCol = k;
    }
    const int t = static_cast<int>(0.8 * b.h);
    // The lowest column must be closer to the right stem than to the middle: with wp = 40,
    // rightCol = 36 and lowCol = 30 the distances are 6 and 10, which passes.
    if (leftMax >= t && rightMax >= t && std::abs(lowCol - rightCol) < std::abs(lowCol - wp / 2) &&
        ratio > 0.9f)
        return 'L';
    return 0;
}

bool bHasTallRightStem(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return false;
    // For w = 20 offsets 19 down to 11 are tried. A box narrower than 4 columns leaves the loop
    // empty and gives false.
    for (int k = b.w - 1; k > b.w - b.w / 2; --k)
        if (columnInk(px, b.L + k, b.T, b.B) > 2 * b.h / 3)
            return true;
    return false;
}

// Columns from the left stem inwards are paired with columns from the right side inwards. w2 and
// h2 are one less than the width and height, so the last column stays out, while a full column
// counts h2 + 1 pixels.
bool bHasStraightLeftStem(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const int w2 = glyph.right - glyph.left, h2 = glyph.bottom - glyph.top;
    if (!px.usable() || w2 < 1 || h2 < 1)
        return false;
    const std::vector<int> cols = columnCounts(px, glyph.left, w2, glyph.top, glyph.bottom);
    const auto count = [&](int k) { return k >= 0 && k < w2 ? cols[static_cast<size_t>(k)] : 0; };
    int a = -1, bcol = w2 - 1;
    for (int k = 0; k <= 4 && k < w2; ++k)
        if (count(k) >= 4) {
            a = k;
            break;
        }
    for (int k = w2 - 1; k >= std::max(w2 - 5, 0); --k)
        if (count(k) >= 2) {
            bcol = k;
            break;
        }
    if (a < 0 || a > w2 / 3)
        return false;
    int pairs = 0;
    // With h2 = 30 and w2 = 24 columns up to 4 are paired, so the stem must start at column 2 or
    // earlier to reach three pairs.
    for (int k = 0; a + k <= w2 / 3 && static_cast<float>(a + k) / h2 <= 0.15f; ++k) {
        const int L = count(a + k), R = count(bcol - k);
        const float ratio = R <= 1 ? 1.0f : static_cast<float>(L) / R;
        // For h2 = 30 the first test wants L of at least 27 and R of at most 25, the second L of
        // at least 25 and more than 1.2 R. For R of 0 or 1 ratio is set to 1, which avoids a
        // division by zero and leaves that pair to the first test.
        if ((L >= h2 - 3 && R < h2 - std::max(h2 / 8, 4)) ||
            (static_cast<float>(L) / h2 > 0.8f && ratio > 1.2f))
            ++pairs;
    }
    return pairs >= 3;
}

// A line is fitted through the mean ink columns of the thin rows between the two densest rows. A
// caller's hist is filled once the box checks have passed.
bool bHasSteepDiagonal(const CImage& image, OCR_RES glyph, int* hist) {
    const GlyphPixels px(image);
    const Box b(glyph);
    int work[kHistogramEntries] = {};
    int* rows = hist ? hist : work;
    if (!ready(px, b) || b.h < 2 || b.w < 1)
        return false;
    GlyphRowDarkHistogram(image, rows, glyph);
    const int h = std::min(b.h, kMaxGlyphRows);
    const int p = FindHistogramMaxIndex(rows, 0, h - 1);
    // If p is h / 2 itself, this search can return the same row; no rows then lie between p and q
    // and the result is false.
    const int q =
        p <= h / 2 ? FindHistogramMaxIndex(rows, h / 2, h - 1) : FindHistogramMaxIndex(rows, 0, h / 2 - 1);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int r = std::min(p, q) + 1; r < std::max(p, q); ++r) {
        if (rows[r] >= b.w / 2)
            continue;
        if (rows[r] == 0)
            return false;
        const int y = b.T + r;
        long sum = 0;
        int k = 0;
        for (int x = b.L; x <= b.R; ++x)
            if (px.at(x, y) < kDarkGrey)
                sum += x, ++k;
        if (k == 0)
            return false;
        const double col = static_cast<double>(sum) / k;
        sx += col, sy += r, sxx += col * col, sxy += col * r;
        ++n;
    }
    if (n < 2)
        return false;
    const double den = n * sxx - sx * sx;
    if (std::fabs(den) < 1e-9)
        return false;
    // Least squares of row on column: mean columns 20, 19 and 18 in rows 4, 6 and 8 give -12 / 6 =
    // -2, which is accepted. An upright stroke has equal mean columns, so den is near 0 and was
    // turned away above.
    const double slope = (n * sxy - sx * sy) / den;
    return slope > -4.0 && slope < -1.0;
}

bool bHasTallLeftStem(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    const int w2 = b.R - b.L;
    // w2 is a divisor below, so a box of a single column must leave here.
    if (!px.usable() || w2 + 1 < 1 || b.h < 1 || w2 == 0)
        return false;
    const std::vector<int> cols = columnCounts(px, b.L, w2 + 1, b.T, b.B);
    const int p = maxIndex(cols, 0, w2);
    return static_cast<float>(p) / w2 < 0.33f &&
           static_cast<float>(cols[static_cast<size_t>(p)]) / b.h > 0.5f;
}

bool bHasNarrowTail(const CImage& image, OCR_RES glyph) {
    int cols[kHistogramEntries] = {};
    int xEnd = 0;
    if (!bGlyphHasColumnGap(image, glyph, cols, xEnd, 5))
        return false;
    int n = 0;
    // xEnd is an image column while cols is indexed from the glyph's left, hence the shift. With h
    // = 40 at most 9 inked columns may follow.
    for (int k = xEnd - glyph.left; k <= glyph.right - glyph.left; ++k)
        n += k >= 0 && cols[k] > 0;
    return glyph.bottom - glyph.top + 1 > 4 * n;
}

bool bHasColumnGapWide(const CImage& image, OCR_RES glyph, int& xEnd) {
    if (bGlyphHasColumnGap(image, glyph, nullptr, xEnd, 3))
        return true;
    const Box b(glyph);
    if (b.w <= b.h - 2)
        return false;
    // The widening works on a copy, and the clamps keep both edges within int16_t before the cast.
    // For h = 31 the box grows by 15 columns to the left and 16 to the right.
    OCR_RES wide = glyph;
    wide.left = static_cast<int16_t>(std::max(b.L - b.h / 2, -32768));
    wide.right = static_cast<int16_t>(std::min(b.R + (b.h - b.h / 2), 32767));
    int ignored = 0;
    return bGlyphHasColumnGap(image, wide, nullptr, ignored, 3);
}

bool bSpaceHoldsHashBars(const CImage& image, OCR_RES glyph, int& first, int& last) {
    const GlyphPixels px(image);
    const Box b(glyph);
    const int wp = b.R - b.L + 2;
    // Both outputs are set before the checks, so they are defined on every return. If no column
    // qualifies, last - first stays at -wp and the final test fails.
    first = wp;
    last = 0;
    if (!ready(px, b))
        return false;
    for (int k = 0; k < wp; ++k) {
        int lo = INT_MAX, hi = INT_MIN;
        for (int y = b.T; y <= b.B; ++y)
            if (px.at(b.L - 1 + k, y) < kDarkGrey)
                lo = std::min(lo, y), hi = std::max(hi, y);
        // The span runs from the topmost to the bottommost dark pixel, gaps included. Below 16
        // rows h / 8 is at most 1, so one dark pixel is enough.
        if (hi == INT_MIN || hi - lo + 1 < b.h / 8)
            continue;
        first = std::min(first, k);
        last = k;
    }
    return last - first >= wp / 4;
}

bool bIsQShape(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return false;
    const int midRow = (b.T + b.B) / 2;
    long ul = 0, ur = 0, ll = 0, lr = 0;
    for (int y = b.T; y <= b.B; ++y) {
        // Five rows and five columns around the centre belong to no quadrant, so strokes through
        // the middle do not sway the counts.
        if (std::abs(y - midRow) <= 2)
            continue;
        for (int x = b.L; x <= b.R; ++x) {
            if (std::abs(x - b.c) <= 2 || px.at(x, y) >= kDarkGrey)
                continue;
            const bool lower = y >= midRow + 3, right = x >= b.c + 3;
            (lower ? (right ? lr : ll) : (right ? ur : ul)) += 1;
        }
    }
    const long mean = (ul + ur + ll) / 3;
    // With 100 dark pixels in each of the other quadrants, lr must exceed 130.
    if (lr > ul && lr > ur && lr > ll && lr - mean > 0.3 * mean && lr - ur > 0.25 * ur)
        return true;
    // The right edge of the lower half: a dip below the middle row and a tail coming out again.
    const int none = b.w + 10;
    std::vector<int> edge(static_cast<size_t>(b.h), none);
    for (int r = b.h / 2; r < b.h; ++r)
        for (int k = b.w - 1; k > b.w / 2; --k)
            if (px.at(b.L + k, b.T + r) < kDarkGrey) {
                edge[static_cast<size_t>(r)] = k;
                break;
            }
    const int e0 = edge[static_cast<size_t>(b.h / 2)];
    int minE = INT_MAX, minRow = -1;
    for (int r = b.h / 2 + 1; r < b.h; ++r)
        if (edge[static_cast<size_t>(r)] != none && edge[static_cast<size_t>(r)] < minE)
            minE = edge[static_cast<size_t>(r)], minRow = r;
    // Edges of 25 in the middle row, 21 at the dip and 24 at least two rows further down give
    // true: the dip is 4 deep and the edge comes back by 3. Rows holding none are filtered by e <=
    // b.w.
    if (minRow < 0 || e0 == none || e0 <= minE + 2)
        return false;
    for (int r = minRow + 2; r < b.h; ++r) {
        const int e = edge[static_cast<size_t>(r)];
        if (e <= b.w && e - minE >= 3)
            return true;
    }
    return false;
}

int ClassifyDorB(const CImage& image, OCR_RES glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    if (!ready(px, b))
        return 0;
    const int x0 = b.L - 1, wp = b.R - b.L + 2, m = b.h / 2, t = b.h / 3;
    const int r0 = m - t, r1 = m + t;
    if (r1 < r0)
        return 0;
    // A row without ink right of the middle keeps wp, one past the last offset, and so ranks as
    // reaching furthest.
    std::vector<int> edge(static_cast<size_t>(r1 - r0 + 1), wp);
    for (int r = r0; r <= r1; ++r)
        for (int k = wp - 1; k > wp / 2; --k)
            if (px.at(x0 + k, b.T + r) < kDarkGrey) {
                edge[static_cast<size_t>(r - r0)] = k;
                break;
            }
    const auto E = [&](int r) { return edge[static_cast<size_t>(r - r0)]; };
    int maxEdge = INT_MIN, upperBest = INT_MIN, upperRow = r0, lowerBest = INT_MIN, lowerRow = m;
    int minEdge = INT_MAX, minRow = -1;
    for (int r = r0; r <= r1; ++r) {
        const int e = E(r);
        maxEdge = std::max(maxEdge, e);
        // Ties keep the lower row here and the upper row in the other half, so the stretch
        // measured between the bowls is as short as possible.
        if (r < m && e >= upperBest)
            upperBest = e, upperRow = r;
        if (r >= m && e > lowerBest)
            lowerBest = e, lowerRow = r;
        if (e > wp / 2 && e <= minEdge)
            minEdge = e, minRow = r;
    }
    const int ef = E(r0), el = E(r1), em = E(std::clamp(m, r0, r1));
    const bool waist = minRow >= 0 && ef - minEdge >= 1 && el - minEdge >= 1;
    const bool bulge = em - ef >= 2 && em - el >= 2;
    const int k = std::max(b.h / 10, 3);
    int indent = 0, span = 0;
    for (int r = upperRow; r <= lowerRow; ++r) {
        indent += maxEdge - E(r);
        ++span;
    }
    // For h = 40 rows 7 to 33 are read and k is 4, so the waist must lie in rows 11 to 29 and the
    // stretch needs 7 rows. The last term also excludes a bulge, so 'B' and 'D' cannot both hold.
    if (waist && minRow - r0 >= k && r1 - minRow >= k && indent > 2 * span &&
        static_cast<float>(span) / b.h > 0.16f && !(ef - em < 2 && el - em < 2))
        return 'B';
    if (bulge)
        return 'D';
    return 0;
}

// Painting must come before the spans are measured, or the border strokes would widen the rows. It
// covers left - 1 to left + 1, thus also the glyph's first two columns, and remains whatever the
// verdict.
int Classify1orI(CImage& image, OCR_RES glyph) {
    const Box b(glyph);
    if (!ready(GlyphPixels(image), b))
        return 0;
    const int x0 = b.L - 1, W = b.R - x0 + 1;
    DarkRunList thick;
    CollectThickVerticalRuns(image, x0, b.T, b.h, thick);
    EraseLeftBorderRuns(image, x0, thick);
    const GlyphPixels px(image);
    std::vector<int> spans(static_cast<size_t>(b.h), 0);
    int broken = 0;
    for (int r = 0; r < b.h; ++r) {
        const int y = b.T + r;
        int a = W, e = -1;
        for (int k = 0; k < W; ++k)
            if (px.at(x0 + k, y) < kDarkGrey) {
                a = std::min(a, k);
                e = k;
            }
        int span = e - a + 1;
        // A pixel darker than kLightGrey does not break the row, even if it is not dark enough to
        // count as ink. An empty row has a negative span here, which the clamp below turns into 0.
        if (a < e)
            for (int k = a; k < e; ++k)
                if (px.at(x0 + k, y) >= kLightGrey) {
                    span = 0;
                    ++broken;
                    break;
                }
        spans[static_cast<size_t>(r)] = std::max(span, 0);
    }
    if (broken > 2)
        return 0;
    int rStar = 0, sStar = 0;
    if (b.h >= 4)
        for (int r = 0; r < b.h / 4; ++r)
            if (spans[static_cast<size_t>(r)] > 0 && spans[static_cast<size_t>(r)] >= sStar)
                sStar = spans[static_cast<size_t>(r)], rStar = r;
    if (sStar <= 0)
        rStar = 0, sStar = 1;
    // t averages the row index and the span of the widest top row, the lowest one on a tie. An
    // even stem 4 wide and 40 high has rStar = 9, t = 6.5 and limit 3; t exceeds the mean by 2.5,
    // so it gives 'I'. A span of 9 in row 6 gives t = 7.5, and with mean 3.5 and lower 3 the
    // result is '1'.
    const float t = (rStar + sStar) / 2.0f;
    long all = 0, low = 0;
    for (int r = 0; r < b.h; ++r) {
        all += spans[static_cast<size_t>(r)];
        if (r >= b.h / 2)
            low += spans[static_cast<size_t>(r)];
    }
    const float mean = static_cast<float>(all) / b.h;
    const float lower = b.h / 2 > 0 ? static_cast<float>(low) / (b.h / 2) : 0.0f;
    const float limit = std::max(mean * 0.5f, 3.0f);
    if (t > 1.5f * lower && t - mean >= limit)
        return '1';
    if (std::fabs(lower - mean) <= mean * 0.5f && std::fabs(t - mean) <= limit)
        return 'I';
    return 0;
}
