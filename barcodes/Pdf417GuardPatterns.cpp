// The PDF417 guard-pattern test of one scan line: the line's runs (from a binarised line or from an
// image row cut at its vertical edges), their light/dark classes, and the start and stop patterns
// matched on them in both orientations, with one join allowed where an edge split an element.
#include "barcodes/CPdf417.h"

#include <algorithm>
#include <cmath>

namespace {

// Guard-pattern templates in modules: the start pattern and the first seven elements of the stop
// pattern, as seen upright and upside down.
constexpr int kStartForward[8] = {8, 1, 1, 1, 1, 1, 1, 3};
// The wide element at one end, 7 or 8 modules, is the anchor. The search finds its end by testing
// pattern[0] >= 7, so a new template must keep its wide element first or last.
constexpr int kStopForward[7] = {7, 1, 1, 3, 1, 1, 1};
constexpr int kStopReversed[7] = {1, 1, 1, 3, 1, 1, 7};
constexpr int kStartReversed[8] = {3, 1, 1, 1, 1, 1, 1, 8};

constexpr int kMinRuns = 40;        // fewer runs cannot hold two guards and one codeword column
constexpr float kMaxGuardPx = 150;  // the first n - 2 elements of a guard span no more
constexpr float kParityTol = 0.7f;  // modules
constexpr float kRoundedTol = 0.5f; // modules

int templateSum(const int* t, int from, int to) {
    int s = 0;
    for (int i = from; i < to; ++i)
        s += t[i];
    return s;
}

} // namespace

// Turns the line into alternating runs. The pixels 255, 255, 0, 0, 0 give a light run at 0 of
// width 2 and a dark one at 2 of width 3. The class flips at every change of value, so the line
// must hold just two values.
void CPdf417::InitLineRuns(const BYTE* bytes, int count) {
    m_iRunCount = 0;
    if (!bytes || count <= 0)
        return;
    int cls = bytes[0] >= 128 ? 1 : 0;
    int start = 0;
    // x goes one past the last pixel so that the final run is closed too. Runs beyond the array's
    // capacity are dropped.
    for (int x = 1; x <= count && m_iRunCount < m_ScanRuns.count; ++x) {
        if (x < count && bytes[x] == bytes[x - 1])
            continue;
        SCAN_RUN& r = m_ScanRuns.data[m_iRunCount++];
        r.cls = cls;
        r.x = start;
        r.width = static_cast<float>(x - start);
        r.state = cls;
        cls = 1 - cls;
        start = x;
    }
}

// On entry cls holds each run's grey level; on a full pass it ends as 1 light, 0 dark or 2
// unknown. First runs of nearly equal grey are joined, then each is judged against its neighbours.
// The joins lower the caller's count.
void CPdf417::Classify_Runs(int& count) {
    SCAN_RUN* runs = m_ScanRuns.data;
    count = std::min(count, m_ScanRuns.count);
    const auto join = [&](int at, int n) {
        float sum = 0, width = 0;
        for (int k = at; k < at + n; ++k) {
            sum += static_cast<float>(runs[k].cls) * runs[k].width;
            width += runs[k].width;
        }
        // The joined grey is weighted by width: 100 over 2 pixels and 130 over 1 give 110. The
        // first run's x is kept, as it is where the joined run begins.
        runs[at].cls = width > 0 ? static_cast<INT32>(sum / width) : runs[at].cls;
        runs[at].width = width;
        std::move(runs + at + n, runs + count, runs + at + 1);
        count -= n - 1;
    };
    // i stays put after a join because the runs behind it have moved up and the new neighbours
    // must be compared again.
    for (int i = 1; i + 1 < count;) {
        const int g = runs[i].cls, gl = runs[i - 1].cls, gr = runs[i + 1].cls;
        if (std::abs(g - gl) < 30 && std::abs(g - gr) < 30) {
            if (std::abs(gl - gr) < 30) {
                join(i - 1, 3);
                continue;
            }
        } else if (std::abs(g - gr) < 25) {
            join(i, 2);
            continue;
        }
        ++i;
    }
    // Too few runs to classify: the method ends here with cls still holding grey levels.
    if (count < 30)
        return;
    for (int i = 1; i + 1 < count; ++i) {
        const int g = runs[i].cls, gl = runs[i - 1].cls, gr = runs[i + 1].cls;
        // A local peak is light and a local valley dark; a run on a slope between its neighbours
        // is unknown.
        runs[i].state = g > gl && g > gr ? 1 : (g < gl && g < gr ? 0 : 2);
    }
    // Averages the grey step between adjacent light and dark runs. Half of it is the contrast an
    // end run, which has a neighbour on one side only, must show.
    double stepSum = 0;
    int steps = 0;
    for (int i = 1; i + 2 < count; ++i)
        if (runs[i].state != 2 && runs[i + 1].state != 2 && runs[i].state != runs[i + 1].state) {
            stepSum += std::abs(runs[i].cls - runs[i + 1].cls);
            ++steps;
        }
    const double halfStep = steps ? stepSum / steps / 2 : 0;
    // An end run is light when it is clearly brighter than a dark neighbour or not clearly darker
    // than a light one; otherwise dark, and unknown beside an unknown neighbour.
    const auto classifyEnd = [&](SCAN_RUN& end, const SCAN_RUN& next) {
        if (next.state == 0)
            end.state = end.cls - next.cls > halfStep ? 1 : 0;
        else if (next.state == 1)
            end.state = next.cls - end.cls > halfStep ? 0 : 1;
        else
            end.state = 2;
    };
    classifyEnd(runs[0], runs[1]);
    classifyEnd(runs[count - 1], runs[count - 2]);
    // The grey levels are overwritten last, since the steps above still compare them.
    for (int i = 0; i < count; ++i)
        runs[i].cls = runs[i].state;
}

