// Bar lines of the contour store: every contour of a buffer is walked along its chain code and cut into
// straight horizontal and vertical pieces (runs of straight steps, bridged over single diagonal steps
// that do not drift), the pieces are fitted by least squares, collinear pieces of one orientation are
// joined through the two line grids, and the dominant slope of the long lines is measured.
#include "CContours.h"

#include "CMat.h"
#include "barcodes/BarLineGeometry.h"
#include "contours/ChainCodeSteps.h"
#include "numeric/Rounding.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quindle::barcodes;
using quindle::contours::kSteps;

namespace {

constexpr int kGridShift = 3; // cells of 8 pixels
constexpr int kGridCellIds = 33;
constexpr int kSampleStep = 5; // pixels between the samples of a run
constexpr int kMaxSamples = 99;
constexpr float kSameLine = 0.5f;   // pixels: a line recorded twice
constexpr float kMinExtent = 3.0f;  // a piece must run further than this
constexpr float kFitStray = 5.0f;   // pixels a fit may stray from a line's ends
constexpr float kJoinAcross = 1.0f; // pixels across between the facing ends of joined pieces
constexpr float kJoinSlope = 0.2f;  // slope difference of joined pieces
constexpr int kMaxJoinCandidates = 10;
constexpr float kLongLine = 40.0f; // lines that vote for the dominant slope
constexpr int kSlopeBins = 201;
constexpr float kSlopeBin = 0.005f;
constexpr float kMaxFlatSlope = 0.01f; // beyond this the bars are tilted and are not grouped

struct Pt {
    float x, y;
};

bool isStraight(BYTE c) {
    return c >= kCodeLeft && c <= kCodeDown;
}

void addSample(std::vector<Pt>& samples, Pt p) {
    if (static_cast<int>(samples.size()) < kMaxSamples)
        samples.push_back(p);
}

} // namespace

bool CContours::LineComputeAndFix(SLine& line, float* x, float* y, int n, int width, int height) {
    line.slope = line.intercept = 0;
    if (n < 3)
        return true;
    float a = 0, b = 0;
    if (std::fabs(line.x2 - line.x1) > std::fabs(line.y2 - line.y1)) {
        FindBestLine_LinarRegration(x, y, n, a, b);
        const float f1 = a * line.x1 + b, f2 = a * line.x2 + b;
        if (std::fabs(f1 - line.y1) > kFitStray && std::fabs(f2 - line.y2) > kFitStray)
            return false;
        if (f1 < 0 || f1 > float(height - 1) || f2 < 0 || f2 > float(height - 1))
            return false;
        if (n >= 5)
            line.y1 = f1, line.y2 = f2;
    } else {
        FindBestLine_LinarRegration(y, x, n, a, b);
        const float f1 = a * line.y1 + b, f2 = a * line.y2 + b;
        if (std::fabs(f1 - line.x1) > kFitStray || std::fabs(f2 - line.x2) > kFitStray)
            return false;
        if (f1 < 0 || f1 > float(width - 1) || f2 < 0 || f2 > float(width - 1))
            return false;
        if (n >= 5)
            line.x1 = f1, line.x2 = f2;
    }
    line.slope = a;
    line.intercept = b;
    return true;
}

