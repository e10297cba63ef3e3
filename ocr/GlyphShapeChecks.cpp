// Shape tests of the field fixers: profile peaks and box shrinking, the straight stroke of a '3', the
// ink balance of 'Z' and '3', the edge slopes of '1', '7', 'S' and '5', stems, slants, open tops, and the
// column runs that tell 'G' from 'C'.
#include "ocr/GlyphShapeChecks.h"

#include "QuindleOcr.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Some tests count only pixels below this as ink.
constexpr int kDeepDark = 100;

// Box edges and the derived measures shared by the tests.
struct Box {
    // Both ends of each axis belong to the glyph, so h() and w() are one less than the rows and
    // columns held: rows 10 to 19 give h() = 9 for 10 rows.
    int L, T, R, B;
    explicit Box(const OCR_RES& g) : L(g.left), T(g.top), R(g.right), B(g.bottom) {}
    int h() const { return B - T; }
    int w() const { return R - L; }
    int mid() const { return (T + B) / 2; }
};

// Values per row of a range, some rows without one; reads outside the range give none.
class RowValues {
public:
    // Both first and last are part of the range. A range whose last lies below its first gives an
    // empty table: set then drops its values and get answers none, so callers need no check of
    // their own.
    RowValues(int first, int last) : m_first(first), m_values(std::max(last - first + 1, 0)) {}
    void set(int y, std::optional<int> v) {
        if (y >= m_first && y - m_first < static_cast<int>(m_values.size()))
            m_values[static_cast<size_t>(y - m_first)] = v;
    }
    std::optional<int> get(int y) const {
        if (y < m_first || y - m_first >= static_cast<int>(m_values.size()))
            return std::nullopt;
        return m_values[static_cast<size_t>(y - m_first)];
    }

private:
    int m_first;
    std::vector<std::optional<int>> m_values;
};

// The mean of (v(y2) - v(y1)) / (y2 - y1) over the row pairs y1 in [a0, a1) stepping aStep and y2 in
// [b0, b1) stepping bStep where both rows have a value; the pair count goes to pairs.
double meanPairSlope(const RowValues& v, int a0, int a1, int aStep, int b0, int b1, int bStep, int& pairs) {
    double sum = 0.0;
    pairs = 0;
    for (int y1 = a0; y1 < a1; y1 += aStep) {
        const std::optional<int> e1 = v.get(y1);
        if (!e1)
            continue;
        for (int y2 = b0; y2 < b1; y2 += bStep) {
            const std::optional<int> e2 = v.get(y2);
            // The test for equal rows keeps a division by zero out should the two row ranges
            // overlap.
            if (!e2 || y2 == y1)
                continue;
            // The unit is columns per row with y growing downward: an edge at column 20 in row 10
            // and column 14 in row 40 gives -6 / 30 = -0.2, leaning left on the way down.
            sum += static_cast<double>(*e2 - *e1) / (y2 - y1);
            ++pairs;
        }
    }
    // The 0.0 without a pair looks like a measured upright edge, so a caller has to test pairs
    // before it trusts the mean.
    return pairs ? sum / pairs : 0.0;
}

// The runs of row y walked right from column x.
int rowRuns(const CImage& image, const OCR_RES& g, DarkRunList& runs, int x, int y) {
    return CollectDarkRunsAlongLine(image, g, runs, x, y, 1, 0);
}

// The runs of column x walked down from row y.
int columnRuns(const CImage& image, const OCR_RES& g, DarkRunList& runs, int x, int y) {
    return CollectDarkRunsAlongLine(image, g, runs, x, y, 0, 1);
}

} // namespace

void GlyphProfilePeak(const CImage& image, const OCR_RES& box, int* hist, float& pos, float& ratio,
                      bool columns) {
    const Box b(box);
    const int along = columns ? b.R - b.L + 1 : b.B - b.T + 1;
    const int across = columns ? b.B - b.T + 1 : b.R - b.L + 1;
    // A caller must set pos and ratio beforehand, since this exit leaves them alone. The stem
    // tests below start them at 0.1, a ratio that fails their density limits.
    if (along < 2 || across < 1)
        return;
    int work[kHistogramEntries];
    int* h = hist ? hist : work;
    OCR_RES cut = box;
    if (columns)
        GlyphColumnDarkHistogram(image, h, cut);
    else
        GlyphRowDarkHistogram(image, h, cut);
    // The count is read back from cut after the histogram call and not from box, so the index
    // range and the divisor follow the box as that call leaves it.
    const int n = columns ? cut.right - cut.left + 1 : cut.bottom - cut.top + 1;
    const int p = FindHistogramMaxIndex(h, 0, n - 1);
    // The index counts from the left or top edge, so the position stays below 1: column 3 of 20
    // gives 0.15.
    pos = static_cast<float>(p) / static_cast<float>(n);
    ratio = static_cast<float>(h[p]) / static_cast<float>(across);
}

