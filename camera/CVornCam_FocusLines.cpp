// The chart's printed grid lines from grey-level profiles, without contours: dark minima of the rows of
// the middle third and of the columns of the middle third are counted per column and per row, the count
// peaks become line candidates, and the fitted lines' mid-lines cross at the 81 cell centres.
#include "CVornCam_Utils.h"

#include "ChartPixels.h"
#include "EntryGuard.h"
#include "Trace.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::camera::ChannelView;

namespace {

// Reach of the minimum test on each side, and the half-width of the count smear around a minimum.
constexpr int kReach = 15;
constexpr int kSmear = 5;

// One byte of every pixel as rows of one byte per pixel: the image's own rows for 8 bits, a copy of
// the channel for 24, so that the minimum tests below read contiguous samples.
class BytePlane {
public:
    BytePlane(const CImage& img, int byte) : m_width(img.GetWidth()), m_height(img.GetHeight()) {
        m_rows.resize(static_cast<size_t>(m_height));
        const ChannelView p(img, byte);
        if (img.GetBitCount() == 8) {
            for (int y = 0; y < m_height; ++y)
                m_rows[y] = p.at(0, y);
            return;
        }
        m_copy.resize(static_cast<size_t>(m_width) * m_height);
        for (int y = 0; y < m_height; ++y) {
            BYTE* out = m_copy.data() + static_cast<size_t>(y) * m_width;
            const BYTE* in = p.at(0, y);
            for (int x = 0; x < m_width; ++x)
                out[x] = in[3 * x];
            m_rows[y] = out;
        }
    }
    const BYTE* row(int y) const { return m_rows[y]; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
    std::vector<const BYTE*> m_rows;
    std::vector<BYTE> m_copy;
};

// The minimum test at n consecutive positions, branch-free so that it vectorises: a sample at most as
// bright as its first neighbours (m1, p1), darker than its second ones (m2, p2) and darker by more than
// threshold than both samples kReach away (mf, pf). A flat bottom of four or more equal samples passes
// none of its samples (each equals one of its second neighbours); flatBottomCentre below gives such a
// bottom its minimum.
void markMinima(const BYTE* __restrict c, const BYTE* __restrict m1, const BYTE* __restrict m2,
                const BYTE* __restrict p1, const BYTE* __restrict p2, const BYTE* __restrict mf,
                const BYTE* __restrict pf, int n, int threshold, BYTE* __restrict hit) {
    for (int i = 0; i < n; ++i) {
        const int v = c[i];
        hit[i] = static_cast<BYTE>((v <= p1[i]) & (v < p2[i]) & (v <= m1[i]) & (v < m2[i]) &
                                   (pf[i] - v > threshold) & (mf[i] - v > threshold));
    }
}

// A flat bottom starting at sample v(0) of a profile read as v(k), k from -1 to limit: four or more equal
// samples between two brighter ones (a line printed perfectly sharp and photographed without noise). Its
// minimum is its middle sample (the first of the two middle ones), under the depth test of markMinima;
// the result is that sample's k, or -1 when v(0) starts no such bottom, its end lies beyond limit or the
// depth test fails.
template <class Sample> int flatBottomCentre(Sample v, int limit, int threshold) {
    const int b = v(0);
    if (limit < kReach + 4 || v(-1) <= b || v(1) != b || v(2) != b || v(3) != b)
        return -1;
    int end = 3;
    while (end + 1 <= limit && v(end + 1) == b)
        ++end;
    const int centre = end / 2;
    if (end + 1 > limit || v(end + 1) < b || centre + kReach > limit)
        return -1;
    return (v(centre - kReach) - b > threshold && v(centre + kReach) - b > threshold) ? centre : -1;
}

// Dark minima along the rows of the middle third, positions from..to: each is appended to the row's
// list and smeared into count and depth over +-kSmear columns; the row's scan resumes six positions on.
// A minimum whose kReach neighbour lies outside the row is not taken (only the row's own samples are
// read).
void scanRowMinima(const BytePlane& p, int firstRow, int rows, int from, int to, int threshold,
                   std::vector<std::vector<int>>& lists, int* count, int64_t* depth) {
    from = std::max(from, kReach);
    to = std::min(to, p.width() - 1 - kReach);
    if (from > to)
        return;
    std::vector<BYTE> hit(static_cast<size_t>(to - from + 1));
    for (int r = 0; r < rows; ++r) {
        const BYTE* row = p.row(firstRow + r);
        const BYTE* c = row + from;
        markMinima(c, c - 1, c - 2, c + 1, c + 2, c - kReach, c + kReach, to - from + 1, threshold,
                   hit.data());
        for (int x = from; x <= to; ++x) {
            if (hit[x - from] || row[x - 1] <= row[x] || row[x + 1] != row[x])
                continue;
            const int centre =
                flatBottomCentre([&](int k) { return int(row[x + k]); }, p.width() - 1 - x, threshold);
            if (centre > 0 && x + centre <= to)
                hit[x + centre - from] = 1;
        }
        for (int x = from; x <= to; ++x) {
            if (!hit[x - from])
                continue;
            lists[r].push_back(x);
            const int reference = (row[x - kReach] + row[x + kReach]) / 2;
            for (int k = x - kSmear; k <= x + kSmear; ++k) {
                ++count[k];
                depth[k] += reference - row[k];
            }
            x += 5;
        }
    }
}

// The same down the columns x0 .. x1 - 1 between rows from and to, all columns at once row by row so that
// the image is read in memory order; each column keeps its own resume row.
void scanColumnMinima(const BytePlane& p, int x0, int x1, int from, int to, int threshold,
                      std::vector<std::vector<int>>& lists, int* count, int64_t* depth) {
    from = std::max(from, kReach);
    to = std::min(to, p.height() - 1 - kReach);
    if (x1 <= x0 || from > to)
        return;
    const int n = x1 - x0;
    std::vector<int> resume(static_cast<size_t>(n), from);
    // The row of the middle of a flat bottom found further up the column, -1 none.
    std::vector<int> flat(static_cast<size_t>(n), -1);
    std::vector<BYTE> hit(static_cast<size_t>(n));
    for (int y = from; y <= to; ++y) {
        const auto at = [&](int dy) { return p.row(y + dy) + x0; };
        markMinima(at(0), at(-1), at(-2), at(1), at(2), at(-kReach), at(kReach), n, threshold, hit.data());
        const BYTE *c = at(0), *up = at(-1), *down = at(1);
        for (int i = 0; i < n; ++i) {
            if (flat[i] == y)
                hit[i] = 1, flat[i] = -1;
            if (hit[i] || up[i] <= c[i] || down[i] != c[i])
                continue;
            const int x = x0 + i;
            const int centre =
                flatBottomCentre([&](int k) { return int(p.row(y + k)[x]); }, p.height() - 1 - y, threshold);
            if (centre > 0 && y + centre <= to)
                flat[i] = y + centre;
        }
        for (int i = 0; i < n; ++i) {
            if (!hit[i] || y < resume[i])
                continue;
            const int x = x0 + i;
            lists[x].push_back(y);
            const int reference = (p.row(y - kReach)[x] + p.row(y + kReach)[x]) / 2;
            for (int k = y - kSmear; k <= y + kSmear; ++k) {
                ++count[k];
                depth[k] += reference - p.row(k)[x];
            }
            resume[i] = y + 6;
        }
    }
}

// Line candidates from a count profile: from every position from..to whose count exceeds 25 the peak
// is sought within the next 10 positions (a higher count restarts the search there, an equal one extends
// the plateau, a zero ends it); the candidate reaches from the first count below 25 before the plateau
// to the first after it (at most 10 positions out) and is kept when its count sum exceeds minSum. The
// scan resumes where the counts fall below 25 again.
void findCandidates(const std::vector<int>& count, const std::vector<int64_t>& depth, int from, int to,
                    int minSum, CVector<FOCUS_LINE>& out, bool trace, const char* format) {
    const int length = static_cast<int>(count.size());
    for (int x = std::max(from, 0); x <= to && x < length;) {
        if (count[x] <= 25) {
            ++x;
            continue;
        }
        int peak = count[x], start = x, end = x;
        for (int j = x + 1; j < length && j - end <= 10; ++j) {
            if (count[j] == 0)
                break;
            if (count[j] > peak) {
                peak = count[j];
                start = end = j;
            } else if (count[j] == peak) {
                end = j;
            }
        }
        int lo = start - 1;
        while (lo > start - 10 && lo > 0 && count[lo] >= 25)
            --lo;
        lo = std::max(lo, 0);
        int hi = end + 1;
        while (hi < end + 10 && hi < length - 1 && count[hi] >= 25)
            ++hi;
        hi = std::min(hi, length - 1);
        int64_t countSum = 0, depthSum = 0;
        for (int k = lo; k <= hi; ++k) {
            countSum += count[k];
            depthSum += depth[k];
        }
        const int64_t score = std::clamp<int64_t>((countSum / 1024) * depthSum, INT32_MIN, INT32_MAX);
        if (countSum > minSum) {
            FOCUS_LINE line{};
            line.lo = lo;
            line.hi = hi;
            line.countSum = static_cast<int32_t>(std::min<int64_t>(countSum, INT32_MAX));
            line.centre = (start + end) / 2;
            line.peak = peak;
            line.score = static_cast<int32_t>(score);
            line.keep = 1;
            out.Add(line);
            if (trace)
                Trace(format, line.lo, line.centre, line.hi, line.peak, line.score);
        }
        // The scan goes on after the line's counts: on a tilted chart they reach beyond hi, and their
        // tail would otherwise come back as a second, weak line beside the first.
        x = hi + 1;
        while (x < length && count[x] >= 25)
            ++x;
    }
}

void traceLines(const CVector<FOCUS_LINE>& lines, const char* format) {
    for (int i = 0; i < lines.count; ++i)
        Trace(format, lines[i].lo, lines[i].centre, lines[i].hi, lines[i].peak, lines[i].score);
}

// Mid-line i lies halfway between lines i and i + 1 with line i's slope; the tenth line is dropped.
void toMidLines(CVector<FOCUS_LINE>& lines) {
    for (int i = 0; i + 1 < lines.count; ++i)
        lines[i].intercept = (lines[i].intercept + lines[i + 1].intercept) / 2.0f;
    lines.RemoveAt(lines.count - 1, 1);
}

} // namespace

float CVornCam_Utils::LocateFocusRectangles(CImage& img, int trace, int channel, SPoint* centres) {
    const int bits = img.GetBitCount();
    if (img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits() || (bits != 8 && bits != 24))
        return 1000.0f;
    if (bits == 24 && (channel < 0 || channel > 2))
        return 1000.0f;
    const int byte = bits == 8 ? 0 : channel;
    const BytePlane plane(img, byte);
    const int w = plane.width(), h = plane.height();

    // Contrast threshold: 90 % of the differences seven pixels apart in the central window lie below it.
    std::vector<int> hist(256, 0);
    int64_t windowPixels = 0;
    for (int y = h / 2 - h / 4; y < h / 2 + h / 4; ++y) {
        const BYTE* row = plane.row(y);
        const int xEnd = std::min(w / 2 + w / 4, w - 7);
        for (int x = w / 2 - w / 4; x < xEnd; ++x) {
            ++hist[std::abs(row[x] - row[x + 7])];
            ++windowPixels;
        }
    }
    int k = 0;
    int64_t covered = 0;
    while (k < 255 && covered * 10 < windowPixels * 9)
        covered += hist[k++];
    const int threshold = k + 1;

    // Dark minima of the rows of the middle third and of the columns of the middle third.
    const int rowFirst = h / 3, rowCount = std::max(h / 3, 0);
    std::vector<std::vector<int>> rowLists(static_cast<size_t>(rowCount));
    std::vector<std::vector<int>> columnLists(static_cast<size_t>(w));
    std::vector<int> columnCount(static_cast<size_t>(w), 0), rowCountSum(static_cast<size_t>(h), 0);
    std::vector<int64_t> columnDepth(static_cast<size_t>(w), 0), rowDepth(static_cast<size_t>(h), 0);
    scanRowMinima(plane, rowFirst, rowCount, 10, w - 11, threshold, rowLists, columnCount.data(),
                  columnDepth.data());
    scanColumnMinima(plane, w / 3, w - w / 3, 50, h - 51, threshold, columnLists, rowCountSum.data(),
                     rowDepth.data());

    CVector<FOCUS_LINE> vertical, horizontal;
    const int minSum = 3 * (h / 3);
    findCandidates(columnCount, columnDepth, 10, w - 11, minSum, vertical, trace != 0,
                   "New vertical: %4d %4d %4d - %6d/%3d\n");
    findCandidates(rowCountSum, rowDepth, 50, h - 51, minSum, horizontal, trace != 0,
                   "New horizontal: %4d %4d %4d - %6d/%3d\n");

    const auto tooFew = [&] {
        if (vertical.count >= 8 && horizontal.count >= 8)
            return false;
        Trace("LocateFocusRectangles: found %d vertical lines and %d horizontal lines\n", vertical.count,
              horizontal.count);
        return true;
    };
    if (tooFew())
        return 1000.0f;
    for (CVector<FOCUS_LINE>* lines : {&vertical, &horizontal}) {
        if (lines->count > 10) {
            PruneWeakFocusLines(*lines, 10);
            FitFocusLineLattice(*lines, 10);
        }
    }
    if (tooFew())
        return 1000.0f;
    if (trace) {
        traceLines(vertical, "Final vertical Line: %4d %4d %4d - %6d/%3d\n");
        traceLines(horizontal, "Final horizontal Line: %4d %4d %4d - %6d/%3d\n");
    }

    const int bpp = bits / 8;
    bool ok = FocusRectLinesCompute(vertical, rowLists, rowFirst, img, true, byte, bpp, threshold,
                                    horizontal[0].lo, horizontal[horizontal.count - 1].hi);
    ok = ok && FocusRectLinesCompute(horizontal, columnLists, 0, img, false, byte, bpp, threshold,
                                     vertical[0].lo, vertical[vertical.count - 1].hi);
    if (!ok) {
        Trace("LocateFocusRectangles: failed to compute lines from data\n");
        img.ExportFile(L"\\results\\TestPAtRes.bmp");
        for (int x = 0; x < w; ++x)
            Trace("X=%4d - %d\n", x, columnCount[x]);
        Trace("\n\n");
        for (int y = 0; y < h; ++y)
            Trace("Y=%4d - %d\n", y, rowCountSum[y]);
        return 1000.0f;
    }

    toMidLines(vertical);
    toMidLines(horizontal);
    if (trace) {
        for (int i = 0; i < vertical.count; ++i) {
            const FOCUS_LINE& l = vertical[i];
            img.LineRGB(RoundFloatToInt(l.intercept), 0,
                        RoundFloatToInt(static_cast<float>(h - 1) * l.slope + l.intercept), h - 1, 0x00FF00);
        }
        for (int i = 0; i < horizontal.count; ++i) {
            const FOCUS_LINE& l = horizontal[i];
            img.LineRGB(0, RoundFloatToInt(l.intercept), w - 1,
                        RoundFloatToInt(static_cast<float>(w - 1) * l.slope + l.intercept), 0x00FF00);
        }
    }
    for (int r = 0; r < kChartSide; ++r) {
        const FOCUS_LINE& hl = horizontal[r];
        for (int c = 0; c < kChartSide; ++c) {
            const FOCUS_LINE& vl = vertical[c];
            SPoint centre;
            centre.y = (hl.slope * vl.intercept + hl.intercept) / (1.0f - hl.slope * vl.slope);
            centre.x = vl.slope * centre.y + vl.intercept;
            m_cells[r * kChartSide + c].centre = centre;
            if (centres)
                centres[r * kChartSide + c] = centre;
        }
    }
    m_bChartLocated = true;
    return 0.0f;
}

float fnQuindle_LocateFocusRectangles(CImage& img, int trace, int channel, SPoint* centres) {
    return QUINDLE_GUARDED_ENTRY("LocateFocusRectangles", 1000.0f, [&] {
        return g_VornCamUtils.LocateFocusRectangles(img, trace, channel, centres);
    });
}