// Rounds widths in modules to whole ones. Bars and spaces are weighed as two groups, even and odd;
// a group that mostly falls short of whole modules is topped up from its neighbours first, so that
// it does not lose modules in rounding.
int CPdf417::Fit_Pattern_Widths(float* widths, int n, const int* pattern, int* rounded) {
    float residue[2] = {0, 0};
    for (int i = 0; i < n; ++i)
        residue[i % 2] += widths[i] - std::round(widths[i]);
    // The group with the larger rounding residue is the candidate, and it counts as too thin when
    // its widths fall short by more than half a module in total.
    int thin = std::fabs(residue[0]) >= std::fabs(residue[1]) ? 0 : 1;
    if (!(residue[thin] < -0.5f))
        thin = -1;
    if (thin >= 0)
        for (int i = thin; i < n; i += 2) {
            const float target = std::max(1.0f, std::round(widths[i]));
            float need = target - widths[i];
            if (need <= 0)
                continue;
            if (i > 0) {
                // The left neighbour gives up at most its fraction, so it never drops below its
                // whole modules. With widths 1.3 and 0.6 the second needs 0.4 and takes 0.3,
                // leaving 1.0 and 0.9.
                const float take = std::min(need, widths[i - 1] - std::floor(widths[i - 1]));
                widths[i - 1] -= take;
                widths[i] += take;
                need -= take;
            }
            if (i + 1 < n && need > 0) {
                // The right neighbour gives at most half its fraction.
                const float take = std::min(need, (widths[i + 1] - std::floor(widths[i + 1])) / 2);
                widths[i + 1] -= take;
                widths[i] += take;
            }
        }
    int total = 0;
    for (int i = 0; i < n; ++i) {
        rounded[i] = std::max(1, static_cast<int>(std::lround(widths[i])));
        total += rounded[i];
    }
    // When the sum is one module short of the template, the thin element with the largest fraction
    // is raised, provided that fraction is near one half: 1.4 becomes 1.9 and rounds to 2.
    if (thin >= 0 && total == templateSum(pattern, 0, n) - 1) {
        int best = -1;
        float bestFraction = -1;
        for (int i = thin; i < n; i += 2) {
            const float fraction = widths[i] - std::floor(widths[i]);
            if (fraction > bestFraction) {
                bestFraction = fraction;
                best = i;
            }
        }
        if (best >= 0 && std::fabs(bestFraction - 0.5f) <= 0.2f) {
            widths[best] += 0.5f;
            rounded[best] = std::max(1, static_cast<int>(std::lround(widths[best])));
            ++total;
        }
    }
    return total;
}