bool bShrinkGlyphBoxToInk(const CImage& image, OCR_RES& box, int* hist) {
    if (box.right - box.left < 1 || box.top > box.bottom)
        return false;
    int work[kHistogramEntries];
    int* h = hist ? hist : work;
    OCR_RES cut = box;
    GlyphColumnDarkHistogram(image, h, cut);
    // These indices count from the box's left edge; the old left edge is added only when the box
    // is written.
    int a = 0, bEnd = cut.right - cut.left;
    FindFirstNonZeroRun(h, bEnd, a, bEnd);
    const int inkWidth = bEnd - a + 1;
    if (inkWidth < 2)
        return false;
    // The old left edge is kept because both new edges are offsets from it: left 40 with ink
    // columns 3 to 8 gives 43 to 48.
    const int oldLeft = box.left;
    box.left = static_cast<int16_t>(oldLeft + a);
    box.right = static_cast<int16_t>(oldLeft + bEnd);
    if (box.bottom - box.top < 1)
        return false;
    // The rows are profiled over the narrowed columns, otherwise ink right of the first column run
    // would lengthen the row runs.
    cut = box;
    GlyphRowDarkHistogram(image, h, cut);
    const int span = cut.bottom - cut.top;
    int c = 0, d = span;
    FindFirstNonZeroRun(h, span, c, d);
    const int oldTop = box.top;
    // The rows must strictly outnumber the ink columns: with an ink width of 9, rows 2 to 10 are
    // not enough and rows 2 to 11 are. Top and bottom are written only along with a true result.
    if (d - c + 1 > inkWidth) {
        box.top = static_cast<int16_t>(oldTop + c);
        box.bottom = static_cast<int16_t>(oldTop + d);
        return true;
    }
    // The second run is looked for in the rest of the box: the (bottom - top) - 1 - d rows from d + 2 to
    // the last one, so that the box keeps the glyph's foot.
    int c2 = d + 2, d2 = span;
    FindFirstNonZeroRun(h, span, c2, d2);
    if (d2 - c2 + 1 > inkWidth) {
        // The top stays at the first run, so a short upper part and the gap beneath it remain
        // inside the box.
        box.top = static_cast<int16_t>(oldTop + c);
        box.bottom = static_cast<int16_t>(oldTop + d2);
        return true;
    }
    return false;
}

bool Fix3_AsJor1(CImage& field, OCR_RES& glyph, AOI_OperationMasks mask) {
    if (glyph.code != '3')
        return false;
    const GlyphPixels px(field);
    const Box b(glyph);
    // Leaves out a quarter at each end: a box from row 10 to 50 has q = 10 and is examined over
    // rows 20 to 40.
    const int q = b.h() >> 2;
    const int y0 = b.T + q, y1 = b.B - q;
    // The box and its rows must lie in the image: the scan reads columns L + 1 to R of rows y0 to y1.
    if (!px.usable() || b.L < 0 || b.R >= px.width() || b.R < b.L || y0 < 0 || y1 >= px.height() || y1 < y0)
        return false;
    // One entry per examined row, however tall the field image is.
    std::vector<int> rightEdge(static_cast<size_t>(y1 - y0 + 1)), leftEdge(rightEdge.size());
    int maxRight = INT_MIN, maxLeft = INT_MIN;
    for (int y = y0; y <= y1; ++y) {
        const BYTE* row = px.row(y);
        int right = b.R, left = b.L;
        int x = b.R;
        // The walk stops at column L without testing it. A row with no ink to the right of L keeps
        // right = R and left = L, and these values still enter the maxima below.
        while (x > b.L && row[x] >= kDarkGrey)
            --x;
        if (x > b.L) {
            right = x;
            // A pixel equal to kDarkGrey does not start the stroke in the loop above but does
            // continue it here.
            while (x > b.L && row[x] <= kDarkGrey)
                --x;
            if (x > b.L)
                left = x + 1;
        }
        rightEdge[static_cast<size_t>(y - y0)] = right;
        leftEdge[static_cast<size_t>(y - y0)] = left;
        maxRight = std::max(maxRight, right);
        maxLeft = std::max(maxLeft, left);
    }
    long rightSum = 0, leftSum = 0;
    for (size_t k = 0; k < rightEdge.size(); ++k) {
        // Each edge is measured against its own right-most position, so no term is negative and a
        // sum of 0 means a perfectly upright edge.
        rightSum += maxRight - rightEdge[k];
        leftSum += maxLeft - leftEdge[k];
    }
    const long span = y1 - y0;
    // Allows a mean deviation of about two pixels per row on each edge: 21 rows give span 20, so
    // each sum may reach 40. One straight edge alone is not enough, since a stroke of changing
    // width would pass.
    if (rightSum <= 2 * span && leftSum <= 2 * span)
        glyph.code = (mask & kAoiOpDigitShapes) ? '1' : 'J';
    return false;
}

