// Table frame of the table finder: the longest horizontal rules give the angle and the top and bottom
// rules, the verticals closing them the left and right rules (tables), or a row of evenly spaced
// verticals gives a row of boxes; the border rules' mean corners give the frame rectangle, and the page
// outside the left and right rules is painted with the local paper grey.
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include "CImage.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 8190 / 32 is 255, the last index of the 256 length bins.
constexpr int kMaxRuleLength = 8190;
constexpr int kLengthBin = 32;
constexpr int kMinRuleLength = 256;
constexpr float kDegPerRad = 57.29578f;

int midX(const TABLE_LINE& l) {
    return (l.X1 + l.X2) / 2;
}
int midY(const TABLE_LINE& l) {
    return (l.Y1 + l.Y2) / 2;
}

struct LineEq {
    float a, b;
};

// The corner of two lists of rules: the mean intersection of every horizontal rule y = a x + b with
// every vertical rule x = a y + b; (0, 0) when either list is empty.
POINT meanIntersection(const std::vector<LineEq>& horizontals, const std::vector<LineEq>& verticals) {
    if (horizontals.empty() || verticals.empty())
        return POINT{0, 0};
    float sx = 0.0f, sy = 0.0f;
    int n = 0;
    for (const LineEq& h : horizontals)
        for (const LineEq& v : verticals) {
            // Putting x = v.a*y + v.b into the horizontal rule gives y * den = h.a*v.b + h.b; den
            // is 0 for parallel rules, which have no corner. With y = 0.01x + 100 and x = -0.01y +
            // 50, y is about 100.5 and x about 49.
            const float den = 1.0f - h.a * v.a;
            if (den == 0.0f)
                continue;
            const float y = (h.a * v.b + h.b) / den;
            const float x = v.a * y + v.b;
            sx += x;
            sy += y;
            ++n;
        }
    if (!n)
        return POINT{0, 0};
    return POINT{static_cast<LONG>(sx / n), static_cast<LONG>(sy / n)};
}

int truncf2i(float v) {
    // NaN becomes 0 and the range is limited before the cast, because converting a float that does
    // not fit an int is undefined.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Interpolation of the values w over the rising keys k inside (k0, kn-1), -1 as "outside".
bool interpolate(const CVector<int>& k, const CVector<int>& w, int key, float offset, int& out) {
    const int n = k.count;
    // Keys on or outside the ends return false and leave out untouched, so the callers extend the
    // curve themselves. At least one key is needed.
    if (!(k[0] < key && key < k[n - 1]))
        return false;
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (k[mid] <= key)
            lo = mid;
        else
            hi = mid;
    }
    if (k[hi] == k[lo]) {
        out = w[lo];
        return true;
    }
    const float q = static_cast<float>(w[hi] - w[lo]) / static_cast<float>(k[hi] - k[lo]);
    // The offset is added before truncation, so 0.5 rounds a positive step: keys 100 and 110 with
    // values 20 and 25 give 22 at key 104.
    out = w[lo] + truncf2i(q * static_cast<float>(key - k[lo]) + offset);
    return true;
}

} // namespace

int Quindle_Tables::PolylineAt(int x, CVector<int>& xs, CVector<int>& ys, float offset) const {
    const int n = std::min(xs.count, ys.count);
    if (n <= 0)
        return 0;
    if (n == 1)
        return ys[0];
    int v = 0;
    if (interpolate(xs, ys, x, offset, v))
        return v;
    // Past the last point the last segment is continued, and before the first point the first one;
    // equal keys count as level instead of dividing by zero.
    if (x >= xs[n - 1]) {
        const int dk = xs[n - 1] - xs[n - 2];
        const float q = dk ? static_cast<float>(ys[n - 1] - ys[n - 2]) / static_cast<float>(dk) : 0.0f;
        return ys[n - 1] + truncf2i(q * static_cast<float>(x - xs[n - 1]) + offset);
    }
    const int dk = xs[1] - xs[0];
    const float q = dk ? static_cast<float>(ys[1] - ys[0]) / static_cast<float>(dk) : 0.0f;
    return ys[0] - truncf2i(q * static_cast<float>(xs[0] - x) + offset);
}