// Compares n elements starting at run `first` with the template, after scaling the runs to
// modules. x, width and merged are written only on a match, so a failed try leaves the caller's
// values alone.
bool CPdf417::Match_Guard_At(const int* pattern, int n, int first, bool joinAnchor, float& x, float& width,
                             bool& merged) {
    const SCAN_RUN* runs = m_ScanRuns.data;
    const int count = m_iRunCount;
    const int anchor = pattern[0] >= 7 ? 0 : n - 1;
    // Run index of element k: runs are taken left to right from `first`; a joined anchor spans two.
    int runOf[16];
    int spans[16];
    int r = first;
    for (int k = 0; k < n; ++k) {
        runOf[k] = r;
        spans[k] = (joinAnchor && k == anchor) ? 2 : 1;
        r += spans[k];
    }
    if (first < 0 || r > count)
        return false;
    float w[16];
    float parity[2] = {0, 0}, total = 0, head = 0;
    for (int k = 0; k < n; ++k) {
        w[k] = 0;
        for (int j = 0; j < spans[k]; ++j)
            w[k] += runs[runOf[k] + j].width;
        parity[k % 2] += w[k];
        total += w[k];
        // The last two elements are left out of head, which serves as the size limit and as a
        // second scale for a joined anchor.
        if (k < n - 2)
            head += w[k];
    }
    // The tests for zero also protect the divisions by total and parity below.
    if (head > kMaxGuardPx || total <= 0 || parity[0] <= 0 || parity[1] <= 0)
        return false;
    const float tTotal = static_cast<float>(templateSum(pattern, 0, n));
    float tEven = 0;
    for (int k = 0; k < n; k += 2)
        tEven += static_cast<float>(pattern[k]);
    const float tOdd = tTotal - tEven;
    const float tHead = static_cast<float>(templateSum(pattern, 0, n - 2));
    float norm[16];
    for (int k = 0; k < n; ++k)
        norm[k] = w[k] * tTotal / total;
    int rounded[16];
    float fitted[16];
    std::copy(norm, norm + n, fitted);
    Fit_Pattern_Widths(fitted, n, pattern, rounded);

    bool joinUsed = joinAnchor;
    int shift = 0; // runs taken in by the one join at a failing element
    float measured = 0;
    for (int k = 0; k < n; ++k) {
        const int at = runOf[k] + shift;
        if (at + spans[k] > count)
            return false;
        float wk = 0;
        for (int j = 0; j < spans[k]; ++j)
            wk += runs[at + j].width;
        // Scaling bars and spaces separately cancels a spread that makes all bars too wide. For
        // the upright start pattern, 17 modules on 34 pixels with 26 in the even elements and 8 in
        // the odd, a last element of 4 pixels gives 4 * 6 / 8 = 3 modules, where the common scale
        // gives 2.
        const float byParity = wk * (k % 2 == 0 ? tEven / parity[0] : tOdd / parity[1]);
        const float byTotal = wk * tTotal / total;
        // After a join the elements lie on other runs than those rounded beforehand, so the width
        // is rounded afresh.
        const int roundedK = shift ? std::max(1, static_cast<int>(std::lround(byTotal))) : rounded[k];
        // An element fails only when both measures are off; one good measure is enough.
        bool fails = std::fabs(byParity - static_cast<float>(pattern[k])) >= kParityTol &&
                     std::fabs(static_cast<float>(roundedK - pattern[k])) > kRoundedTol;
        // A joined anchor gets another chance on the scale of head, which the last two elements do
        // not influence.
        if (fails && joinAnchor)
            fails = std::fabs(wk * tHead / head - static_cast<float>(pattern[k])) >= kParityTol;
        if (fails) {
            if (shift)
                return false;
            // One join: the element takes in the next light and dark runs while that brings it closer
            // to the template, within one module.
            float joined = wk;
            int taken = 0;
            const float scale = tTotal / total;
            // Runs are taken in pairs so that the element after the join keeps its light or dark
            // class.
            while (at + spans[k] + taken + 1 < count && joined * scale < static_cast<float>(pattern[k]) - 1) {
                joined += runs[at + spans[k] + taken].width + runs[at + spans[k] + taken + 1].width;
                taken += 2;
            }
            if (taken == 0 || std::fabs(joined * scale - static_cast<float>(pattern[k])) > 1.0f)
                return false;
            // Later elements are read this many runs further on, and a non-zero shift also rules
            // out a second join.
            shift += taken;
            joinUsed = true;
            wk = joined;
        }
        measured += wk;
    }
    x = static_cast<float>(runs[first].x);
    width = measured;
    merged = joinUsed;
    return true;
}