int Fix3_Z_ByLowerHalf(const CImage& image, OCR_RES& glyph, AOI_OperationMasks) {
    const int code = glyph.code;
    if (code != 'Z' && code != '3')
        return code;
    const GlyphPixels px(image);
    const Box b(glyph);
    // At least the two lowest rows before B stay out of the balance: h = 40 ends the count at B -
    // 5 and h = 10 at B - 2, with the end row itself excluded.
    const int yEnd = b.B - std::max(b.h() / 8, 2);
    const int centre = (b.L + b.R) / 2;
    // Clipping keeps the row reads inside the image. For a box beside the image the range is
    // empty, both counts stay 0 and the code is unchanged.
    const int x0 = std::max(b.L, 0), x1 = std::min(b.R - 1, px.width() - 1);
    int left = 0, right = 0;
    for (int y = std::max(b.mid(), 0); y < std::min(yEnd, px.height()); ++y) {
        const BYTE* row = px.row(y);
        for (int x = x0; x <= x1; ++x)
            if (row[x] < kDeepDark)
                ++(x < centre ? left : right);
    }
    int result = code;
    // Both comparisons are strict, so equal or zero counts change nothing. Left 50 against right
    // 24 turns a '3' into 'Z'; left 20 against right 41 turns a 'Z' into '3'.
    if (code == '3' && left > 2 * right)
        result = 'Z';
    else if (code == 'Z' && left * 2 < right)
        result = '3';
    glyph.code = static_cast<uint16_t>(result);
    return result;
}

int Choose1or7(const CImage& image, const OCR_RES& glyph, AOI_OperationMasks) {
    if (glyph.code != '1' && glyph.code != '7')
        return 0;
    const GlyphPixels px(image);
    const Box b(glyph);
    RowValues edge(b.T + 2, b.B - 3);
    // Rows and columns outside the image hold no ink.
    const int xFrom = std::min(b.R, px.width() - 1), xTo = std::max(b.L, -1);
    for (int y = std::max(b.T + 2, 0); y <= std::min(b.B - 3, px.height() - 1); ++y) {
        const BYTE* row = px.row(y);
        // Coming from the right, the first ink met is the right edge. A row without ink gets no
        // value and drops out of the pairs.
        for (int x = xFrom; x > xTo; --x)
            if (row[x] < kDeepDark) {
                edge.set(y, x);
                break;
            }
    }
    // For a box from row 10 to 50, q1 is 20 and q3 is 40, so rows 12, 14, 16 and 18 pair with rows
    // 40, 42, 44 and 46: at most 16 pairs.
    const int q1 = (b.mid() + b.T) / 2, q3 = (b.mid() + b.B) / 2;
    int pairs = 0;
    const double mean = meanPairSlope(edge, b.T + 2, q1, 2, q3, b.B - 2, 2, pairs);
    // This also leaves low glyphs undecided: a height of 24 offers 2 x 2 = 4 pairs at most.
    if (pairs <= 10)
        return 0;
    Trace("1or7 Selection: %8.4f\n", mean);
    // A negative mean says that the right edge moves left towards the foot, as the diagonal of a
    // '7' does; 6 columns over 30 rows make -0.2.
    return mean < -0.1 ? '7' : '1';
}