int Quindle_Tables::PolylineAtOffset(int y, CVector<int>& xs, CVector<int>& ys, float offset) const {
    const int n = std::min(xs.count, ys.count);
    if (n <= 0)
        return 0;
    if (n == 1)
        return xs[0];
    int v = 0;
    if (interpolate(ys, xs, y, offset, v))
        return v;
    if (y >= ys[n - 1]) {
        // Trailing points on the same row give no slope, so the search goes back to a different
        // row. For points (7, 30), (8, 40), (9, 40) after an earlier one, the slope is 2 / 10 and
        // row 50 gives 11 with an offset of 0.5.
        int j = n - 2;
        while (j > 0 && ys[j] == ys[n - 1])
            --j;
        if (j == 0)
            return (xs[0] + xs[n - 1]) >> 1;
        const float q = static_cast<float>(xs[n - 1] - xs[j]) / static_cast<float>(ys[n - 1] - ys[j]);
        return xs[n - 1] + truncf2i(q * static_cast<float>(y - ys[n - 1]) + offset);
    }
    // On or above the first row nothing is extrapolated; the middle between the first point and
    // the next one on another row is returned.
    int j = 1;
    while (j < n - 1 && ys[j] == ys[0])
        ++j;
    return (xs[0] + xs[j]) >> 1;
}

