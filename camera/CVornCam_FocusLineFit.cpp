// Grid-line candidates of one direction brought to the chart's ten lines: least-squares line fits of the
// minima, removal of lines that break the pitch, of lines beside the chart (crossing counts along the
// gaps) and of weak lines, a lattice fit of the candidates' centres, and completion of a missing line
// where a gap is two or three pitches wide.
#include "CVornCam_Utils.h"

#include "ChartPixels.h"
#include "GvkMisc.h"
#include "Trace.h"
#include "VornMatrix.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::camera::ChannelView;

namespace {

constexpr int kWantedLines = 10;
// A deviation from the pitch above this many pixels marks a gap that does not fit the lattice.
constexpr float kGapTolerance = 30.0f;
// At a pitch this small or smaller a gap of two or three pitches cannot be told from a gap between two
// neighbouring lines, and inserting would never end: such a set is not completed.
constexpr float kMinInsertPitch = 15.0f;

// Least-squares line position = slope * coordinate + intercept through the recorded minima within
// [lo, hi] of every profile, from the normal equations.
bool fitLine(FOCUS_LINE& line, const std::vector<std::vector<int>>& lists, int coordOffset) {
    double scc = 0, sc = 0, scv = 0, sv = 0, n = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        const double c = static_cast<double>(coordOffset) + static_cast<double>(i);
        for (int v : lists[i]) {
            if (v < line.lo || v > line.hi)
                continue;
            scc += c * c;
            sc += c;
            scv += c * v;
            sv += v;
            n += 1;
        }
    }
    VornMatrix::CMatrix<double> a(2, 2, 0, 0), b(2, 1, 0, 0), x(2, 1, 0, 0);
    a(0, 0) = scc;
    a(0, 1) = sc;
    a(1, 0) = sc;
    a(1, 1) = n;
    b(0, 0) = scv;
    b(1, 0) = sv;
    if (!a.SolveGauss(b, x))
        return false;
    line.slope = static_cast<float>(x(0, 0));
    line.intercept = static_cast<float>(x(1, 0));
    return true;
}

// The median of the spacings from the first one of at least 50 pixels on (the largest when none).
float spacingPitch(const CVector<FOCUS_LINE>& lines) {
    std::vector<float> spacings;
    for (int i = 0; i + 1 < lines.count; ++i)
        spacings.push_back(lines[i + 1].intercept - lines[i].intercept);
    if (spacings.empty())
        return 0.0f;
    std::sort(spacings.begin(), spacings.end());
    const int m = static_cast<int>(spacings.size());
    int k = 0;
    while (k < m && spacings[k] < 50.0f)
        ++k;
    if (k == m)
        k = m - 1;
    return spacings[k + (m - k) / 2];
}

// Counts the dark crossings along a line shifted by offset from the given one, t running over
// [tFrom, tTo): pixels darker by more than threshold than both pixels 15 positions away along t, each
// counted when more than 10 positions after the last one counted.
int countCrossings(const ChannelView& p, const FOCUS_LINE& line, float offset, bool alongX, int tFrom,
                   int tTo, int threshold) {
    int crossings = 0, last = -1000;
    const int w = p.width(), h = p.height();
    for (int t = tFrom; t < tTo; ++t) {
        const float v = line.slope * static_cast<float>(t) + line.intercept + offset;
        const int across = RoundFloatToInt(std::fabs(v));
        int x, y, dx, dy;
        if (alongX) {
            x = t, y = std::min(across, h - 1), dx = 15, dy = 0;
        } else {
            x = std::min(across, w - 1), y = t, dx = 0, dy = 15;
        }
        if (!p.inside(x - dx, y - dy) || !p.inside(x + dx, y + dy))
            continue;
        const int c = p(x, y);
        if (p(x - dx, y - dy) - c > threshold && p(x + dx, y + dy) - c > threshold && t - last > 10) {
            ++crossings;
            last = t;
        }
    }
    return crossings;
}

void removeLine(CVector<FOCUS_LINE>& lines, std::vector<float>& gaps, int line, int gap) {
    lines.RemoveAt(line, 1);
    gaps.erase(gaps.begin() + gap);
}

} // namespace