void FixS_As5(const CImage& image, OCR_RES& glyph, AOI_OperationMasks mask) {
    if (glyph.code != 'S')
        return;
    const GlyphPixels px(image);
    if (!px.usable())
        return;
    const Box b(glyph);
    const int y0 = std::min(b.T + 2, px.height() - 1), yStop = std::max(b.mid() - 2, 0);
    RowValues edge(y0, yStop - 1);
    DarkRunList runs;
    int lastCount = -1;
    bool prevTwo = false;
    for (int y = y0; y < yStop; ++y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // Two successive rows with two runs keep the 'S', provided both runs of the lower row are
        // longer than 2 pixels; the lengths in the row above do not matter.
        if (n == 2 && runs[0].length > 2 && runs[1].length > 2 && prevTwo)
            return;
        lastCount = n;
        // A first run that starts at R or further right gives the row no edge value.
        edge.set(y, n > 0 && runs[0].start < b.R ? std::optional<int>(runs[0].start) : std::nullopt);
        prevTwo = n == 2;
    }
    // The lowest examined row must be crossed by exactly one run. When the box is too low for a
    // single row, lastCount is still -1 and the glyph is left alone here.
    if (lastCount != 1)
        return;
    const int q1 = (b.mid() + b.T) / 2;
    int pairs = 0;
    const double mean = meanPairSlope(edge, y0, q1, 2, q1, b.mid() - 2, 2, pairs);
    if (pairs <= 5)
        return;
    Trace("Sor5 Selection: %8.4f\n", mean);
    // The trace line is written before the mask is looked at, so it also appears when the mask
    // forbids the change.
    if (mean <= 0.3 && (mask & kAoiOpDigitShapes))
        glyph.code = '5';
}

bool bIsLeftEdgeVertical(const CImage& image, const OCR_RES& glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    const int w = b.w(), h = b.h();
    if (!px.usable() || w <= 0 || h <= 0)
        return false;
    RowValues offset(0, h - 1);
    // Rows and columns outside the image hold no ink.
    const int c0 = std::max(0, -b.L), c1 = std::min(w, px.width() - b.L);
    for (int k = std::max(0, -b.T); k < std::min(h, px.height() - b.T); ++k) {
        const BYTE* row = px.row(b.T + k);
        for (int c = c0; c < c1; ++c)
            if (row[b.L + c] < kDarkGrey) {
                offset.set(k, c);
                break;
            }
    }
    int pairs = 0;
    // Every third upper row meets every lower row: h = 20 pairs rows 2, 5 and 8 with rows 10 to
    // 17, at most 24 pairs.
    const double mean = meanPairSlope(offset, 2, h / 2, 3, h / 2, h - 2, 1, pairs);
    // Without a pair the mean is 0 as well, so the count must be tested or a box without ink would
    // pass as vertical.
    return pairs > 0 && std::fabs(mean) < 0.1;
}

bool bHasLeftStemWithThreeRuns(const CImage& image, const OCR_RES& glyph, int* hist) {
    const Box b(glyph);
    bool crossed = false;
    // Trying three neighbouring columns still meets a stem whose edge lies one pixel off the box
    // edge; the first column with enough runs ends the search.
    for (int x = b.L - 1; x <= b.L + 1 && !crossed; ++x) {
        int cx = x, cy = std::max(b.T - 5, 0);
        crossed = CountDarkRunsAlongLine(image, glyph, cx, cy, 0, 1, false) >= 3;
    }
    // A box of zero width or height would divide by zero in the two ratios below.
    if (b.w() <= 0 || b.h() <= 0)
        return false;
    int work[kHistogramEntries];
    int* h = hist ? hist : work;
    OCR_RES cut = glyph;
    GlyphColumnDarkHistogram(image, h, cut);
    const int w = cut.right - cut.left;
    const int p = FindHistogramMaxIndex(h, 0, w);
    // With h = 40 the column needs 25 dark pixels, as 24 / 40 only equals the limit; with w = 20
    // the column must be one of 0 to 5.
    return crossed && static_cast<float>(h[p]) / static_cast<float>(b.h()) > 0.6f &&
           static_cast<float>(p) / static_cast<float>(w) < 0.3f;
}