bool Quindle_Tables::LocateTableFrame() {
    // Reset first, so a failed search does not leave the previous page's angle or found flag.
    m_fLineWidth = 40.0f;
    m_bStructureFound = 0;
    m_fTableAngle = 0.0f;

    int count[256] = {}, sum[256] = {};
    int longest = 0;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        const TABLE_LINE& f = m_FinalLines[i];
        if (f.Kind != kHorizontal && f.Orient != kHorizontal)
            continue;
        const int len = std::clamp(f.X2 - f.X1 + 1, 0, kMaxRuleLength);
        ++count[len / kLengthBin];
        sum[len / kLengthBin] += len;
        longest = std::max(longest, len);
    }
    // Lengths are judged relative to the longest line. For 1500 pixels m is 46, so bins 42 to 50
    // count as long rules and bins 4 to 41 as middle ones; starting at 4 drops lines under 128
    // pixels.
    const int m = longest / kLengthBin;
    int totMax = 0, totMaxSum = 0, totMid = 0;
    for (int b = std::max(m - 4, 1); b <= std::min(m + 4, 255); ++b) {
        totMax += count[b];
        totMaxSum += sum[b];
    }
    for (int b = 4; b <= m - 5 && b <= 255; ++b)
        totMid += count[b];
    // The longest lines must be rules, not the strokes of letters: without a line of kMinRuleLength
    // pixels a page of text would be framed by its letters and lose them to the rule clearing.
    if (totMax <= 5 || totMax + totMid <= 30 || longest < kMinRuleLength)
        return false;
    m_fAvRuleLength = static_cast<float>(totMaxSum) / static_cast<float>(totMax);
    Trace("\nAverage Line width = %8.1f  - totMaxLines = %d  totMidLines=%d\n", m_fAvRuleLength, totMax,
          totMid);

    // isLong tests Kind at the time of the call. Once the top and bottom rules carry 64 and 128
    // and outer lines are cancelled, the same test in the later loop passes over them.
    const int minLong = 2 * longest / 3;
    auto isLong = [&](const TABLE_LINE& f) { return f.Kind == kHorizontal && f.X2 - f.X1 + 1 > minLong; };
    int top = -1, bottom = -1, nLong = 0;
    double angleSum = 0.0;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        const TABLE_LINE& f = m_FinalLines[i];
        if (!isLong(f))
            continue;
        angleSum += std::atan(f.Slope) * kDegPerRad;
        ++nLong;
        if (top < 0 || midY(f) < midY(m_FinalLines[top]))
            top = i;
        if (bottom < 0 || midY(f) > midY(m_FinalLines[bottom]))
            bottom = i;
    }
    if (nLong)
        m_fTableAngle = static_cast<float>(angleSum / nLong);
    top = std::max(top, 0);
    bottom = std::max(bottom, 0);
    Trace("Table Angle = %f\n", m_fTableAngle);
    if (m_FinalLines.count == 0)
        return false;
    // Kind now carries the border role: 64 top, 128 bottom, 256 left and 512 right, which
    // ComputeFrameRectangle sorts by.
    m_FinalLines[top].Kind = 64;
    m_FinalLines[bottom].Kind = 128;

    const TABLE_LINE tl = m_FinalLines[top], bl = m_FinalLines[bottom];
    const int yT = std::max(tl.Y1, tl.Y2), yB = std::min(bl.Y1, bl.Y2);
    for (int i = 0; i < m_FinalLines.count; ++i) {
        if (i == top || i == bottom)
            continue;
        TABLE_LINE& f = m_FinalLines[i];
        if (f.Kind == kCancelled)
            continue;
        // Both ends must lie above the top rule, measured at their own x, so a line that crosses
        // the rule stays. The bottom test mirrors this.
        const bool aboveTop = f.Y1 < yT && f.Y1 < truncf2i(tl.Slope * f.X1 + tl.Intercept) &&
                              f.Y2 < truncf2i(tl.Slope * f.X2 + tl.Intercept);
        const bool belowBottom = f.Y2 > yB && truncf2i(bl.Slope * f.X1 + bl.Intercept + 0.5f) < f.Y1 &&
                                 truncf2i(bl.Slope * f.X2 + bl.Intercept + 0.5f) < f.Y2;
        if (aboveTop || belowBottom)
            f.Kind = kCancelled;
    }

    std::vector<int> leftList, rightList;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        const TABLE_LINE& f = m_FinalLines[i];
        if (!isLong(f))
            continue;
        int dir = -1;
        // Each long rule looks up the vertical closing its left end and then its right end. dir is
        // set before each call and range-tested after it; a vertical closing several rules is
        // listed once per side.
        int v = FindNearestVertical(f.X1, f.Y1, &dir);
        if (v >= 0 && dir >= 1 && dir <= 10 &&
            std::find(leftList.begin(), leftList.end(), v) == leftList.end())
            leftList.push_back(v);
        dir = 1;
        v = FindNearestVertical(f.X2, f.Y2, &dir);
        if (v >= 0 && dir >= 0 && dir <= 10 &&
            std::find(rightList.begin(), rightList.end(), v) == rightList.end())
            rightList.push_back(v);
    }
    for (const int l : leftList) {
        const TABLE_LINE& a = m_FinalLines[l];
        bool outer = false;
        for (const int o : leftList) {
            const TABLE_LINE& b = m_FinalLines[o];
            // Of two close left verticals the outer one wins: one at x = 120 is dropped if another
            // at 110 spans at least the same rows. The window of 1 to 19 leaves verticals farther
            // apart alone.
            const int dx = midX(a) - midX(b);
            if (o != l && b.Y1 <= a.Y1 && b.Y2 >= a.Y2 && dx >= 1 && dx <= 19)
                outer = true;
        }
        if (outer)
            continue;
        m_FinalLines[l].Kind = 256;
        Trace("Most Left Line:  %3d - [%4d,%4d,%4d,%4d]\n", l, a.X1, a.Y1, a.X2, a.Y2);
    }
    for (const int r : rightList) {
        TABLE_LINE& a = m_FinalLines[r];
        a.Kind = 512;
        Trace("Most Right Line: %3d - [%4d,%4d,%4d,%4d]\n", r, a.X1, a.Y1, a.X2, a.Y2);
    }
    m_bStructureFound = 1;
    return true;
}

