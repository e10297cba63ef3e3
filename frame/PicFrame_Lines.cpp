// Photo-box finder, line stages: pieces are linked one after another along a line over growing gaps,
// chains become merged lines fitted through three sample points per piece, and each axis keeps the lines
// of its two frame bands: neighbours merged, short lines removed, and the list reduced to the outer and
// inner line of each side.
#include "frame/PicFrameLines.h"

#include "CMat.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quindle::frame {

namespace {

// Linking passes: the gap allowed grows by this step up to the last pass.
constexpr int kLinkStep = 20;
// Horizontal pieces link over any gap below this, whatever the pass.
constexpr int kHorizontalLinkGap = 225;
constexpr float kLinkSlopeDiff = 0.1f;
constexpr float kHeldErrorStart = 3.0f;
constexpr float kGoodJointError = 1.0f;
constexpr float kHorizontalJointError = 2.0f;
constexpr int kGapSlack = 20;
// A chain ends where the fit through its sample points gets worse than this.
constexpr float kChainMse = 1.0f;
constexpr float kChainMaxSq = 4.0f;
// A band line at least 58/64 of the reference length is chosen by its nearness to the band's middle.
constexpr int kLongLineNum = 58;
constexpr int kLongLineShift = 6;
constexpr float kMergeTolerance = 5.0f;
constexpr float kCollinearSlopeDiff = 0.08f;
constexpr float kParallelEpsilon = 0.000001f;
constexpr float kParallelInterceptDiff = 1.5f;
constexpr float kSweepSlopeDiff = 0.09f;
constexpr int kSweepDistance = 2;
constexpr float kReduceTolerance = 6.0f;
constexpr int kFrameLines = 4;

struct Pt {
    float along, across;
};

float acrossAt(const PIC_LINE& l, float along) {
    return l.slope * along + l.intercept;
}

int alongStart(const PIC_LINE& l) {
    return isVerticalLine(l) ? l.y1 : l.x1;
}
int alongEnd(const PIC_LINE& l) {
    return isVerticalLine(l) ? l.y2 : l.x2;
}

// Start, middle and end along the line, with the across coordinate of its own fit.
void addSamples(const PIC_LINE& l, std::vector<Pt>& pts) {
    const float s = static_cast<float>(alongStart(l)), e = static_cast<float>(alongEnd(l));
    const float m = 0.5f * (s + e);
    for (float a : {s, m, e})
        pts.push_back({a, acrossAt(l, a)});
}

// Least-squares line across = slope along + intercept through the points; the mean squared and the
// largest squared residual across.
struct Fit {
    float slope = 0, intercept = 0, mse = 0, maxSq = 0;
};
Fit fitPoints(const std::vector<Pt>& pts) {
    Fit f;
    const int n = static_cast<int>(pts.size());
    if (n == 0)
        return f;
    CVector<float> along, across;
    along.SetSize(n);
    across.SetSize(n);
    for (int i = 0; i < n; ++i) {
        along[i] = pts[static_cast<size_t>(i)].along;
        across[i] = pts[static_cast<size_t>(i)].across;
    }
    CMat().LinearRegression(along, across, &f.slope, &f.intercept, n);
    float sum = 0;
    for (const Pt& p : pts) {
        const float e = f.slope * p.along + f.intercept - p.across;
        sum += e * e;
        f.maxSq = std::max(f.maxSq, e * e);
    }
    f.mse = sum / static_cast<float>(n);
    return f;
}

float jointError(const PIC_LINE& a, const PIC_LINE& b) {
    std::vector<Pt> pts;
    addSamples(a, pts);
    addSamples(b, pts);
    return fitPoints(pts).mse;
}

using quindle::addHalfTruncateClamped;

void setEnds(PIC_LINE& l, float s, float e) {
    const int as = addHalfTruncateClamped(acrossAt(l, s)), ae = addHalfTruncateClamped(acrossAt(l, e));
    const int is = addHalfTruncateClamped(s), ie = addHalfTruncateClamped(e);
    if (isVerticalLine(l)) {
        l.x1 = as, l.y1 = is, l.x2 = ae, l.y2 = ie;
    } else {
        l.x1 = is, l.y1 = as, l.x2 = ie, l.y2 = ae;
    }
}

// ---- Operations on a sorted merged list.

// The two lines' fits at the middles of both differ by less than t (by less than 2t when the second line
// is the longer).
bool coincident(const PIC_LINE& a, const PIC_LINE& b, float t) {
    const float ma = 0.5f * static_cast<float>(alongStart(a) + alongEnd(a));
    const float mb = 0.5f * static_cast<float>(alongStart(b) + alongEnd(b));
    const float da = std::fabs(acrossAt(a, ma) - acrossAt(b, ma));
    const float db = std::fabs(acrossAt(a, mb) - acrossAt(b, mb));
    if (da < t && db < t)
        return true;
    return lineExtent(b) > lineExtent(a) && da < 2 * t && db < 2 * t;
}

// Nearly parallel lines that cross within their common run (parallel ones must share the intercept).
bool collinear(const PIC_LINE& a, const PIC_LINE& b, float t) {
    const float ds = std::fabs(a.slope - b.slope);
    if (ds > kCollinearSlopeDiff)
        return false;
    if (ds < kParallelEpsilon)
        return std::fabs(a.intercept - b.intercept) <= kParallelInterceptDiff;
    const float u = (b.intercept - a.intercept) / (a.slope - b.slope);
    const float lo = static_cast<float>(std::min(alongStart(a), alongStart(b)));
    const float hi = static_cast<float>(std::max(alongEnd(a), alongEnd(b)));
    if (!(u > lo && u < hi))
        return false;
    return std::fabs(acrossAt(a, u) - acrossAt(b, u)) <= t;
}

// Line j merged into line i (one fit through the sample points of both) and removed.
void mergeLines(std::vector<PIC_LINE>& list, int i, int j) {
    PIC_LINE& a = list[static_cast<size_t>(i)];
    const PIC_LINE& b = list[static_cast<size_t>(j)];
    std::vector<Pt> pts;
    addSamples(a, pts);
    addSamples(b, pts);
    const Fit f = fitPoints(pts);
    const float s = static_cast<float>(std::min(alongStart(a), alongStart(b)));
    const float e = static_cast<float>(std::max(alongEnd(a), alongEnd(b)));
    a.slope = f.slope;
    a.intercept = f.intercept;
    setEnds(a, s, e);
    list.erase(list.begin() + j);
}

// The best line of a band (positions strictly between lo and hi): the long line nearest the target, else
// the longest; -1 for none.
int bestInBand(const std::vector<PIC_LINE>& list, int lo, int hi, int target, int reference) {
    const int longLength = (reference * kLongLineNum) >> kLongLineShift;
    int best = -1, bestDist = reference;
    for (int k = 0; k < static_cast<int>(list.size()); ++k) {
        const PIC_LINE& l = list[static_cast<size_t>(k)];
        const int pos = linePosition(l);
        if (!(pos > lo && pos < hi))
            continue;
        if (lineExtent(l) > longLength) {
            const int dist = std::abs(pos - target);
            if (dist < bestDist) {
                best = k;
                bestDist = dist;
            }
        } else if (best < 0 || lineExtent(l) > lineExtent(list[static_cast<size_t>(best)])) {
            best = k;
        }
    }
    return best;
}

// Merges collinear or coincident neighbours walking from first toward last by step (+1 or -1); returns
// where last ends up.
int walkMerge(std::vector<PIC_LINE>& list, int first, int last, int step) {
    if (list.size() < 5)
        return last;
    int k = first;
    while (k - last != step) {
        const int size = static_cast<int>(list.size());
        const int j = k + step;
        if (k < 0 || k >= size || j < 0 || j >= size)
            break;
        if (collinear(list[static_cast<size_t>(k)], list[static_cast<size_t>(j)], kMergeTolerance) ||
            coincident(list[static_cast<size_t>(k)], list[static_cast<size_t>(j)], kMergeTolerance)) {
            mergeLines(list, k, j);
            const int now = static_cast<int>(list.size());
            if (now < 5)
                break;
            if (k >= now)
                k = now - 1;
            if (k < last)
                --last;
            last = std::min(last, now - 1);
        } else {
            k += step;
        }
    }
    return last;
}

// Merges a line into its predecessor while the start of the shorter one lies within 2 pixels of the
// longer one's fit and their slopes nearly agree, between first and last.
void collinearSweep(std::vector<PIC_LINE>& list, int first, int last) {
    if (list.size() < 5)
        return;
    for (int k = std::max(first, 0); k < last - 1 && k + 1 < static_cast<int>(list.size());) {
        const PIC_LINE& a = list[static_cast<size_t>(k)];
        const PIC_LINE& b = list[static_cast<size_t>(k + 1)];
        const PIC_LINE& shorter = lineExtent(b) < lineExtent(a) ? b : a;
        const PIC_LINE& longer = &shorter == &a ? b : a;
        const float s = static_cast<float>(alongStart(shorter));
        const float across = static_cast<float>(isVerticalLine(shorter) ? shorter.x1 : shorter.y1);
        const int dist = addHalfTruncateClamped(std::fabs(across - acrossAt(longer, s)));
        if (dist <= kSweepDistance && std::fabs(a.slope - b.slope) < kSweepSlopeDiff) {
            mergeLines(list, k, k + 1);
            --last;
        } else {
            ++k;
        }
    }
}

int largestExtent(const PIC_LINE& l) {
    return std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
}

// Removes lines of less than half the extent of their neighbour toward the middle of the list.
void removeShortLines(std::vector<PIC_LINE>& list) {
    while (list.size() > kFrameLines) {
        const int n = static_cast<int>(list.size());
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i) {
            if (2 * i == n)
                continue;
            const int neighbour = 2 * i < n ? i + 1 : i - 1;
            if (2 * largestExtent(list[static_cast<size_t>(i)]) <
                largestExtent(list[static_cast<size_t>(neighbour)]))
                found = i;
        }
        if (found < 0)
            return;
        list.erase(list.begin() + found);
    }
}

