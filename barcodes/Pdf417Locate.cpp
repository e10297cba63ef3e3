// PDF417 location by guard patterns: every image row cut into runs at its vertical edges and tested for
// the start and stop patterns; the rows that agree give the side edges (RANSAC line fits), a search over
// trial skews finds the row direction with the sharpest row boundaries, and the first and last strong
// boundaries give the top and bottom.
#include "barcodes/CPdf417.h"

#include "Ransac.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Steps with these two values are counted by Build_Skew_Histograms; the row scan treats them as
// ordinary pixels, so they do not cut a run.
constexpr BYTE kStepLeft = 129, kStepRight = 130;
constexpr int kMinAgreeingRows = 52;
constexpr int kMaxOneSidedRows = 50;

bool horizontalStep(BYTE v) {
    return v == kStepLeft || v == kStepRight;
}

// One image row's guard geometry; left and right -1 when the row showed no symbol.
struct RowRecord {
    // Both edges also go back to -1 when the right one falls outside the image, so a test on left
    // alone is enough to skip a row.
    float left = -1, right = -1;
    float startWidth = 0, stopWidth = 0;
    float startX = 0, stopX = 0;
    INT32 reversed = 0;
    // Set by the side fits for agreeing rows and left 0 for the others, so the final averaging
    // skips those without a separate test.
    BYTE leftInlier = 0, rightInlier = 0;
};

int roundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

// The work arrays of one location run, lent to the decoder's work pointers while it lives.
struct SkewWork {
    std::vector<INT32> counts, greyMeans, leftX, rightX, peaks;
    CPdf417& owner;
    // Build_Skew_Histograms, Rows_Peaks_Score and Find_Top_Bottom_Rows work through these pointers
    // and take m_iWorkRows as their bound, so they need a live SkewWork with one entry per image
    // row.
    SkewWork(CPdf417& d, int rows)
        : counts(rows), greyMeans(rows), leftX(rows), rightX(rows), peaks(rows), owner(d) {
        d.m_pRowCounts = counts.data();
        d.m_pRowGreyMeans = greyMeans.data();
        d.m_pRowLeftX = leftX.data();
        d.m_pRowRightX = rightX.data();
        d.m_pRowPeaks = peaks.data();
        d.m_iWorkRows = rows;
        d.m_iRowPeakCount = 0;
    }
    ~SkewWork() {
        owner.m_pRowCounts = owner.m_pRowGreyMeans = owner.m_pRowLeftX = owner.m_pRowRightX =
            owner.m_pRowPeaks = nullptr;
        owner.m_iWorkRows = 0;
    }
    // A copy's destructor would clear the decoder's pointers while the first object still lends
    // its arrays.
    SkewWork(const SkewWork&) = delete;
    SkewWork& operator=(const SkewWork&) = delete;
};

// A local peak: not below the rows at distance 1 and strictly above those at distance 2.
bool isPeak(const INT32* c, int y) {
    return c[y] >= c[y - 1] && c[y] >= c[y + 1] && c[y] > c[y - 2] && c[y] > c[y + 2];
}

} // namespace

// Writes eight values, x before y: top left, bottom left, top right, bottom right.
void CPdf417::Get_Corners(int* corners) const {
    std::copy(m_Corners, m_Corners + 8, corners);
}

void CPdf417::Get_Bounding_Rect(int& left, int& top, int& right, int& bottom) const {
    left = roundToInt(m_fLeftBound);
    top = roundToInt(m_fTopBound);
    right = roundToInt(m_fRightBound);
    bottom = roundToInt(m_fBottomBound);
}

// The two values at either end stay as they are, and fewer than five values are left untouched. A
// lone 100 among zeros becomes 20 24 28 10 7 3, with the 28 in the place of the 100.
void CPdf417::Smooth5(INT32* values, int n) {
    // In place, left to right: the two values before i are already smoothed, which keeps a one-row
    // spike a strict peak (a plain five-row box would flatten it into a plateau the score ignores).
    for (int i = 2; i + 2 < n; ++i)
        values[i] = (values[i - 2] + values[i - 1] + values[i] + values[i + 1] + values[i + 2]) / 5;
}

