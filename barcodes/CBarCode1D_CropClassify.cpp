// Classification of a crop candidate: consecutive bar lines are tested for the short foreign lines that
// fill the gaps between the start and stop patterns of a PDF417 symbol (clean gaps are the mark of a
// linear code); a two-dimensional candidate gets its two side lines fitted by RANSAC and its codeword
// width and first and last codeword boundaries measured along rows sampled between the side lines.
#include "CBarCode1D.h"

#include "CContours.h"
#include "Ransac.h"
#include "barcodes/BarLineGeometry.h"
#include "numeric/Rounding.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace quindle::barcodes;

namespace {

// A mean length under 25 px drops the candidate altogether; between 25 and 40 px it can still be a
// linear code but not a two-dimensional one.
constexpr float kMinMeanLength = 25;
constexpr float kMin2DLength = 40;
constexpr float kCleanGapRatio = 5; // mean length over gap of a clean gap that resets the count
constexpr int kMinLines = 40;
constexpr float kSymbolBreak = 50; // pixels between consecutive lines that end the symbol

// Across is the direction from bar to bar: y for horizontal lines, x for upright ones. Start and
// end are the line's two stored end points, so a tilted line gives different values for them.
float crossStart(const SLine& l, bool horizontal) {
    return horizontal ? l.y1 : l.x1;
}
float crossEnd(const SLine& l, bool horizontal) {
    return horizontal ? l.y2 : l.x2;
}
float alongLength(const SLine& l, bool horizontal) {
    return horizontal ? std::fabs(l.x2 - l.x1) : std::fabs(l.y2 - l.y1);
}

} // namespace

// Tests the space between lines i and i+1, so i may be at most size - 2. The result is 1 for a gap
// with few fillers or with a border line on the side being scanned, and 0 for a filled one. The
// gap is written before any return, so the caller can use it with either result.
int CBarCode1D::CropGapTest(const std::vector<SLine>& lines, int i, bool fromFirst, bool horizontal,
                            float& gap) {
    const SLine& a = lines[size_t(i)];
    const SLine& b = lines[size_t(i) + 1];
    const float si = crossStart(a, horizontal), sj = crossStart(b, horizontal);
    const float ei = crossEnd(a, horizontal), ej = crossEnd(b, horizontal);
    gap = ((sj - si) + (ej - ei)) / 2;
    // Lines that touch, cross or lie under two pixels apart give 0, the same answer as a filled
    // gap, and so add to the caller's count.
    if (si >= sj || ei >= ej || RoundFloatToInt(gap) < 2)
        return 0;
    const int x0 = RoundFloatToInt(std::min({a.x1, a.x2, b.x1, b.x2}));
    const int x1 = RoundFloatToInt(std::max({a.x1, a.x2, b.x1, b.x2}));
    const int y0 = RoundFloatToInt(std::min({a.y1, a.y2, b.y1, b.y2}));
    const int y1 = RoundFloatToInt(std::max({a.y1, a.y2, b.y1, b.y2}));
    const int cLo = horizontal ? y0 : x0, cHi = horizontal ? y1 : x1;
    const int aLo = horizontal ? x0 : y0, aHi = horizontal ? x1 : y1;
    const int W = cHi - cLo, L = aHi - aLo;
    if (W <= 0 || L <= 0)
        return 0;
    // The across histogram has W + 1 bins because a filler centred on the far edge lands in bin W;
    // the along one has L, hence the limit L - 1 below.
    std::vector<float> across(size_t(W) + 1, 0.0f);
    std::vector<int> along(size_t(L), 0);
    CContours& store = mainContours;
    const CVector<SLine>& all = store.barLines;
    CSortBoxIterator it(horizontal ? &store.barcodeGrid1 : &store.barcodeGrid2);
    it.SetBox(1, 0, y0, y1, x0, x1, 3);
    int fillers = 0;
    for (unsigned u = it.GetNext(); u != 0xFFFFFFFFu; u = it.GetNext()) {
        if (int(u) >= all.GetSize())
            continue;
        const SLine& l = all[int(u)];
        // Only lines of state 1 count as fillers. Group heads carry state 3, and those already
        // gathered as neighbours carry state 4.
        if (l.state != 1 || bool(l.horizontal) != horizontal)
            continue;
        const float lc0 = std::min(crossStart(l, horizontal), crossEnd(l, horizontal));
        const float lc1 = std::max(crossStart(l, horizontal), crossEnd(l, horizontal));
        const float la0 = horizontal ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        const float la1 = horizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        if (lc1 < float(cLo) || lc0 > float(cHi) || la1 < float(aLo) || la0 > float(aHi))
            continue;
        ++fillers;
        // A filler's whole length goes into the single column of its middle, so a column's sum
        // shows how much of the gap's length is covered there.
        const int c = std::clamp(RoundFloatToInt((lc0 + lc1) / 2) - cLo, 0, W);
        across[size_t(c)] += la1 - la0;
        const int p0 = std::max(0, RoundFloatToInt(la0) - aLo),
                  p1 = std::min(L - 1, RoundFloatToInt(la1) - aLo);
        for (int p = p0; p <= p1; ++p)
            ++along[size_t(p)];
    }
    float sumA = 0;
    for (float v : across)
        sumA += v;
    const float meanA = sumA / float(W);
    float sumB = 0;
    for (int v : along)
        sumB += float(v);
    // Mean number of fillers lying over one position along the gap.
    const float meanB = sumB / float(L);
    bool border = false;
    // Going in from the first line, columns below a fifth of the mean are skipped and the column
    // after the stopping point is tested. With W = 40 and L = 100 it must hold more than 35 px of
    // filler, lie beyond column 5, and the stop must come before column 20.
    if (fromFirst) {
        int p = 0;
        while (p <= W && across[size_t(p)] < 0.2f * meanA)
            ++p;
        if (p < W / 2 && W >= 21 && p + 1 <= W)
            border = 2 * across[size_t(p) + 1] > 0.7f * float(L) && p + 1 > W / 8 && meanB >= 2;
    } else {
        // The same test from the other end. The stop must lie above W / 2, which also keeps the
        // index q - 1 valid.
        int q = W - 1;
        while (q >= 0 && across[size_t(q)] < 0.2f * meanA)
            --q;
        if (q > W / 2 && W >= 21)
            border = 2 * across[size_t(q) - 1] > 0.7f * float(L) && q - 1 < W - W / 8 && meanB >= 2;
    }
    // For L = 100, four fillers still make a clean gap and six do not.
    return (float(fillers) < 0.05f * float(L) || border) ? 1 : 0;
}