// Expects the list sorted by x, which the caller does. It is compacted in place to the lines on
// the pitch, and rect becomes their bounds, left inverted when nothing is kept.
int Quindle_Tables::FilterRegularPitch(int* list, int count, RECT* rect) {
    *rect = RECT{10000, 10000, 0, 0};
    if (!list || count <= 0)
        return 0;
    int hCount[256] = {}, hSum[256] = {};
    // Distances to the last two lines are counted, so the pitch still shows up when one stray line
    // stands between two regular ones.
    for (int i = 1; i < count; ++i)
        for (int back = 1; back <= 2 && i - back >= 0; ++back) {
            const int d =
                std::min(std::abs(midX(m_FinalLines[list[i]]) - midX(m_FinalLines[list[i - back]])), 1023);
            ++hCount[d / 4];
            hSum[d / 4] += d;
        }
    int best = -1;
    // Bins are 4 pixels wide, so pitches from 40 to 999 are considered and the smallest wins a
    // tie. Distances 60, 61 and 62 fall in bin 15 and give 61.
    for (int b = 10; b <= 249; ++b)
        if (hCount[b] > 0 && (best < 0 || hCount[b] > hCount[best]))
            best = b;
    const float pitch = best < 0 ? 0.0f : static_cast<float>(hSum[best]) / static_cast<float>(hCount[best]);
    Trace("Maximum Distance: %7.1f\n", pitch);
    if (pitch <= 0.0f)
        return 0;

    auto deviation = [&](int line, int offset) {
        // The distance to the nearest grid line as a fraction of the pitch. With pitch 60 and
        // offset 10, x = 135 is 0.083 off and kept, x = 137 is 0.117 off and dropped.
        const float q = static_cast<float>(midX(m_FinalLines[line]) - offset) / pitch;
        return static_cast<float>(gvkmisc::round(q)) - q;
    };
    int bestOffset = 0;
    float bestSum = 0.0f;
    for (int o = 0; o < static_cast<int>(pitch); ++o) {
        float s = 0.0f;
        for (int i = 0; i < count; ++i) {
            const float d = deviation(list[i], o);
            s += d * d;
        }
        if (o == 0 || s < bestSum) {
            bestSum = s;
            bestOffset = o;
        }
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(deviation(list[i], bestOffset)) <= 0.1f)
            list[kept++] = list[i];
    for (int i = 0; i < kept; ++i) {
        const TABLE_LINE& f = m_FinalLines[list[i]];
        rect->left = std::min<LONG>(rect->left, std::min(f.X1, f.X2));
        rect->right = std::max<LONG>(rect->right, std::max(f.X1, f.X2));
        rect->top = std::min<LONG>(rect->top, std::min(f.Y1, f.Y2));
        rect->bottom = std::max<LONG>(rect->bottom, std::max(f.Y1, f.Y2));
    }
    return kept;
}