// Counts the step pixels per row after sliding each one along the trial skew to the height it
// would have at bandRight. At the true skew a row boundary falls into a few rows; at a wrong one
// it spreads over many.
void CPdf417::Build_Skew_Histograms(const CImage& vectors, float skew, int bandLeft, int bandTop,
                                    int bandRight, int bandBottom) {
    const int h = m_iWorkRows;
    const int w = vectors.GetWidth();
    for (int y = 0; y < h; ++y) {
        m_pRowCounts[y] = 0;
        // Empty extents start inverted, so the first step pixel sets both ends through min and
        // max.
        m_pRowLeftX[y] = w;
        m_pRowRightX[y] = 0;
    }
    m_iRowPeakCount = 0;
    bandTop = std::max(bandTop, 0);
    bandBottom = std::min(bandBottom, h - 1);
    bandLeft = std::max(bandLeft, 0);
    // The scan limit is clamped apart from bandRight, which stays unclamped as the pivot of the
    // projection; Find_Top_Bottom_Rows uses the same pivot.
    const int xEnd = std::min(bandRight, w - 1);
    for (int y = bandTop; y <= bandBottom; ++y) {
        const BYTE* row = vectors.GetPtrXY(0, y);
        for (int x = bandLeft; x <= xEnd; ++x) {
            if (!horizontalStep(row[x]))
                continue;
            // With skew 0.1 and bandRight 200, a step at x = 100, y = 50 counts for row 60.
            const int yy = roundToInt(y + (bandRight - x) * double(skew));
            if (yy < 0 || yy >= h)
                continue;
            ++m_pRowCounts[yy];
            m_pRowLeftX[yy] = std::min(m_pRowLeftX[yy], x);
            m_pRowRightX[yy] = std::max(m_pRowRightX[yy], x);
        }
    }
    // The peaks come from the raw counts, in ascending order, before the caller smooths them.
    // After a peak the next row tested is three further on.
    for (int y = std::max(bandTop, 2); y <= bandBottom && y < h - 2; ++y)
        if (isPeak(m_pRowCounts, y)) {
            m_pRowPeaks[m_iRowPeakCount++] = y;
            y += 2;
        }
}

// Sums each peak of the smoothed counts with its two neighbours, so sharper boundaries score
// higher. Rows at distance 1 may be equal, those at 2 and 3 must be lower, and rows outside the
// image count as lower. For 20 24 28 10 7 3 after zeros the score is 28 + 24 + 10 = 62.
int CPdf417::Rows_Peaks_Score(int bandTop, int bandBottom) const {
    const int h = m_iWorkRows;
    const INT32* c = m_pRowCounts;
    int score = 0;
    for (int y = std::max(bandTop, 0); y <= bandBottom && y < h; ++y) {
        bool peak = true;
        for (int d = 1; d <= 3 && peak; ++d) {
            const auto below = [&](int at) {
                return at < 0 || at >= h || (d == 1 ? c[at] <= c[y] : c[at] < c[y]);
            };
            peak = below(y - d) && below(y + d);
        }
        if (!peak)
            continue;
        score += c[y] + (y > 0 ? c[y - 1] : 0) + (y + 1 < h ? c[y + 1] : 0);
        y += 3;
    }
    return score;
}

