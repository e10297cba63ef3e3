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

// Dark minima of one profile between positions from and to: a sample at most as bright as its first
// neighbours, darker than its second ones and darker by more than threshold than both samples kReach
// away. Each minimum is appended to list and smeared into count and depth over +-kSmear positions;
// the scan resumes six positions on. A minimum whose kReach neighbour lies outside the profile is not
// taken (only the profile's own samples are read).
void scanMinima(const BYTE* base, std::ptrdiff_t stride, int length, int from, int to, int threshold,
                std::vector<int>& list, int* count, int64_t* depth) {
    const auto p = [&](int i) { return static_cast<int>(base[i * stride]); };
    from = std::max(from, kReach);
    to = std::min(to, length - 1 - kReach);
    for (int i = from; i <= to;) {
        const int v = p(i);
        const int before = p(i - kReach), after = p(i + kReach);
        if (v <= p(i + 1) && v < p(i + 2) && v <= p(i - 1) && v < p(i - 2) && after - v > threshold &&
            before - v > threshold) {
            list.push_back(i);
            const int reference = (before + after) / 2;
            for (int k = i - kSmear; k <= i + kSmear; ++k) {
                ++count[k];
                depth[k] += reference - p(k);
            }
            i += 6;
        } else {
            ++i;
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
    const ChannelView p(img, byte);
    const int w = p.width(), h = p.height();

    // Contrast threshold: 90 % of the differences seven pixels apart in the central window lie below it.
    std::vector<int> hist(256, 0);
    int64_t windowPixels = 0;
    for (int y = h / 2 - h / 4; y < h / 2 + h / 4; ++y) {
        const int xEnd = std::min(w / 2 + w / 4, w - 7);
        for (int x = w / 2 - w / 4; x < xEnd; ++x) {
            ++hist[std::abs(p(x, y) - p(x + 7, y))];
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
    for (int i = 0; i < rowCount; ++i)
        scanMinima(p.at(0, rowFirst + i), p.xStride(), w, 10, w - 11, threshold, rowLists[i],
                   columnCount.data(), columnDepth.data());
    for (int x = w / 3; x < w - w / 3; ++x)
        scanMinima(p.at(x, 0), p.yStride(), h, 50, h - 51, threshold, columnLists[x], rowCountSum.data(),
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