bool CVornCam_Utils::FocusRectLinesCompute(CVector<FOCUS_LINE>& lines,
                                           const std::vector<std::vector<int>>& lists, int coordOffset,
                                           const CImage& img, bool vertical, int channel, int /*bpp*/,
                                           int threshold, int rangeLo, int rangeHi) {
    for (int i = 0; i < lines.count; ++i) {
        if (!fitLine(lines[i], lists, coordOffset)) {
            Trace("FocusRectLinesCompute: failed to solve for line\n");
            return false;
        }
    }
    if (lines.count < 2)
        return false;
    const float pitch = spacingPitch(lines);

    // Deviation of every spacing from the lattice: a spacing of one pitch or of two.
    std::vector<float> deviation;
    for (int i = 0; i + 1 < lines.count; ++i) {
        const float d = lines[i + 1].intercept - lines[i].intercept;
        deviation.push_back(std::min(std::fabs(pitch - d), std::fabs(pitch - d / 2.0f)));
    }
    if (lines.count > kWantedLines) {
        while (lines.count > 2) {
            const float first = deviation.front(), last = deviation.back();
            if (first > last && first > kGapTolerance) {
                removeLine(lines, deviation, 0, 0);
            } else if (last > first && last > kGapTolerance) {
                removeLine(lines, deviation, lines.count - 1, static_cast<int>(deviation.size()) - 1);
            } else {
                int worst = -1;
                for (size_t g = 0; g < deviation.size(); ++g)
                    if (deviation[g] > kGapTolerance && (worst < 0 || deviation[g] > deviation[worst]))
                        worst = static_cast<int>(g);
                if (worst < 0)
                    break;
                removeLine(lines, deviation, worst + 1, worst);
            }
        }
    }

    const ChannelView p(img, channel);
    const int w = img.GetWidth(), h = img.GetHeight();
    if (lines.count > kWantedLines && !vertical) {
        // Lines beside the chart: the gap whose mid-line crosses the fewest printed lines splits the set,
        // and the smaller side goes.
        const int tFrom = std::max(rangeLo - 10, 15), tTo = std::min(rangeHi + 10, w - 15);
        std::vector<int> crossings;
        for (int i = 0; i + 1 < lines.count; ++i)
            crossings.push_back(countCrossings(p, lines[i], pitch / 2.0f, true, tFrom, tTo, threshold));
        int fewest = 1000, g = 0;
        for (size_t i = 0; i < crossings.size(); ++i)
            if (crossings[i] < fewest) {
                fewest = crossings[i];
                g = static_cast<int>(i);
            }
        if (g < lines.count - g) {
            lines.RemoveAt(0, g + 1);
            crossings.erase(crossings.begin(), crossings.begin() + g + 1);
        } else {
            lines.RemoveAt(g + 1, lines.count - g - 1);
            crossings.erase(crossings.begin() + g, crossings.end());
        }
        while (lines.count > kWantedLines && !crossings.empty()) {
            if (crossings.front() <= crossings.back()) {
                lines.RemoveAt(0, 1);
                crossings.erase(crossings.begin());
            } else {
                lines.RemoveAt(lines.count - 1, 1);
                crossings.pop_back();
            }
        }
    }
    if (lines.count > kWantedLines && vertical) {
        const int tFrom = std::max(rangeLo - 10, 15), tTo = std::min(rangeHi + 10, h - 15);
        while (lines.count > kWantedLines) {
            const int first = countCrossings(p, lines[0], pitch / 2.0f, false, tFrom, tTo, threshold);
            const int last =
                countCrossings(p, lines[lines.count - 1], -pitch / 2.0f, false, tFrom, tTo, threshold);
            lines.RemoveAt(last < first ? lines.count - 1 : 0, 1);
        }
    }

    // Completion: a gap of about two pitches gets a line in its middle, one of about three a line at a
    // third of it; the scan starts again after every insertion. Inserting only adds lines, so once the
    // set has more than ten the answer is settled and the scan stops.
    if (pitch > kMinInsertPitch) {
        bool inserted = true;
        while (inserted && lines.count <= kWantedLines) {
            inserted = false;
            for (int i = 0; i + 1 < lines.count; ++i) {
                const FOCUS_LINE a = lines[i], b = lines[i + 1];
                const float d = b.intercept - a.intercept;
                FOCUS_LINE line{};
                line.lo = line.hi = -1;
                line.slope = (a.slope + b.slope) / 2.0f;
                if (std::fabs(2.0f * pitch - d) < kGapTolerance)
                    line.intercept = (a.intercept + b.intercept) / 2.0f;
                else if (std::fabs(3.0f * pitch - d) < kGapTolerance)
                    line.intercept = a.intercept + d / 3.0f;
                else
                    continue;
                line.centre = RoundFloatToInt(line.intercept);
                // Insert in place: append, then move the tail up by one.
                lines.Add(line);
                for (int k = lines.count - 1; k > i + 1; --k)
                    lines[k] = lines[k - 1];
                lines[i + 1] = line;
                inserted = true;
                break;
            }
        }
    }
    return lines.count == kWantedLines;
}