namespace {

// Degrees of the line from the row of the left-most run start to the row of the right-most run end
// (the later row on ties); none when no row holds a run.
std::optional<double> slantAngle(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    if (!GlyphPixels(image).usable())
        return std::nullopt;
    // The limits start at the opposite box edges so that the first row with ink replaces them.
    int minStart = b.R, ya = b.B, maxEnd = b.L, yb = b.T;
    bool any = false;
    DarkRunList runs;
    for (int y = b.T; y <= b.B; ++y) {
        if (rowRuns(image, glyph, runs, b.L, y) == 0)
            continue;
        any = true;
        if (runs.front().start <= minStart) {
            minStart = runs.front().start;
            ya = y;
        }
        if (runs.back().end >= maxEnd) {
            maxEnd = runs.back().end;
            yb = y;
        }
    }
    // Also keeps the divisor positive, so the sign of the angle comes from the two rows alone.
    if (!any || maxEnd <= minStart)
        return std::nullopt;
    // Left-most ink lower than right-most ink gives a positive angle: rows 50 and 10 at 20 columns
    // apart make atan(40 / 20), about 63 degrees.
    return std::atan(static_cast<double>(ya - yb) / (maxEnd - minStart)) * 180.0 / std::numbers::pi;
}

} // namespace

bool bIsBackSlanted(const CImage& image, const OCR_RES& glyph) {
    const std::optional<double> a = slantAngle(image, glyph);
    // A glyph without a measurable angle is neither back slanted nor steeply forward slanted.
    return a && *a < 0.0;
}

bool bIsSteeplyForwardSlanted(const CImage& image, const OCR_RES& glyph) {
    const std::optional<double> a = slantAngle(image, glyph);
    return a && *a > 60.0;
}

bool bIsTopCentreOpen(const CImage& image, const OCR_RES& glyph) {
    const GlyphPixels px(image);
    const Box b(glyph);
    const int centre = (b.L + b.R) / 2;
    DarkRunList runs;
    // The range is clipped to the image and not to the box: L = 10 and R = 14 try columns 9 to 15.
    // One passing column is enough.
    for (int x = std::max(centre - 3, 0); x <= std::min(px.width() - 1, centre + 3); ++x)
        if (columnRuns(image, glyph, runs, x, b.T) == 1 && runs[0].start > b.mid())
            return true;
    return false;
}

bool bHasTwoUpperStrokes(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    if (!GlyphPixels(image).usable() || b.T > b.B)
        return false;
    DarkRunList runs;
    // Rows without ink and rows with three or more runs do not fail the test; a single row with
    // one run does.
    for (int y = (b.T + b.mid()) / 2; y <= b.mid(); ++y)
        if (rowRuns(image, glyph, runs, b.L, y) == 1)
            return false;
    return true;
}

int Choose_G_or_C(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    const int h = b.h(), q = h / 4;
    const int yq1 = b.T + q, yq3 = b.B - q;
    // vg and vc collect the votes for 'G' and 'C'. total is the weight of the three-run columns,
    // lastThree the latest of them (0 for none yet), p the start of its middle run, and s a
    // reference row for the lower stroke.
    int vg = 0, vc = 0, total = 0, lastThree = 0, s = 0, p = 0;
    bool examined = false;
    DarkRunList runs;
    for (int x = (b.L + b.R) / 2; x < b.R; ++x) {
        examined = true;
        const int n = columnRuns(image, glyph, runs, x, b.T);
        if (n == 2) {
            const DarkRun &r1 = runs[0], &r2 = runs[1];
            s = std::max(s, r2.start);
            if (lastThree == 0) {
                // s is at least r2.start here, so the first condition holds only when an earlier
                // column set it lower on the page. The lower run now starts higher yet still
                // reaches past that row, like the arm of a 'G': rows 28 to 45 against s = 40 and h
                // = 48.
                if (r2.start < s && r2.end > s && r2.length > h / 3)
                    vg += 2;
                else
                    vc += 1;
            } else if (r1.start < yq1 - 2 && std::abs(r2.start - p) < 3 && r2.end > s) {
                // The second run starts within 2 rows of the last middle run, so the bar continues
                // in the lower stroke. The weight of the three-run columns moves from 'C' to 'G',
                // again for each such column, and vc can become negative.
                vg += total;
                vc -= total;
            } else {
                vc += 1;
            }
        } else if (n == 3) {
            total += 3;
            lastThree = x;
            p = runs[1].start;
            const int middle = (runs[1].start + runs[1].end) / 2;
            // The middle run votes for 'G' only when its centre lies in the middle half of the
            // height.
            if (middle > yq1 && middle < yq3)
                vg += 2;
            // Moves the reference up to the bar, so that the two-run columns that follow are
            // measured from there.
            if (runs[2].start > s)
                s = p;
        }
    }
    if (!examined)
        return 0;
    if (vg > vc)
        return 'G';
    // 'C' needs a clear lead: 5 votes against 2 decide for it, 4 against 2 give 0, and so does any
    // lead once 'G' has 4 votes.
    if (vc > 2 * vg && vg < 4)
        return 'C';
    return 0;
}

