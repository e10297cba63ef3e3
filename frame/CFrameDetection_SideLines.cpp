// Side lines of the current pipeline: the edges of the reduced image become line records of buffer 3,
// each is marked with the card side it could bound by comparing the brightness two pixels to either side
// of it, and collinear pieces of one side are joined into one record.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "imaging/edges/Canny.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using quindle::imaging::RowTable;

// Edge detector arguments of the frame stage: suppression threshold, cap, edge-following value, stretch
// level, gradient kind. The work table takes 16,384 bytes of statistics.
constexpr int kNmsThreshold = 5;
constexpr int kEdgeCap = 16;
constexpr int kChainLengthMode = 1;
constexpr int kStretchLevel = 95;
constexpr int kGradientKind = 4;
constexpr int kEdgeTableEntries = 16384 / sizeof(uint32_t);

// Minimum length of a record on an outer contour: shorter ones are dropped before measuring.
constexpr int kMinSideLength = 50;
constexpr int kMinSideLengthTight = 40;
// Samples sit two pixels to either side of the line, so the line itself keeps two pixels from the border.
constexpr int kSideOffset = 2;
// Mean grey of a record with no sample position: it counts as bright, so the weak-line filter keeps it.
constexpr float kUnmeasuredGrey = 255.0f;

constexpr float kCollinearTolerance = 1.5f;
constexpr float kTouchingTolerance = 2.25f;
// A top piece this near the image top joins only a strong neighbour over a short gap (tuning types 1 to 3).
constexpr int kTopBorderRows = 15;

// v + 0.5 truncated, clamped to lo .. hi (a value that is not a number gives lo).
int roundClamped(float v, int lo, int hi) {
    v += 0.5f;
    if (!(v >= static_cast<float>(lo)))
        return lo;
    if (v >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(v);
}

struct SideSample {
    int toward = 0; // samples brighter on the far side (above a horizontal line, left of a vertical one)
    int other = 0;
    long long sum = 0;
    int count = 0;
};

// Along a horizontal line: the pixel two rows above against the one two rows below, and the line pixel
// with its left and right neighbours summed.
SideSample sampleHorizontal(const RowTable<const BYTE>& rows, int w, int h, const TABLE_LINE& l) {
    SideSample s;
    const int x0 = std::max<int>(std::min(l.X1, l.X2), 0);
    const int xe = std::min<int>(std::max(l.X1, l.X2), w - 1);
    for (int x = x0; x < xe; x += 2) {
        const int y =
            roundClamped(l.Slope * static_cast<float>(x) + l.Intercept, kSideOffset, h - 1 - kSideOffset);
        if (rows[y - kSideOffset][x] > rows[y + kSideOffset][x])
            ++s.toward;
        else
            ++s.other;
        const BYTE* r = rows[y];
        s.sum += r[std::max(x - 1, 0)] + r[x] + r[x + 1];
        ++s.count;
    }
    return s;
}

// Along a vertical line: the pixel two columns to the right against the one two columns to the left
// (toward counts the samples where the right one is not brighter), and the line pixel with the pixels above
// and below it summed.
SideSample sampleVertical(const RowTable<const BYTE>& rows, int w, int h, const TABLE_LINE& l) {
    SideSample s;
    const int y0 = std::max<int>(std::min(l.Y1, l.Y2), 0);
    const int ye = std::min<int>(std::max(l.Y1, l.Y2), h - 1);
    for (int y = y0; y < ye; y += 2) {
        const int x =
            roundClamped(l.Slope * static_cast<float>(y) + l.Intercept, kSideOffset, w - 1 - kSideOffset);
        const BYTE* r = rows[y];
        if (r[x + kSideOffset] <= r[x - kSideOffset])
            ++s.toward;
        else
            ++s.other;
        s.sum += rows[std::max(y - 1, 0)][x] + r[x] + rows[y + 1][x];
        ++s.count;
    }
    return s;
}

// The end-point slope replaces the fitted slope when it is the flatter of the two.
void flattenSlope(TABLE_LINE& l) {
    int num = 0, den = 0;
    if (isHorizontalKind(l.Kind)) {
        num = l.Y2 - l.Y1, den = l.X2 - l.X1;
    } else if (isVerticalKind(l.Kind)) {
        num = l.X2 - l.X1, den = l.Y2 - l.Y1;
    }
    if (den == 0)
        return;
    const float endSlope = static_cast<float>(num) / static_cast<float>(den);
    if (std::fabs(endSlope) < std::fabs(l.Slope))
        l.Slope = endSlope;
}

float lineAt(const TABLE_LINE& l, float u) {
    return l.Slope * u + l.Intercept;
}

// Along (u) and across (v) coordinates of a record's ends.
struct Ends {
    int u1, v1, u2, v2;
};
Ends endsOf(const TABLE_LINE& l, bool horizontal) {
    return horizontal ? Ends{l.X1, l.Y1, l.X2, l.Y2} : Ends{l.Y1, l.X1, l.Y2, l.X2};
}

// Whether line `by`, evaluated at both ends of `at`, passes within the tolerance of them.
bool passesThroughEnds(const TABLE_LINE& by, const TABLE_LINE& at, bool horizontal) {
    const Ends e = endsOf(at, horizontal);
    return std::fabs(lineAt(by, static_cast<float>(e.u1)) - static_cast<float>(e.v1)) <=
               kCollinearTolerance &&
           std::fabs(lineAt(by, static_cast<float>(e.u2)) - static_cast<float>(e.v2)) <= kCollinearTolerance;
}

// j's end becomes i's end; slope and intercept through i's new ends, the gradient weighted by length.
void mergeInto(TABLE_LINE& i, TABLE_LINE& j, bool horizontal) {
    const float li = i.Points, lj = j.Points;
    if (li + lj > 0.0f)
        i.AvGrad = (li * i.AvGrad + lj * j.AvGrad) / (li + lj);
    i.X2 = j.X2;
    i.Y2 = j.Y2;
    const Ends e = endsOf(i, horizontal);
    if (e.u2 != e.u1) {
        i.Slope = static_cast<float>(e.v2 - e.v1) / static_cast<float>(e.u2 - e.u1);
        i.Intercept = static_cast<float>(e.v1) - i.Slope * static_cast<float>(e.u1);
    }
    i.Points = static_cast<UINT16>(std::clamp(e.u2 - e.u1 + 1, 0, 65535));
    j.Orient = kMarkDropped;
}

} // namespace