// Returns 0 for no code, 1 for linear and 2 for PDF417. The lines must come sorted across the
// bars, as the caller does, since gaps are taken between neighbours in the vector.
int CBarCode1D::ClassifyCropCandidate(const std::vector<SLine>& lines, bool horizontal, int candidate2D,
                                      const CImage& crop) {
    const int n = static_cast<int>(lines.size());
    if (n == 0)
        return 0;
    float m = 0;
    for (const SLine& l : lines)
        m += alongLength(l, horizontal);
    m /= float(n);
    if (m < kMinMeanLength)
        return 0;
    const auto s = [&](int k) { return crossStart(lines[size_t(k)], horizontal); };
    const auto e = [&](int k) { return crossEnd(lines[size_t(k)], horizontal); };

    bool mark2D = false;
    int firstLine = 0;
    if (n >= 3) {
        int c = 0;
        bool f = false;
        int k = 1;
        // Looks for two filled gaps from the first line on. A clean gap resets the count only when
        // narrow: at a mean length of 100, one of 20 px does, while one of 30 px leaves the count
        // standing.
        for (; c < 2 && k < n - 1; ++k) {
            float g = 0;
            const int r = CropGapTest(lines, k - 1, true, horizontal, g);
            if (r == 0) {
                f = true;
                ++c;
            } else if (g > 0 && m / g >= kCleanGapRatio) {
                f = false;
                c = 0;
            }
        }
        const int K = k;
        if (c >= 2) {
            // K is one past the last k tested, so K = 3 means that the first two gaps were both
            // filled, with no start pattern before them.
            if (K < 4)
                return 0;
            mark2D = m > kMin2DLength && f;
            if (mark2D && K >= 56)
                for (int j = 0; j < K - 4 && j + 1 < n; ++j)
                    if (s(j + 1) - s(j) > kSymbolBreak && e(j + 1) - e(j) > kSymbolBreak) {
                        // Lines before the break belong to something else, so the symbol starts
                        // after it. Both ends must jump, as a single end may do so through a
                        // shortened line.
                        firstLine = j + 1;
                        break;
                    }
        }
    }
    // Lower limit of the backward scan, at least 1 because line J - 1 is read. For n = 60, a
    // firstLine of 20 gives 20, while 50 gives 47, so the last lines are still searched.
    const int J0 = std::min(std::max(n - 13, 1), std::max(firstLine, 1));
    int J = n - 1, c2 = 0;
    bool f2 = false;
    while (c2 < 2 && J >= J0) {
        float g = 0;
        const int r = CropGapTest(lines, J - 1, false, horizontal, g);
        if (r == 0) {
            f2 = true;
            ++c2;
        } else if (g > 0 && m / g >= kCleanGapRatio) {
            f2 = false;
            c2 = 0;
        }
        --J;
    }
    // Two filled gaps among the last three leave no room for a stop pattern. With n = 50 the scan
    // then ends at J = 47 or 46, and 45 is the first value accepted.
    if (c2 >= 2 && J > n - 5)
        return 0;
    // J stays at or above J0 only if the scan stopped on its second filled gap, so both ends of
    // the candidate must show fillers.
    const bool is2D = J >= J0 && m > kMin2DLength && f2 && mark2D;
    // Forty lines make a linear code; a two-dimensional one has full-height lines only at its guard
    // patterns and column boundaries (about 20 for two data columns), and is not held to them.
    if (!is2D)
        return n < kMinLines ? 0 : 1;

    int lastLine = n - 1;
    if (n - J > 55)
        for (int k = J + 4; k < n; ++k)
            if (s(k) - s(k - 1) > kSymbolBreak && e(k) - e(k - 1) > kSymbolBreak) {
                lastLine = k - 1;
                break;
            }
    CContours& store = mainContours;
    const int c2d = std::clamp(candidate2D, 0, 9);
    // Side lines through the lines' start points and through their end points (along over across).
    float sides[2][2] = {{0, 0}, {0, 0}};
    for (int side = 0; side < 2; ++side) {
        std::vector<float> pts;
        for (const SLine& l : lines) {
            pts.push_back(side == 0 ? crossStart(l, horizontal) : crossEnd(l, horizontal));
            pts.push_back(side == 0 ? (horizontal ? l.x1 : l.y1) : (horizontal ? l.x2 : l.y2));
        }
        // The points are (across, along) pairs, and the count passed is of points, not floats. If
        // the fit fails or throws, that side keeps slope and intercept 0 and the candidate is
        // still reported as two-dimensional.
        Ransac<float, RansacLine> fitter(2, 1);
        try {
            if (fitter.test(pts.data(), static_cast<uint32_t>(lines.size()), 0.99, 0.85, 0.0, 7.0, 1)) {
                sides[side][0] = static_cast<float>(fitter.parameters(0, 0));
                sides[side][1] = static_cast<float>(fitter.parameters(1, 0));
            }
        } catch (const NotEnoughEquationsT&) {
        }
    }
    // The slot matches the candidate2D number kept in the caller's rectangle. MeasureSymbol is
    // given only this slot, not the fitted lines, so they are stored before the call.
    store.barSide1Slope[c2d] = sides[0][0];
    store.barSide1Intercept[c2d] = sides[0][1];
    store.barSide2Slope[c2d] = sides[1][0];
    store.barSide2Intercept[c2d] = sides[1][1];
    MeasureSymbol(lines, firstLine, lastLine, horizontal, c2d, crop);
    // The outermost of each pair of ends is taken, so the data area spans the wider reading on
    // both sides.
    store.barAreaDataLeft[c2d] = std::min(store.barSymbolEnds[0][c2d], store.barSymbolEnds[1][c2d]);
    store.barAreaDataRight[c2d] = std::max(store.barSymbolEnds[2][c2d], store.barSymbolEnds[3][c2d]);
    return 2;
}