// Expects smoothed counts and raw peaks built for this same skew, and erases rows in m_pRowCounts
// as it works. The top and bottom it gives are heights at bandRight, not at the left side.
void CPdf417::Find_Top_Bottom_Rows(const CImage& grey, float skew, int bandLeft, int bandTop, int bandRight,
                                   int bandBottom, int& top, int& bottom) {
    const int h = m_iWorkRows;
    const int w = grey.GetWidth();
    bandTop = std::max(bandTop, 0);
    bandBottom = std::min(bandBottom, h - 1);
    const int xFrom = std::max(bandLeft, 0), xTo = std::min(bandRight, w - 1);
    const int bandWidth = std::max(1, bandRight - bandLeft);
    // The band limits stand as the answer when no strong boundary is found.
    top = bandTop;
    bottom = bandBottom;
    if (bandBottom <= bandTop || xTo < xFrom)
        return;
    std::vector<long long> sums(size_t(h), 0);
    long long hist[256] = {};
    long long pixels = 0;
    for (int y = bandTop; y <= bandBottom; ++y) {
        const BYTE* row = grey.GetPtrXY(0, y);
        for (int x = xFrom; x <= xTo; ++x) {
            ++hist[row[x]];
            ++pixels;
            // The same projection as in the histograms, so grey means and step counts of one index
            // describe the same slanted row.
            const int yy = roundToInt(y + (bandRight - x) * double(skew));
            if (yy >= 0 && yy < h)
                sums[size_t(yy)] += row[x];
        }
    }
    for (int y = 0; y < h; ++y)
        m_pRowGreyMeans[y] = static_cast<INT32>(sums[size_t(y)] / bandWidth);
    // The highest grey level with at least a quarter of the pixels at or above it. Of 1000 pixels,
    // 100 at 255 and 200 at 250 give 250.
    int bright = 255;
    for (long long seen = 0; bright > 0; --bright)
        if ((seen += hist[bright]) >= pixels / 4)
            break;

    const int bandRows = bandBottom - bandTop + 1;
    int provTop = bandTop, provBottom = bandBottom;
    // Within the outer quarters of the band, the bright row nearest the middle wins on each side;
    // counts more than two rows beyond it are erased.
    for (int y = bandTop; y < bandTop + bandRows / 4; ++y)
        if (m_pRowGreyMeans[y] >= bright - 1)
            provTop = y;
    for (int y = bandBottom; y > bandBottom - bandRows / 4; --y)
        if (m_pRowGreyMeans[y] >= bright - 1)
            provBottom = y;
    INT32* c = m_pRowCounts;
    for (int y = 0; y < h; ++y)
        if (y < provTop - 2 || y > provBottom + 2)
            c[y] = 0;

    const int peaks = m_iRowPeakCount;
    const INT32* p = m_pRowPeaks;
    for (int k = 0; k < peaks; ++k) {
        const int y = p[k];
        if (y < 1 || y + 1 >= h)
            continue;
        const int sum = c[y - 1] + c[y] + c[y + 1];
        const int extent = std::max({m_pRowRightX[y - 1], m_pRowRightX[y], m_pRowRightX[y + 1]}) -
                           std::min({m_pRowLeftX[y - 1], m_pRowLeftX[y], m_pRowLeftX[y + 1]});
        // A row boundary is broken but wide, so it is kept when its steps fill at most half its
        // extent and the extent spans at least half the band. For a band of 400, sum 120 over
        // extent 380 stays; sum 250 over 390 is erased.
        if (sum * 2 <= extent && extent * 2 >= bandWidth)
            continue;
        int from = k > 0 ? (p[k - 1] + y) / 2 : y - 2;
        int to = k + 1 < peaks ? (p[k + 1] + y) / 2 : y + 2;
        // Steps over more than half the band make a nearly solid line. Among the outer quarters of
        // the peaks it also clears everything outside it: with 8 peaks, 0 and 1 clear up to the
        // first row, 6 and 7 down to the last.
        if (sum * 2 > bandWidth) {
            if (k < peaks / 4)
                from = 0;
            else if (k >= (3 * peaks) / 4)
                to = h - 1;
        }
        for (int yy = std::max(from, 0); yy <= to && yy < h; ++yy)
            c[yy] = 0;
    }

    // Limits for peaks that enter the average: a band of 400 takes counts between 10 and 200, both
    // excluded.
    const int low = std::max(bandWidth / 100, 10), high = bandWidth / 2;
    long long peakSum = 0;
    int peakCount = 0;
    for (int y = std::max(bandTop, 2); y <= std::min(bandBottom, h - 3); ++y)
        if (isPeak(c, y) && c[y] > low && c[y] < high) {
            peakSum += c[y];
            ++peakCount;
        }
    // With no such peak the threshold is 0, and any nonzero count below half the band width is
    // strong.
    const double halfPeak = peakCount ? 0.5 * double(peakSum) / peakCount : 0;
    const auto strong = [&](int y) { return c[y] > halfPeak && c[y] * 2 < bandWidth; };
    for (int y = bandTop; y <= bandBottom; ++y)
        if (strong(y)) {
            top = y;
            // The first strong row may lie on the flank of a boundary, so the search climbs at
            // most ten rows while the count rises.
            for (int n = 0; n < 10 && top + 1 <= bandBottom && c[top + 1] > c[top]; ++n)
                ++top;
            break;
        }
    for (int y = bandBottom; y >= bandTop; --y)
        if (strong(y)) {
            bottom = y;
            for (int n = 0; n < 10 && bottom - 1 >= bandTop && c[bottom - 1] > c[bottom]; ++n)
                --bottom;
            break;
        }
}