bool Quindle_Tables::LocateBoxesRow() {
    m_bStructureFound = 0;
    std::vector<int> verticals;
    for (int i = 0; i < m_FinalLines.count; ++i)
        if (m_FinalLines[i].Kind == kVertical || m_FinalLines[i].Orient == kVertical)
            verticals.push_back(i);
    // Left-to-right order is needed twice: the row grows to the right from each start, and
    // FilterRegularPitch measures distances between neighbours in the list.
    for (size_t i = 0; i < verticals.size(); ++i)
        for (size_t j = i + 1; j < verticals.size(); ++j)
            if (midX(m_FinalLines[verticals[j]]) < midX(m_FinalLines[verticals[i]]))
                std::swap(verticals[i], verticals[j]);

    int best = 0;
    std::vector<int> row;
    for (size_t s = 0; s < verticals.size(); ++s) {
        const TABLE_LINE& first = m_FinalLines[verticals[s]];
        row.assign(1, verticals[s]);
        long long sumMidY = midY(first), sumY0 = first.Y1, sumY1 = first.Y2;
        int lastMidX = midX(first);
        for (size_t c = s + 1; c < verticals.size(); ++c) {
            const TABLE_LINE& l = m_FinalLines[verticals[c]];
            const int n = static_cast<int>(row.size());
            const int meanMidY = static_cast<int>(sumMidY / n);
            // Mean height of the lines in the row (a divisor of n + 1 would halve it for the first
            // join, and a row of square boxes would never start).
            const int avgH = static_cast<int>((sumY1 - sumY0 + n) / n);
            // A vertical joins if the row's mean mid height falls inside it and the step from the
            // last one is under 1.5 mean heights, less than 60 for boxes 40 high. A rejected line
            // does not end the row.
            if (l.Y1 < meanMidY && meanMidY < l.Y2 && 2 * (midX(l) - lastMidX) < 3 * avgH) {
                row.push_back(verticals[c]);
                sumMidY += midY(l);
                sumY0 += l.Y1;
                sumY1 += l.Y2;
                lastMidX = midX(l);
            }
        }
        // Fewer than 11 candidates make no row, though the pitch filter may leave fewer. That call
        // compacts row in place, but the next start fills it anew.
        if (static_cast<int>(row.size()) >= 11 && static_cast<int>(row.size()) > best) {
            RECT r;
            const int kept = FilterRegularPitch(row.data(), static_cast<int>(row.size()), &r);
            if (kept > best) {
                for (int k = 0; k < kept; ++k) {
                    const TABLE_LINE& l = m_FinalLines[row[k]];
                    Trace("%2d) y0:%4d  y1:%4d ; avX:%4d\n", k, l.Y1, l.Y2, midX(l));
                }
                best = kept;
                m_rcBoxRow = r;
            }
        }
    }
    m_bStructureFound = best > 0 ? 1 : 0;
    if (!m_bStructureFound)
        return false;
    const RECT& b = m_rcBoxRow;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        TABLE_LINE& f = m_FinalLines[i];
        // Lines wholly beside the row, or reaching more than 10 pixels above or below it, are
        // cancelled in both Kind and Orient, so the branches below no longer see them.
        if (f.X2 < b.left - 10 || f.X1 > b.right + 10 || f.Y1 < b.top - 10 || f.Y2 > b.bottom + 10) {
            f.Kind = f.Orient = kCancelled;
            continue;
        }
        if (f.Orient == kVertical) {
            // Verticals must match the row's top and bottom within 20 pixels; the ones at its ends
            // become the left and right border, and inner ones keep their Kind.
            if (std::abs(f.Y1 - b.top) > 20 || std::abs(f.Y2 - b.bottom) > 20) {
                f.Kind = kCancelled;
            } else if (f.X1 < b.left + 20 && f.X2 < b.left + 20) {
                f.Kind = 256;
            } else if (f.X1 > b.right - 20 && f.X2 > b.right - 20) {
                f.Kind = 512;
            }
        } else if (f.Orient == kHorizontal) {
            if (std::abs(midY(f) - b.top) <= 20)
                f.Kind = 64;
            else if (std::abs(midY(f) - b.bottom) <= 20)
                f.Kind = 128;
            else
                f.Kind = kCancelled;
        }
    }
    return true;
}