void CFrameDetection::FindReducedEdges(CImage& reduced, int fullW, int fullH) {
    const int w = reduced.GetWidth(), h = reduced.GetHeight();
    if (reduced.GetBitCount() == 8 && w > 0 && h > 0) {
        RowTable<BYTE> rows(reduced);
        // The trimmed scanners carry their transport rollers in the first and last rows.
        if (h > 13 && m_trimCrop && std::min(fullW, fullH) >= 800) {
            for (int y = 0; y < 9; ++y)
                std::memset(rows[y], 0, static_cast<size_t>(w));
            for (int y = h - 12; y < h; ++y)
                std::memset(rows[y], 0, static_cast<size_t>(w));
        }
        if (m_device == 6)
            for (int y = 0; y < h; ++y)
                std::memset(rows[y], 0, static_cast<size_t>(std::min(w, 7)));
    }
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    uint32_t table[kEdgeTableEntries] = {};
    g_Canny.Edges2Contours(reduced, gradient, edges, kFrameBuffer, table, kNmsThreshold, kEdgeCap,
                           kChainLengthMode, kStretchLevel, false, true, kGradientKind);
    SetTightFlags(w, h);
}

void CFrameDetection::SetTightFlags(int reducedW, int reducedH) {
    const float t = 0.9f * m_cardWr;
    m_tightLandscape = m_tightPortrait = 0;
    if (reducedW > reducedH)
        m_tightLandscape = t > static_cast<float>(reducedH);
    else
        m_tightPortrait = t > static_cast<float>(reducedW);
}