float CVornCam_Utils::FocusLinePitch(const CVector<FOCUS_LINE>& lines, int n, int& secondPeak) {
    int first = 0, second = 0;
    for (int i = 0; i < lines.count; ++i) {
        const int v = lines[i].peak;
        if (v > first) {
            second = first;
            first = v;
        } else if (v > second) {
            second = v;
        }
    }
    secondPeak = second;
    if (lines.count < 2 || n <= 0)
        return -1.0f;
    const int span = lines[lines.count - 1].centre - lines[0].centre;
    if (span < 1000)
        return -1.0f;
    const int minGap = 3 * span / (4 * n);
    std::vector<int> count(512, 0), sum(512, 0);
    for (int i = 0; i + 1 < lines.count; ++i) {
        const int gap = lines[i + 1].centre - lines[i].centre;
        if (gap < minGap)
            continue;
        const int bin = gap / 4;
        if (bin < 81 || bin > 511)
            continue;
        ++count[bin];
        sum[bin] += gap;
    }
    int best = -1;
    for (int b = 0; b < 512; ++b)
        if (count[b] > 0 && (best < 0 || count[b] > count[best]))
            best = b;
    if (best < 0)
        return -1.0f;
    int lo = std::max(best - 1, 0), hi = std::min(best + 1, 511);
    if (best - 2 >= 0 && count[best - 2] == count[best])
        lo = best - 2;
    if (best + 2 <= 511 && count[best + 2] == count[best])
        hi = best + 2;
    int gaps = 0, total = 0;
    for (int b = lo; b <= hi; ++b) {
        gaps += count[b];
        total += sum[b];
    }
    return static_cast<float>(total) / static_cast<float>(gaps);
}

void CVornCam_Utils::PruneWeakFocusLines(CVector<FOCUS_LINE>& lines, int n) {
    int secondPeak = 0;
    if (FocusLinePitch(lines, n, secondPeak) < 0.0f)
        return;
    const int before = lines.count;
    int64_t scores = 0;
    for (int i = 0; i < lines.count; ++i)
        scores += lines[i].score;
    for (int i = lines.count - 1; i >= 0; --i)
        if (lines[i].peak < secondPeak / 4)
            lines.RemoveAt(i, 1);
    if (before > 0 && scores / before < 10)
        lines.RemoveAll();
}

void CVornCam_Utils::FitFocusLineLattice(CVector<FOCUS_LINE>& lines, int n) {
    constexpr int kSlots = 63; // lattice indices -31 to 31
    for (;;) {
        int secondPeak = 0;
        const float pitch = FocusLinePitch(lines, n, secondPeak);
        if (pitch < 0.0f)
            break;
        // Lattice index and deviation of line j against reference r.
        const auto place = [&](int r, int j, int& k, float& e) {
            const float q = static_cast<float>(lines[j].centre - lines[r].centre) / pitch;
            k = gvkmisc::round(q);
            e = std::fabs(q - static_cast<float>(k));
        };
        int bestRef = -1, bestFilled = 0;
        float bestScore = 0.0f;
        for (int r = 0; r < lines.count; ++r) {
            std::vector<float> slot(kSlots, -1.0f);
            for (int j = 0; j < lines.count; ++j) {
                int k;
                float e;
                place(r, j, k, e);
                if (k < -31 || k > 31 || e >= 0.1f)
                    continue;
                float& s = slot[k + 31];
                if (s < 0.0f || e < s)
                    s = e;
            }
            int filled = 0;
            float sq = 0.0f;
            for (float s : slot)
                if (s >= 0.0f) {
                    ++filled;
                    sq += s * s;
                }
            const float score = filled ? std::sqrt(sq / static_cast<float>(filled)) : 1000.0f;
            if (filled > n - 3 && (bestRef < 0 || score <= bestScore)) {
                bestRef = r;
                bestScore = score;
                bestFilled = filled;
            }
        }
        if (bestRef < 0 || bestFilled == lines.count || bestFilled < n)
            break;
        // Refill the slots from the best reference: a line keeps its place only while it holds a slot.
        std::vector<int> holder(kSlots, -1);
        std::vector<float> holderE(kSlots, 0.0f);
        for (int j = 0; j < lines.count; ++j) {
            int k;
            float e;
            place(bestRef, j, k, e);
            lines[j].keep = 0;
            if (e > 0.15f || k < -31 || k > 31)
                continue;
            const int s = k + 31;
            if (holder[s] >= 0 && holderE[s] <= e)
                continue;
            if (holder[s] >= 0)
                lines[holder[s]].keep = 0;
            holder[s] = j;
            holderE[s] = e;
            lines[j].keep = 1;
        }
        int removed = 0;
        for (int i = lines.count - 1; i >= 0; --i)
            if (!lines[i].keep) {
                lines.RemoveAt(i, 1);
                ++removed;
            }
        if (removed == 0 || lines.count <= n)
            break;
    }
    while (lines.count > n)
        lines.RemoveAt(lines[0].score < lines[lines.count - 1].score ? 0 : lines.count - 1, 1);
}