// Reduces the list to the outer and inner line at its start and the inner and outer line at its end.
void reduceToFour(std::vector<PIC_LINE>& list, float t) {
    if (list.size() < 5)
        return;
    while (list.size() > kFrameLines) {
        if (coincident(list[1], list[2], t)) {
            mergeLines(list, 1, 2);
            continue;
        }
        while (list.size() > kFrameLines) {
            const int n = static_cast<int>(list.size());
            if (!coincident(list[static_cast<size_t>(n - 3)], list[static_cast<size_t>(n - 2)], t))
                break;
            mergeLines(list, n - 3, n - 2);
        }
        while (list.size() > kFrameLines)
            list.erase(list.begin() + 2);
    }
}

void sortByPosition(std::vector<PIC_LINE>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const PIC_LINE& a, const PIC_LINE& b) { return linePosition(a) < linePosition(b); });
}

} // namespace

void linkPieces(std::vector<PIC_LINE>& pieces, bool vertical, int w, int h, int lastStep) {
    sortByPosition(pieces);
    const int n = static_cast<int>(pieces.size());
    const int lateral = (vertical ? h : w) >> 3;
    for (int step = kLinkStep; step <= lastStep; step += kLinkStep)
        for (int i = 0; i < n; ++i) {
            PIC_LINE& a = pieces[static_cast<size_t>(i)];
            if (a.next >= 0)
                continue;
            int held = -1, heldGap = w;
            float heldError = kHeldErrorStart;
            for (int j = 0; j < n; ++j) {
                const PIC_LINE& b = pieces[static_cast<size_t>(j)];
                if (j == i || b.prev >= 0 || std::fabs(a.slope - b.slope) > kLinkSlopeDiff)
                    continue;
                int gap;
                if (vertical) {
                    if (!(b.y1 - 2 > a.y2 + 2) || std::abs(a.x2 - b.x1) > lateral)
                        continue;
                    gap = b.y1 - a.y2;
                } else {
                    if (!(b.x1 - 3 >= a.x2 + 3) || std::abs(a.y2 - b.y1) > lateral)
                        continue;
                    gap = b.x1 - a.x2;
                }
                if (held >= 0 && heldError < kGoodJointError && gap > heldGap + kGapSlack)
                    break;
                const float e = jointError(a, b);
                if (vertical ? e < heldError : (e < kHorizontalJointError && gap < heldGap)) {
                    held = j;
                    heldError = e;
                    heldGap = gap;
                }
            }
            if (held >= 0 && heldGap < (vertical ? step : kHorizontalLinkGap)) {
                a.next = held;
                pieces[static_cast<size_t>(held)].prev = i;
            }
        }
}