// Tries start positions from one side until a match succeeds. With 100 runs and 8 elements the
// left search goes from 0 to 49 and the right one from 92 down to 50.
bool CPdf417::Find_Guard(const int* pattern, int n, bool onRight, float& x, float& width, bool& merged) {
    const SCAN_RUN* runs = m_ScanRuns.data;
    const int count = m_iRunCount;
    if (count < n)
        return false;
    const int anchor = pattern[0] >= 7 ? 0 : n - 1;
    // The middle half of the runs gives a typical width, which decides below whether a light run
    // is narrow enough to be a split in the anchor.
    const int from = count / 4, to = (3 * count) / 4;
    float mean = 0;
    for (int i = from; i < to; ++i)
        mean += runs[i].width;
    mean = to > from ? mean / static_cast<float>(to - from) : 0;
    const int half = count / 2;
    // From the outside in: the left guard from the first run, the right one from the last; each
    // begins in its own half of the runs.
    for (int step = 0;; ++step) {
        const int first = onRight ? count - n - step : step;
        if (onRight ? first < half : (first >= half || first + n > count))
            break;
        // The anchor must be dark; this rejects most positions before the costlier match.
        if (runs[first + anchor].cls != 0)
            continue;
        if (Match_Guard_At(pattern, n, first, false, x, width, merged))
            return true;
        const int after = first + anchor + 1;
        // A light run of at most 1 / 2.5 of the mean, 2 pixels for a mean of 5, may be a gap
        // inside the anchor, so the match is repeated with the anchor spanning two runs.
        if (after < count && first + n < count && runs[after].cls == 1 && runs[after].width <= mean / 2.5f &&
            Match_Guard_At(pattern, n, first, true, x, width, merged))
            return true;
    }
    return false;
}

// Searches the left side with whichever template it is given. On an upside-down line that is the
// stop pattern, so m_iStartX is the left guard's place and not always the start pattern's.
bool CPdf417::Find_Start_Pattern(const int* pattern, int n) {
    float x = 0, width = 0;
    bool merged = false;
    if (!Find_Guard(pattern, n, false, x, width, merged))
        return false;
    m_bStartFound = 1;
    m_iStartX = static_cast<INT32>(x);
    m_fStartWidth = width;
    if (merged)
        m_bPatternMerged = m_bStartMerged = 1;
    return true;
}

// The counterpart for the right side: on an upside-down line it is given the start pattern, and
// m_iStopX is that guard's place.
bool CPdf417::Find_Stop_Pattern(const int* pattern, int n) {
    float x = 0, width = 0;
    bool merged = false;
    if (!Find_Guard(pattern, n, true, x, width, merged))
        return false;
    m_bStopFound = 1;
    m_iStopX = static_cast<INT32>(x);
    m_fStopWidth = width;
    if (merged)
        m_bPatternMerged = m_bStopMerged = 1;
    return true;
}