bool bHasLeftStemAndTopBar(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    float pos = 0.1f, ratio = 0.1f;
    GlyphProfilePeak(image, glyph, nullptr, pos, ratio, true);
    bool lastOne = false;
    DarkRunList runs;
    for (int y = b.T + 1; y <= b.T + 6; ++y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // Two runs of similar length, such as 8 and 6, are two separate strokes and end the test
        // as failed; 12 and 5 are not similar. Without such a row, row T + 6 alone sets the final
        // lastOne.
        if (n == 2 && runs[0].length < 2 * runs[1].length && runs[1].length < 2 * runs[0].length) {
            lastOne = false;
            break;
        }
        // Two runs of unequal length count as one.
        lastOne = n == 1 || n == 2;
    }
    return pos < 0.3f && ratio > 0.85f && lastOne;
}

bool bHasLeftStemAndFullTopStroke(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    float p1 = 0.1f, s1 = 0.1f, p2 = 0.1f, s2 = 0.1f;
    GlyphProfilePeak(image, glyph, nullptr, p1, s1, true);
    // The densest column lies in the right half, so the left half is profiled by itself to see
    // whether it holds a stem too.
    if (p1 > 0.5f) {
        OCR_RES half = glyph;
        half.right = static_cast<int16_t>((b.L + b.R) / 2);
        GlyphProfilePeak(image, half, nullptr, p2, s2, true);
    }
    float f = 0.0f;
    DarkRunList runs;
    for (int y = b.T + 1; y <= b.T + 3; ++y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // f keeps the share of the row that ends the loop, or of row T + 3 when none does; only
        // the first run of a row is measured.
        f = n > 0 && b.w() > 0 ? static_cast<float>(runs[0].length) / static_cast<float>(b.w()) : 0.0f;
        if (n == 1 && f > 0.7f)
            break;
    }
    // Three ways to pass: a top stroke over 0.7 of the width, one over 0.5 with the stem in the
    // left fifth, or dense columns in both halves. s2 stays at 0.1 unless the left half was
    // profiled, so the third way needs p1 above 0.5.
    return s1 > 0.8f && (f > 0.7f || (f > 0.5f && p1 < 0.2f) || (s1 > 0.9f && s2 > 0.8f && p2 < 0.5f));
}

bool bIsRoundTopShape(const CImage& image, const OCR_RES& glyph) {
    const Box b(glyph);
    if (!GlyphPixels(image).usable())
        return false;
    const int quarterWidth = (b.R - b.L + 1) / 4;
    int prevCount = -1, prevLength = 0;
    DarkRunList runs;
    for (int y = b.T; y < b.mid(); ++y) {
        const int n = rowRuns(image, glyph, runs, b.L, y);
        // A first run of 3 pixels followed by one of 10 passes, as 10 is more than 9 and reaches
        // the minimum length.
        if (y > b.T && n == 1 && prevCount == 1 && runs[0].length > 3 * prevLength && runs[0].length >= 10)
            return true;
        // The first row with two runs settles the answer either way. For T = 10 and B = 50 it must
        // be row 20 or higher, and in a box 24 columns wide both runs must be shorter than 6.
        if (n == 2)
            return y <= (b.B + 3 * b.T) / 4 && runs[0].length < quarterWidth && runs[1].length < quarterWidth;
        prevCount = n;
        prevLength = n > 0 ? runs[0].length : 0;
    }
    return false;
}