void Quindle_Tables::ComputeFrameRectangle(CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<LineEq> tops, bottoms, lefts, rights;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        const TABLE_LINE& f = m_FinalLines[i];
        if (f.Y1 < 10 || f.Y1 > h - 10 || f.Y2 < 10 || f.Y2 > h - 10)
            continue;
        const LineEq e{f.Slope, f.Intercept};
        switch (f.Kind) {
        case 64:
            tops.push_back(e);
            break;
        case 128:
            bottoms.push_back(e);
            break;
        case 256:
            lefts.push_back(e);
            break;
        case 512:
            rights.push_back(e);
            break;
        default:
            break;
        }
    }
    const POINT tl = meanIntersection(tops, lefts), tr = meanIntersection(tops, rights);
    const POINT bl = meanIntersection(bottoms, lefts), br = meanIntersection(bottoms, rights);
    // Each frame side is the mean of the two corners on it, so a slightly skewed table gets an
    // upright rectangle.
    m_rcTableFrame.left = (tl.x + bl.x) >> 1;
    m_rcTableFrame.top = (tl.y + tr.y) >> 1;
    m_rcTableFrame.right = (tr.x + br.x) >> 1;
    m_rcTableFrame.bottom = (bl.y + br.y) >> 1;
    Trace("Frame Rectangle      = [%4d,%4d,%4d,%4d] -> %4d x %4d\n", static_cast<int>(m_rcTableFrame.left),
          static_cast<int>(m_rcTableFrame.top), static_cast<int>(m_rcTableFrame.right),
          static_cast<int>(m_rcTableFrame.bottom),
          static_cast<int>(m_rcTableFrame.right - m_rcTableFrame.left),
          static_cast<int>(m_rcTableFrame.bottom - m_rcTableFrame.top));
    if (!quindle::imaging::hasPixels(img, 8))
        return;

    // The defaults paint nothing: the left strip ends before column 0 and the right one starts
    // after w - 1. Several rules on one row push a limit inward by max and min, so the innermost
    // one decides.
    std::vector<int> leftLimit(static_cast<size_t>(h), 0), rightLimit(static_cast<size_t>(h), w - 1);
    const float sL =
        static_cast<float>(bl.x - tl.x + 1) / static_cast<float>(std::max<LONG>(bl.y - tl.y + 1, 1));
    const float sR =
        static_cast<float>(br.x - tr.x + 1) / static_cast<float>(std::max<LONG>(br.y - tr.y + 1, 1));
    const bool scanned = m_bScannedImage != 0;
    CVector<int> xs, ys;
    for (int i = 0; i < m_FinalLines.count; ++i) {
        const TABLE_LINE& f = m_FinalLines[i];
        if (f.Kind == 256) {
            GetLinePolyline(i, xs, ys, true);
            const int reach = scanned ? 9 : 5;
            const int r0 = std::max(f.Y1 - reach, 0), r1 = std::min(f.Y2 + reach, h - 1);
            for (int row = r0; row < r1; ++row) {
                // The limit lies one column past the polyline, so the polyline's own column is
                // painted over as well, with 2 further columns on a scanned page.
                const int x = PolylineAtOffset(row, xs, ys, 0.5f) + 1 + (scanned ? 2 : 0);
                if (x < truncf2i(row * sL + tl.x + 0.5f) + 100)
                    leftLimit[static_cast<size_t>(row)] = std::max(leftLimit[static_cast<size_t>(row)], x);
            }
        } else if (f.Kind == 512) {
            GetLinePolyline(i, xs, ys, true);
            const int r0 = std::max<int>(tr.y, 0), r1 = std::min<int>(br.y, h);
            for (int row = r0; row < r1; ++row) {
                const int x = PolylineAtOffset(row, xs, ys, -0.5f) - (scanned ? 2 : 0);
                if (x > truncf2i(row * sR + tr.x - 0.5f) - 30)
                    rightLimit[static_cast<size_t>(row)] = std::min(rightLimit[static_cast<size_t>(row)], x);
            }
        }
    }

    quindle::imaging::RowTable<BYTE> rows(img);
    // The block index is clamped, so coordinates off the grid use the nearest block. The fills
    // below skip a row when the entry is negative, leaving its pixels as they are.
    auto paperAt = [this](int x, int y) {
        const int b = std::clamp(y / kBlockSize, 0, kBlocksPerRow - 1) * kBlocksPerRow +
                      std::clamp(x / kBlockSize, 0, kBlocksPerRow - 1);
        return m_WhitePeak[b];
    };
    for (int row = std::max<int>(tl.y, 0); row < std::min<int>(bl.y, h); ++row) {
        const int lim = std::min(leftLimit[static_cast<size_t>(row)], w);
        const int p = paperAt(lim / 2, row);
        if (p < 0)
            continue;
        BYTE* line = rows[row];
        for (int x = 0; x < lim; ++x)
            line[x] = static_cast<BYTE>(p);
    }
    for (int row = std::max<int>(tr.y, 0); row < std::min<int>(br.y, h); ++row) {
        // The mirror of the left strip: at least -1, so that filling starts no earlier than column
        // 0.
        const int lim = std::max(rightLimit[static_cast<size_t>(row)], -1);
        const int p = paperAt((lim + 1 + w - 1) / 2, row);
        if (p < 0)
            continue;
        BYTE* line = rows[row];
        for (int x = lim + 1; x < w; ++x)
            line[x] = static_cast<BYTE>(p);
    }
    // Drawn after the painting, which would otherwise cover parts of them. Palette entry 253 is
    // recoloured, so ordinary pixels of that value take the colour as well.
    for (const POINT c : {tl, tr, bl, br})
        img.DrawCross(c.x, c.y, 5, 253);
    img.SetPaletteColor(253, 0xF0F000);
}