// Sets the missing edge of a compact symbol, which has one full guard. The pitches on the guard's
// side give a mean and a spread, and the outermost dark run on the other side with a clearly wider
// pitch becomes the edge. If none qualifies, the edge fields stay unchanged.
void CPdf417::Compact_Right_Edge() {
    const SCAN_RUN* runs = m_ScanRuns.data;
    const int count = m_iRunCount;
    const int half = count / 2;
    if (count < 4)
        return;
    // Distance from one run's start to the next one's, so i must stay below count - 1; the loops'
    // limits see to that.
    const auto pitch = [&](int i) { return static_cast<float>(runs[i + 1].x - runs[i].x); };
    double sum = 0, sum2 = 0;
    int n = 0;
    const int from = m_bReversed ? half : 0, to = m_bReversed ? count - 1 : half;
    for (int i = from; i < to; ++i) {
        const bool side = m_bReversed ? runs[i].x < m_iStopX : runs[i].x > m_iStartX;
        if (!side)
            continue;
        sum += pitch(i);
        sum2 += double(pitch(i)) * pitch(i);
        ++n;
    }
    if (n == 0)
        return;
    const double m = sum / n;
    // Rounding can push the variance slightly below zero, which the max keeps away from the square
    // root.
    const double d = std::sqrt(std::max(0.0, sum2 / n - m * m));
    // A mean of 4 with a deviation of 2 makes 7 pixels the least pitch for an edge.
    const float wide = static_cast<float>(m + 1.5 * d);
    if (!m_bReversed) {
        for (int i = count - 2; i >= half; --i)
            if (runs[i].cls == 0 && pitch(i) >= wide) {
                m_iStopX = runs[i].x;
                m_fStopWidth = pitch(i);
                return;
            }
    } else {
        for (int i = 0; i < half && i + 1 < count; ++i)
            if (runs[i].cls == 0 && pitch(i) >= wide) {
                m_iStartX = runs[i].x;
                m_fStartWidth = pitch(i);
                return;
            }
    }
}

// Tests the line upright, then upside down, and records what it found in the members. The result
// is also true when just one guard matched, so callers must look at m_bOneSideOnly and m_bCompact
// to tell the cases apart.
bool CPdf417::IsIt_Pdf(bool allowCompact) {
    // Cleared before the length test, so that a line turned away for too few runs does not keep
    // the guards of the line before it.
    m_bStartFound = m_bStopFound = m_bOneSideOnly = 0;
    if (m_iRunCount < kMinRuns)
        return false;
    m_bCompact = 0;
    m_bPatternMerged = m_bStartMerged = m_bStopMerged = 0;
    const bool compactOk = m_bCompactEnabled && allowCompact;
    const bool fwdStart = Find_Start_Pattern(kStartForward, 8);
    const bool fwdStop = Find_Stop_Pattern(kStopForward, 7);
    bool both = fwdStart && fwdStop;
    bool oneSide = fwdStart != fwdStop;
    if (both) {
        m_bReversed = 0;
    } else {
        if (fwdStart && compactOk) {
            m_bCompact = 1;
            m_bReversed = 0;
        }
        // The upside-down search writes its left guard into the same fields, so the upright start
        // is saved here and restored below if the compact reading stands.
        const INT32 fwdStartX = m_iStartX;
        const float fwdStartWidth = m_fStartWidth;
        m_bStartFound = m_bStopFound = 0;
        const bool revStop = Find_Start_Pattern(kStopReversed, 7);
        const bool revStart = Find_Stop_Pattern(kStartReversed, 8);
        // Two guards upside down outweigh a single upright one, so a compact reading assumed above
        // is withdrawn.
        if (revStop && revStart) {
            m_bReversed = 1;
            m_bCompact = 0;
            both = true;
            oneSide = false;
        } else {
            // The upside-down compact reading is taken only if the upright one was not.
            if (revStart && compactOk && !m_bCompact) {
                m_bCompact = 1;
                m_bReversed = 1;
            }
            oneSide = oneSide || revStop != revStart;
            if (m_bCompact && !m_bReversed) {
                m_bStartFound = 1;
                m_iStartX = fwdStartX;
                m_fStartWidth = fwdStartWidth;
            }
        }
    }
    // Must follow the restoring of the start position, because the pitches are measured from
    // m_iStartX or m_iStopX.
    if (m_bCompact)
        Compact_Right_Edge();
    // The width sums and counts start afresh only on a line with both guards; a compact or
    // one-sided line leaves them as they are.
    if (both) {
        std::fill(std::begin(m_SpaceWidthSum), std::end(m_SpaceWidthSum), 0.0f);
        std::fill(std::begin(m_BarWidthSum), std::end(m_BarWidthSum), 0.0f);
        std::fill(std::begin(m_SpaceWidthCount), std::end(m_SpaceWidthCount), 0);
        std::fill(std::begin(m_BarWidthCount), std::end(m_BarWidthCount), 0);
    }
    m_bOneSideOnly = !both && !m_bCompact && oneSide;
    return both || m_bCompact || oneSide;
}