void chainPieces(std::vector<PIC_LINE>& pieces, bool vertical, int w, int h, std::vector<PIC_LINE>& merged) {
    const int n = static_cast<int>(pieces.size());
    const int quarter = (vertical ? h : w) / 4;
    std::vector<Pt> pts;
    for (int p = 0; p < n; ++p) {
        const PIC_LINE& head = pieces[static_cast<size_t>(p)];
        if (head.prev >= 0 || !(head.next >= 0 || lineExtent(head) > quarter))
            continue;
        // The chain ends at the first piece from the third on that spoils the common fit.
        pts.clear();
        int count = 0;
        for (int k = p; k >= 0 && count < n; k = pieces[static_cast<size_t>(k)].next) {
            addSamples(pieces[static_cast<size_t>(k)], pts);
            if (++count >= 3) {
                const Fit f = fitPoints(pts);
                if (f.mse > kChainMse || f.maxSq > kChainMaxSq) {
                    pieces[static_cast<size_t>(k)].next = -1;
                    break;
                }
            }
        }
        pts.clear();
        count = 0;
        for (int k = p; k >= 0 && count < n; ++count) {
            addSamples(pieces[static_cast<size_t>(k)], pts);
            const int next = pieces[static_cast<size_t>(k)].next;
            pieces[static_cast<size_t>(k)].next = -1;
            k = next;
        }
        const Fit f = fitPoints(pts);
        PIC_LINE l;
        l.kind = vertical ? kPicVertical : kPicHorizontal;
        const Pt& s = pts.front();
        const Pt& e = pts.back();
        if (vertical) {
            l.x1 = addHalfTruncateClamped(s.across), l.y1 = addHalfTruncateClamped(s.along);
            l.x2 = addHalfTruncateClamped(e.across), l.y2 = addHalfTruncateClamped(e.along);
        } else {
            l.x1 = addHalfTruncateClamped(s.along), l.y1 = addHalfTruncateClamped(s.across);
            l.x2 = addHalfTruncateClamped(e.along), l.y2 = addHalfTruncateClamped(e.across);
        }
        l.points = static_cast<int>(pts.size());
        l.slope = f.slope;
        l.intercept = f.intercept;
        merged.push_back(l);
    }
}

void selectFrameLines(std::vector<PIC_LINE>& lines, bool vertical, int w, int h) {
    sortByPosition(lines);
    const int size = vertical ? w : h;
    const int reference = vertical ? h : w;
    const int q = size / 4, e = size / 8;
    auto bestFirst = [&] { return bestInBand(lines, -1, q, e, reference); };
    auto bestLast = [&] { return bestInBand(lines, size - q, size, size - e, reference); };

    int first = bestFirst(), last = bestLast();
    const int before = static_cast<int>(lines.size());
    first = walkMerge(lines, 0, first, +1);
    // The lines merged away lay before the last band's line.
    if (last >= 0)
        last -= before - static_cast<int>(lines.size());
    last = walkMerge(lines, static_cast<int>(lines.size()) - 1, last, -1);
    collinearSweep(lines, first, last);
    removeShortLines(lines);

    first = bestFirst();
    last = bestLast();
    if (last < 0 || (first >= 0 && first > last)) {
        lines.clear();
        return;
    }
    lines.erase(lines.begin() + last + 1, lines.end());
    if (first > 0)
        lines.erase(lines.begin(), lines.begin() + first);
    reduceToFour(lines, kReduceTolerance);
}

} // namespace quindle::frame