void CFrameDetection::MarkLineSides(CContours& store, const CImage& reduced) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int w = reduced.GetWidth(), h = reduced.GetHeight();
    // Sampling needs two pixels on either side of a line inside the image.
    const bool measurable =
        reduced.GetBitCount() == 8 && reduced.GetBits() && w > 2 * kSideOffset && h > 2 * kSideOffset;
    const RowTable<const BYTE> rows(reduced);
    const SPOT_INFO* spots = store.pSpots[kFrameBuffer];
    const int nSpots = spots ? store.nSpots[kFrameBuffer] : 0;

    for (int i = 0; i < lines.count; ++i) {
        TABLE_LINE& l = lines[i];
        l.Orient = kMarkCandidate;
        l.Flags = 0;
        const bool horizontalish = std::abs(l.X1 - l.X2) > std::abs(l.Y1 - l.Y2);
        const bool tight = horizontalish ? m_tightPortrait : m_tightLandscape;
        const int minLength = tight ? kMinSideLengthTight : kMinSideLength;
        const bool outerSpot = l.Spot < nSpots && (spots[l.Spot].Flags & SF_OUTER);
        if (!measurable || (outerSpot && l.Points < minLength)) {
            l.Orient = kMarkDropped;
        } else if (isHorizontalKind(l.Kind) || isVerticalKind(l.Kind)) {
            const bool horizontal = isHorizontalKind(l.Kind);
            const SideSample s = horizontal ? sampleHorizontal(rows, w, h, l) : sampleVertical(rows, w, h, l);
            // Ties go to the bottom and to the right.
            if (horizontal)
                l.Orient = s.toward >= s.other ? kMarkBottom : kMarkTop;
            else
                l.Orient = s.toward >= s.other ? kMarkRight : kMarkLeft;
            l.MeanGrey =
                s.count ? static_cast<float>(s.sum) / static_cast<float>(3 * s.count) : kUnmeasuredGrey;
        }
        // The double scanner shows its seam along the top rows and the left columns.
        if (m_device == 4) {
            if (l.Y1 < 5 && l.Y2 < 5)
                l.Orient = kMarkDropped;
            else if (l.X1 < 4 && l.X2 < 4)
                l.Orient = kMarkDropped;
        }
        if (l.Orient == kMarkDropped)
            l.Flags |= kLineDroppedFlag;
        else
            flattenSlope(l);
    }
}

bool CFrameDetection::AreCollinear(const TABLE_LINE& i, const TABLE_LINE& j, bool horizontal) {
    const int li = i.Points, lj = j.Points;
    if (li < (lj >> 2))
        return passesThroughEnds(j, i, horizontal);
    if (lj < (li >> 2))
        return passesThroughEnds(i, j, horizontal);
    const Ends a = endsOf(i, horizontal), b = endsOf(j, horizontal);
    const float tol =
        std::abs(b.u1 - a.u2) < 2 && std::abs(b.v1 - a.v2) < 2 ? kTouchingTolerance : kCollinearTolerance;
    const float mi = 0.5f * static_cast<float>(a.u1 + a.u2);
    const float mj = 0.5f * static_cast<float>(b.u1 + b.u2);
    return std::fabs(lineAt(j, mi) - lineAt(i, mi)) < tol && std::fabs(lineAt(i, mj) - lineAt(j, mj)) < tol;
}

void CFrameDetection::JoinCollinearLines(CContours& store) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    for (int i = 0; i < lines.count; ++i) {
        if (!isSideMark(lines[i].Orient))
            continue;
        const bool horizontal = !isVerticalMark(lines[i].Orient);
        for (;;) {
            const TABLE_LINE& a = lines[i];
            const bool nearTop = horizontal && a.Orient == kMarkTop && m_type != 0 && a.Y1 < kTopBorderRows &&
                                 a.Y2 < kTopBorderRows;
            int best = -1, bestGap = 0;
            for (int j = 0; j < lines.count; ++j) {
                const TABLE_LINE& b = lines[j];
                if (j == i || b.Orient != a.Orient)
                    continue;
                const int gap = horizontal ? b.X1 - a.X2 : b.Y1 - a.Y2;
                if (gap < 0 || !AreCollinear(a, b, horizontal))
                    continue;
                const float gmin = std::min(a.AvGrad, b.AvGrad), gmax = std::max(a.AvGrad, b.AvGrad);
                bool qualifies;
                if (nearTop)
                    qualifies = gmin > static_cast<float>(g_nFrameEdgeThreshold) && gmin > gmax / 2 &&
                                gap < a.Points && gap < b.Points;
                else if (horizontal)
                    qualifies = 2 * gmin > gmax;
                else
                    qualifies = 2 * gmin > gmax && gap <= a.Points && gap <= b.Points;
                if (qualifies && gap < m_reducedW && (best < 0 || gap < bestGap)) {
                    best = j;
                    bestGap = gap;
                }
            }
            if (best < 0)
                break;
            mergeInto(lines[i], lines[best], horizontal);
        }
    }
}