// Returns 1 with the geometry set, 0 when no symbol is located, and -1 when too few rows agree but
// more than 50 showed one side only.
int CPdf417::Locate_By_Patterns(CImage& grey, CImage& vectors) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    if (w <= 0 || h <= 0 || grey.GetBitCount() != 8 || vectors.GetBitCount() != 8 ||
        vectors.GetWidth() != w || vectors.GetHeight() != h)
        return 0;

    std::vector<RowRecord> rows(static_cast<size_t>(h));
    int oneSided = 0;
    for (int y = 0; y < h; ++y) {
        const BYTE* g = grey.GetPtrXY(0, y);
        const BYTE* v = vectors.GetPtrXY(0, y);
        SCAN_RUN* runs = m_ScanRuns.data;
        int n = 0;
        bool open = false;
        for (int x = 0; x < w; ++x) {
            // Until the run is closed, cls holds the sum of its grey values.
            if (v[x] == 0 || horizontalStep(v[x])) {
                if (open) {
                    runs[n].cls += g[x];
                    runs[n].width += 1;
                }
                continue;
            }
            if (open) {
                SCAN_RUN& r = runs[n];
                // The sum becomes the mean over the pixels between the edges, then the edge pixel
                // joins the width: edges at 10 and 15 average four pixels and give width 5.
                // Adjacent edges have none between them and take 128, which avoids a division by
                // zero.
                r.cls = r.width > 0 ? static_cast<INT32>(static_cast<float>(r.cls) / r.width) : 128;
                r.width += 1;
                r.state = 2;
                // Stops before a run would be opened past the end of the array. A run still open
                // at the end of the row is not counted in n.
                if (++n == m_ScanRuns.count)
                    break;
            }
            runs[n] = {0, x, 0.0f, 0};
            open = true;
        }
        if (n < 40)
            continue;
        Classify_Runs(n);
        m_iRunCount = n;
        if (n <= 30 || !IsIt_Pdf(false))
            continue;
        if (m_bOneSideOnly) {
            ++oneSided;
            continue;
        }
        RowRecord& rec = rows[size_t(y)];
        rec.left = static_cast<float>(m_iStartX);
        rec.right = static_cast<float>(m_iStopX) + m_fStopWidth;
        if (rec.left < 0 || rec.right >= static_cast<float>(w))
            rec.left = rec.right = -1;
        rec.startWidth = m_fStartWidth;
        rec.stopWidth = m_fStopWidth;
        rec.startX = static_cast<float>(m_iStartX);
        rec.stopX = static_cast<float>(m_iStopX);
        rec.reversed = m_bReversed;
        m_iScanRow = y;
    }

    // Rows that agree with a near neighbour on both edges and on the orientation.
    std::vector<int> agreeing;
    float leftBound = static_cast<float>(w), rightBound = 0;
    // The limits keep y - 3 and y + 2 inside the rows; an image under seven rows has no agreeing
    // rows.
    for (int y = 3; y <= h - 4; ++y) {
        const RowRecord& r = rows[size_t(y)];
        if (r.left < 0)
            continue;
        bool agrees = false;
        for (int d : {-3, -2, -1, 1, 2}) {
            const RowRecord& o = rows[size_t(y + d)];
            if (o.left >= 0 && o.right >= 0 && std::fabs(o.left - r.left) <= 2 &&
                std::fabs(o.right - r.right) <= 2 && o.reversed == r.reversed) {
                agrees = true;
                break;
            }
        }
        if (!agrees)
            continue;
        agreeing.push_back(y);
        leftBound = std::min(leftBound, r.left);
        rightBound = std::max(rightBound, r.right);
    }
    if (static_cast<int>(agreeing.size()) < kMinAgreeingRows)
        return oneSided > kMaxOneSidedRows ? -1 : 0;

    // Side edges: x as a function of y, fitted robustly (inlier distance 1 pixel, most inliers kept).
    const auto fitSide = [&](bool right, float& slope) {
        std::vector<int> points;
        points.reserve(agreeing.size() * 2);
        for (int y : agreeing) {
            // The row comes first in each pair, so the slope is x per row and stays finite for an
            // upright edge.
            points.push_back(y);
            points.push_back(roundToInt(right ? rows[size_t(y)].right : rows[size_t(y)].left));
        }
        Ransac<int, RansacLine> fit(2, 1);
        const bool ok = fit.test(points.data(), static_cast<uint32_t>(agreeing.size()), 0.99, 0.6, 0, 1.0, 1);
        slope = ok ? static_cast<float>(fit.parameters(0, 0)) : 0;
        for (size_t i = 0; i < agreeing.size(); ++i) {
            // The mask follows the order of the points, which is the order of agreeing.
            BYTE& in = right ? rows[size_t(agreeing[i])].rightInlier : rows[size_t(agreeing[i])].leftInlier;
            in = ok && fit.model && fit.model->mask[i];
        }
    };
    float leftSlope = 0, rightSlope = 0;
    fitSide(false, leftSlope);
    fitSide(true, rightSlope);
    const bool anyInlier = std::any_of(agreeing.begin(), agreeing.end(), [&](int y) {
        return rows[size_t(y)].leftInlier && rows[size_t(y)].rightInlier;
    });
    if (!anyInlier)
        return 0;

    // Rows run at right angles to the sides, hence the minus sign: side slopes 0.04 and 0.06 give
    // a first skew of -0.05.
    const float s0 = -(leftSlope + rightSlope) / 2;
    const float W = rightBound - leftBound;
    if (!(W > 0))
        return 0;
    // One step moves a row by three pixels across the symbol. For W = 300 it is 0.01, so the
    // coarse trials reach 0.13 either side of s0, 0.02 apart, and the fine ones move by about one
    // pixel.
    const float step = 3.0f / W;
    const int margin = static_cast<int>(std::fabs(W * s0) + 25);
    const int bandLeft = static_cast<int>(leftBound) - 2, bandRight = static_cast<int>(rightBound) + 2;
    const int bandTop = agreeing.front() - margin, bandBottom = agreeing.back() + margin;

    SkewWork work(*this, h);
    float best = s0;
    int bestScore = -1;
    const auto trySkew = [&](float skew) {
        Build_Skew_Histograms(vectors, skew, bandLeft, bandTop, bandRight, bandBottom);
        Smooth5(m_pRowCounts, h);
        const int score = Rows_Peaks_Score(bandTop, bandBottom);
        // On a tie the earlier skew stays.
        if (score > bestScore) {
            bestScore = score;
            best = skew;
        }
    };
    for (int k = -13; k <= 13; k += 2)
        trySkew(s0 + static_cast<float>(k) * step);
    // Held apart because best can change while the fine trials run around it.
    const float coarse = best;
    for (int k = -5; k <= 5; ++k)
        if (k != 0)
            trySkew(coarse + static_cast<float>(k) * step * 0.3333f);

    // The arrays still hold the last trial, which need not be the best one, so they are built
    // again before the top and bottom are sought.
    Build_Skew_Histograms(vectors, best, bandLeft, bandTop, bandRight, bandBottom);
    Smooth5(m_pRowCounts, h);
    int top = 0, bottom = 0;
    Find_Top_Bottom_Rows(grey, best, bandLeft, bandTop, bandRight, bandBottom, top, bottom);

    const float s = -best;
    m_fSkew = s;
    m_fLeftBound = leftBound;
    m_fRightBound = rightBound;
    // d is the sideways shift of a side over the height, e the vertical shift of a row over the
    // width. With s = -0.05, W = 300 and height 100 they are -5 and -15, so the left corners lie
    // 15 rows higher than the right ones.
    const float d = static_cast<float>(bottom - top) * s, e = W * s;
    float corners[8];
    float rangeTop, rangeBottom;
    // The sign of s decides which corners touch the left and right bounds, and whether the left or
    // right side gives the top and bottom of the range.
    if (s <= 0) {
        const float c[8] = {leftBound - d, top + e,    leftBound,      bottom + e,
                            rightBound,    float(top), rightBound + d, float(bottom)};
        std::copy(c, c + 8, corners);
        rangeTop = top + e;
        rangeBottom = float(bottom);
    } else {
        const float c[8] = {leftBound,      top + e,    leftBound + d, bottom + e,
                            rightBound - d, float(top), rightBound,    float(bottom)};
        std::copy(c, c + 8, corners);
        rangeTop = float(top);
        rangeBottom = bottom + e;
    }
    for (int i = 0; i < 8; ++i)
        m_Corners[i] = roundToInt(corners[i]);
    m_fTopBound = static_cast<float>(roundToInt(rangeTop));
    m_fBottomBound = static_cast<float>(roundToInt(rangeBottom));

    // The mean guard geometry over the rows of the symbol that both side fits accept.
    double startWidth = 0, stopWidth = 0;
    long long startX = 0, stopX = 0;
    int n = 0, upright = 0, reversed = 0;
    for (int y = std::max(0, static_cast<int>(m_fTopBound)); y <= static_cast<int>(m_fBottomBound) && y < h;
         ++y) {
        const RowRecord& r = rows[size_t(y)];
        if (!r.leftInlier || !r.rightInlier)
            continue;
        startWidth += r.startWidth;
        stopWidth += r.stopWidth;
        startX += roundToInt(r.startX);
        stopX += roundToInt(r.stopX);
        ++n;
        (r.reversed ? reversed : upright)++;
    }
    // The corners and bounds are already written here, so callers should use them only after a
    // return of 1.
    if (n == 0)
        return 0;
    m_fStartWidth = static_cast<float>(startWidth / n);
    m_fStopWidth = static_cast<float>(stopWidth / n);
    m_iStartX = static_cast<INT32>(startX / n);
    m_iStopX = static_cast<INT32>(stopX / n);
    // Reversed needs more than twice the upright rows: 20 against 10 stays upright, 21 does not.
    m_bReversed = reversed > 2 * upright;
    m_bCompact = 0;
    return 1;
}