void CContours::CollectHorizontalVerticalLines(int buf, int width, int height, int gap) {
    barLines.RemoveAll();
    bBarSlopeFlag = 0;
    if (!validBuf(buf) || !pSpots[buf])
        return;
    const int nSp = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    std::vector<float> fx, fy;
    const auto fit = [&](SLine& l, const std::vector<Pt>& samples) {
        fx.resize(samples.size());
        fy.resize(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            fx[i] = samples[i].x, fy[i] = samples[i].y;
        return LineComputeAndFix(l, fx.data(), fy.data(), static_cast<int>(samples.size()), width, height);
    };

    // The sample lists keep their room from contour to contour and run to run.
    std::vector<Pt> samples, pSamples, joined;
    for (int sp = 0; sp < nSp; ++sp) {
        Minimaize_Contours_Length(buf, sp);
        const SPOT_INFO& s = pSpots[buf][sp];
        if (!s.pPath || s.PathLen == 0)
            continue;
        const BYTE* codes = s.pPath;
        const int n = static_cast<int>(s.PathLen);
        int x = s.StartX, y = s.StartY;
        Pt S{float(x), float(y)}, E = S;
        samples.assign(1, S);
        bool runH = false;
        int drift = 0;
        bool haveP = false;
        SLine P{};
        pSamples.clear();
        const auto newLine = [&](Pt a, Pt b, bool horizontal) {
            SLine l{};
            l.x1 = a.x, l.y1 = a.y, l.x2 = b.x, l.y2 = b.y;
            l.next = -1;
            l.state = 0;
            l.horizontal = horizontal;
            l.spot = sp;
            return l;
        };
        for (int i = 0; i < n; ++i) {
            const BYTE c = codes[i];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
            if (c == kCodeLeft || c == kCodeRight)
                runH = true;
            else if (c == kCodeUp || c == kCodeDown)
                runH = false;
            else if (c == kCodeUpLeft)
                --drift;
            else if (c == kCodeUpRight)
                drift += runH ? -1 : 1;
            else if (c == kCodeDownLeft)
                drift += runH ? 1 : -1;
            else if (c == kCodeDownRight)
                ++drift;
            const BYTE prev = i > 0 ? codes[i - 1] : c;
            const bool straight = isStraight(c);
            const bool turn = straight && c != prev && isStraight(prev);
            const float dx = std::fabs(E.x - S.x), dy = std::fabs(E.y - S.y);
            if (dx > 2 * dy && dx > 3)
                runH = true;
            if (dy > 2 * dx && dy > 3)
                runH = false;
            const bool last = i == n - 1;
            if (straight && !turn) {
                E = Pt{float(x), float(y)};
                const Pt& ls = samples.back();
                if (std::fabs(E.x - ls.x) >= kSampleStep || std::fabs(E.y - ls.y) >= kSampleStep)
                    addSample(samples, E);
                drift = 0;
                if (!last)
                    continue;
            }
            // The run ends here.
            bool joinedFitted = false, replaceLast = false;
            SLine line = newLine(S, E, runH);
            if (haveP && bool(P.horizontal) == runH && std::abs(drift) <= 1 && !turn) {
                joined.assign(samples.begin(), samples.end());
                for (const Pt& p : pSamples)
                    addSample(joined, p);
                line.x1 = P.x1, line.y1 = P.y1;
                bool givenUp = false;
                if (joined.size() >= pSamples.size() + 2) {
                    if (fit(line, joined))
                        joinedFitted = true;
                    else
                        givenUp = true;
                }
                if (givenUp) {
                    S = Pt{float(x), float(y)};
                    samples.assign(1, S);
                    continue;
                }
                const int nl = barLines.GetSize();
                replaceLast = nl > 0 && sameEnds(barLines[nl - 1], P, kSameLine);
                samples.swap(joined);
            }
            bool fitted = joinedFitted;
            if (!joinedFitted)
                fitted = fit(line, samples);
            if (replaceLast)
                barLines[barLines.GetSize() - 1] = line;
            P = line;
            haveP = true;
            if (fitted)
                pSamples = samples;
            else
                pSamples.clear();
            const float extent = runH ? std::fabs(line.x2 - line.x1) : std::fabs(line.y2 - line.y1);
            const int nl = barLines.GetSize();
            if (extent > kMinExtent && !(nl > 0 && sameEnds(barLines[nl - 1], line, kSameLine)))
                barLines.Add(line);
            S = E = Pt{float(x), float(y)};
            samples.assign(1, S);
        }
    }

    const auto enter = [&](CSort& grid, int id, float fxp, float fyp) {
        try {
            grid.Add_gSpot(static_cast<unsigned>(id), RoundFloatToInt(fxp), RoundFloatToInt(fyp));
        } catch (const CSortBoxOverflowError&) {
            // A full cell keeps the line out of this grid.
        }
    };
    for (int i = 0; i < barLines.GetSize(); ++i) {
        SLine& l = barLines[i];
        const int ax = RoundFloatToInt(l.x1), ay = RoundFloatToInt(l.y1);
        const int bx = RoundFloatToInt(l.x2), by = RoundFloatToInt(l.y2);
        if (std::min({ax, ay, bx, by}) < 0 || ax >= width || bx >= width || ay >= height || by >= height)
            continue;
        orderEnds(l);
        if (l.horizontal)
            enter(barcodeGrid1, i, l.x1, l.y1);
        else
            enter(barcodeGrid2, i, l.x2, l.y2);
    }

    int longH = 0, longV = 0;
    ConnectHVLines(barcodeGrid1, 0, 2, true, gap, longH, 0, 10000, 0, -1);
    const float slopeH = barDominantSlope;
    ConnectHVLines(barcodeGrid2, 2, 0, false, gap, longV, 0, 10000, 0, -1);
    if (longH > longV)
        barDominantSlope = slopeH;
    if (std::fabs(barDominantSlope) > kMaxFlatSlope) {
        bBarSlopeFlag = 1;
        return;
    }
    barcodeGrid1.InitSpotsSort(width, height, kGridShift, kGridCellIds);
    barcodeGrid2.InitSpotsSort(width, height, kGridShift, kGridCellIds);
    for (int i = 0; i < barLines.GetSize(); ++i) {
        const SLine& l = barLines[i];
        if (l.state != 1)
            continue;
        if (l.horizontal)
            enter(barcodeGrid1, i, l.x1, l.y1);
        else
            enter(barcodeGrid2, i, l.x2, l.y2);
    }
}

void CContours::ConnectHVLines(CSort& grid, int mode, int order, bool horizontal, int gap, int& count,
                               int top, int bottom, int left, int right) {
    CVector<float> slopes, weights;
    const int nLines = barLines.GetSize();
    // The line that last absorbed each line (its index + 1). An absorbed line may be taken again by a
    // later line, never by the one that took it: a line of no length absorbed at the end it already
    // reaches would otherwise be its candidate again for ever.
    std::vector<int> absorbedBy(static_cast<size_t>(std::max(nLines, 0)), 0);
    // The longest line of the orientation along its direction, per band of grid cells across it (the
    // band of its grid entry): a candidate's grid entry (the first point of a horizontal line, the second
    // of a vertical one) lies within that of the end it joins at, so the strip is scanned only over the
    // stretch that can hold one, in the strip's own order. A candidate only ever has the extent it was
    // entered with (a line grows only while it is the one joining, and is then never a candidate), so the
    // longest line of the bands that the strip crosses bounds the stretch: a texture's one long line no
    // longer widens the strip of every short line of the section.
    const int bands = grid.bSpotsReady ? (horizontal ? grid.nRows : grid.nCols) : 0;
    std::vector<float> bandLongest(static_cast<size_t>(std::max(bands, 1)), 0.0f);
    const auto bandOf = [&](float across) {
        return std::clamp(RoundFloatToInt(across) >> grid.shift, 0, std::max(bands, 1) - 1);
    };
    for (int i = 0; i < nLines; ++i) {
        const SLine& l = barLines[i];
        if (bool(l.horizontal) != horizontal)
            continue;
        const float len = std::fabs(alongOf(l.x2, l.y2, horizontal) - alongOf(l.x1, l.y1, horizontal));
        float& band = bandLongest[static_cast<size_t>(bandOf(horizontal ? l.y1 : l.x2))];
        band = std::max(band, len);
    }
    grid.SetScanBox(mode, order, top, bottom, left, right);
    for (int id = grid.GetNextBoxSpot(); id >= 0; id = grid.GetNextBoxSpot()) {
        if (id >= nLines)
            continue;
        SLine& L = barLines[id];
        if (L.state != 0 || bool(L.horizontal) != horizontal)
            continue;
        L.state = 1;
        const float c1 = acrossOf(L.x1, L.y1, horizontal), c2 = acrossOf(L.x2, L.y2, horizontal);
        const float crossExt = std::fabs(c2 - c1);
        const float widen = 2 * crossExt + 5;
        const int lo = static_cast<int>(std::floor(std::min(c1, c2) - widen));
        const int hi = static_cast<int>(std::ceil(std::max(c1, c2) + widen));
        // The cells that the strip walks across (one more on either side than lo and hi give).
        float longest = 0;
        for (int b = bandOf(static_cast<float>(lo)) - 1; b <= bandOf(static_cast<float>(hi)) + 1; ++b)
            if (b >= 0 && b < static_cast<int>(bandLongest.size()))
                longest = std::max(longest, bandLongest[static_cast<size_t>(b)]);
        for (;;) {
            struct Cand {
                int id;
                bool beyond;
                float worst;
            };
            Cand cands[kMaxJoinCandidates];
            int nc = 0;
            const float la = alongOf(L.x1, L.y1, horizontal), lb = alongOf(L.x2, L.y2, horizontal);
            const float reachBefore = float(gap) + (horizontal ? longest : 0) + 2;
            const float reachBeyond = float(gap) + (horizontal ? 0 : longest) + 2;
            const int from = std::max(0, static_cast<int>(std::floor(std::min(la, lb) - reachBefore)));
            const int to = static_cast<int>(std::ceil(std::max(la, lb) + reachBeyond));
            CSortBoxIterator it(&grid);
            if (horizontal)
                it.SetBox(1, 0, lo, hi, from, to, grid.shift);
            else
                it.SetBox(2, 0, from, to, lo, hi, grid.shift);
            const float lca = acrossOf(L.x1, L.y1, horizontal), lcb = acrossOf(L.x2, L.y2, horizontal);
            for (unsigned u = it.GetNext(); u != 0xFFFFFFFFu && nc < kMaxJoinCandidates; u = it.GetNext()) {
                const int cid = static_cast<int>(u);
                if (cid == id || cid >= nLines || absorbedBy[cid] == id + 1)
                    continue;
                const SLine& C = barLines[cid];
                if (C.state == 1 || bool(C.horizontal) != horizontal)
                    continue;
                const float ca = alongOf(C.x1, C.y1, horizontal), cb = alongOf(C.x2, C.y2, horizontal);
                const bool overlap = (ca > la && ca < lb) || (cb > la && cb < lb) || (la > ca && la < cb) ||
                                     (lb > ca && lb < cb);
                if (overlap || std::fabs(C.slope - L.slope) >= kJoinSlope)
                    continue;
                const float cca = acrossOf(C.x1, C.y1, horizontal), ccb = acrossOf(C.x2, C.y2, horizontal);
                if (ca >= lb && ca - lb <= float(gap) && std::fabs(cca - lcb) <= kJoinAcross)
                    cands[nc++] = {cid, true, std::max(ca - lb, std::fabs(cca - lcb))};
                else if (cb <= la && la - cb <= float(gap) && std::fabs(ccb - lca) <= kJoinAcross)
                    cands[nc++] = {cid, false, std::max(la - cb, std::fabs(ccb - lca))};
            }
            if (nc == 0)
                break;
            int pick = -1;
            for (int k = 0; k < nc && pick < 0; ++k)
                if (barLines[cands[k].id].spot == L.spot)
                    pick = k;
            if (pick < 0) {
                pick = 0;
                for (int k = 1; k < nc; ++k)
                    if (cands[k].worst < cands[pick].worst)
                        pick = k;
            }
            SLine& C = barLines[cands[pick].id];
            C.state = 2;
            absorbedBy[cands[pick].id] = id + 1;
            const float lenL = lineLength(L), lenC = lineLength(C);
            if (cands[pick].beyond)
                L.x2 = C.x2, L.y2 = C.y2;
            else
                L.x1 = C.x1, L.y1 = C.y1;
            if (L.intercept == 0) {
                L.slope = C.slope;
                L.intercept = C.intercept;
            } else if (C.intercept != 0 && lenL + lenC > 0) {
                L.slope = (L.slope * lenL + C.slope * lenC) / (lenL + lenC);
                L.intercept = (L.intercept * lenL + C.intercept * lenC) / (lenL + lenC);
            }
        }
        const float len = lineLength(L);
        if (len > kLongLine) {
            slopes.Add(horizontal ? -L.slope : L.slope);
            weights.Add(len);
        }
    }
    count = slopes.GetSize();
    barDominantSlope = 0;
    if (count > 0) {
        CMat mat;
        mat.WeightedHistMode(slopes, weights, &barDominantSlope, kSlopeBins, kSlopeBin);
    }
}

void CContours::Mark_1DBarcode_Spots(int width, int height) {
    CStopWatch watch;
    barcodeGrid1.InitSpotsSort(width, height, kGridShift, kGridCellIds);
    barcodeGrid2.InitSpotsSort(width, height, kGridShift, kGridCellIds);
    CollectHorizontalVerticalLines(0, width, height, 5);
    if (bComputeLinesOnly || bBarSlopeFlag)
        return;
    Trace("Lines collecting time: %f\n", watch.ElapsedMicro() / 1000.0);
    SpotsToLines(barcodeGrid2, barLines, width, height, height);
    SpotsToLines(barcodeGrid1, barLines, width, height, width);
    Trace("Mark_1DBarcode time: %f\n", watch.ElapsedMicro() / 1000.0);
}
