// Chain parameters: the geometry of a character chain measured over its spots (box, line top and bottom,
// mean top and bottom, pitch, edge strength, top and bottom lines, sloped field box) and the per-buffer
// slope statistics from which the pipelines take the text skew.
//
// The slope of a chain of five or more spots is the mode of the slopes of all spot pairs, tops and
// bottoms together (a Theil-Sen style estimate that ignores accents and descenders); shorter chains use
// a least-squares line or the average slope of the buffer.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"
#include "numeric/Rounding.h"

#include "CMat.h"
#include "CVector.h"

#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using quindle::contours::spotLimit;
using quindle::contours::walkChainCuttingLoops;

namespace {

// Sizes the fixed arrays of a measurement and caps the chain walks, so the pair count of the slope
// estimate stays bounded: 256 spots give 256 * 255 = 65,280 values in each pair list.
constexpr int kMaxChainSpots = 256;
// Chains this much sloped or more do not count in the buffer's average slope.
constexpr float kMaxCountedSlope = 0.3f;
// Slopes within this band around zero are neither negative nor positive.
constexpr float kFlatSlope = 0.002f;
// A chain whose slope strays this far from the mean of the three colour planes leaves the average.
constexpr float kAbnormalSlope = 0.04f;
// Gradient counted as contrast above this edge strength.
constexpr float kContrastFloor = 40.0f;
// A short chain's least-squares lines are rejected above this mean squared residual.
constexpr float kMaxShortFitError = 20.0f;
constexpr float kRadToDeg = 57.29578f;

// Work vectors of one measurement, kept from chain to chain so that the steady state allocates nothing
// but the occasional growth; the pair lists of the slope estimate are the largest (up to 65,280 values).
struct ChainWork {
    // Resized to the spot count of the chain being measured; the three run in step, entry i of
    // each belonging to the same measured spot.
    CVector<float> x, tops, bottoms;
    CVector<float> pairDx, pairDy;
    // Histograms with a size taken from the chain's height: the first two serve the line top
    // search of Calc_Chain_Parameters_New, the other two the row histogram of
    // Calc_Chain_Parameters_4_OCR.
    std::vector<int> binCount;
    std::vector<float> binMax;
    std::vector<int> histCount, histSum;
};

// One set of buffers is shared by all the measuring methods, so its contents hold only until the
// next measurement, and measurements must run one at a time.
ChainWork& chainWork() {
    static ChainWork work;
    return work;
}

void setVector(CVector<float>& v, const float* values, int n) {
    v.SetSize(n);
    std::copy(values, values + n, v.GetData());
}

// A spot seen along the axes of its chain: a vertical chain (text running top to bottom) is measured
// with x and y exchanged.
struct Axes {
    // With this set, a spot with Left 10, Top 40, Right 20, Bottom 90 runs from lo 40 to hi 90
    // along its chain and has top 10 and bottom 20 across it, so the same fitting code serves both
    // directions.
    bool vertical;
    int lo(const SPOT_INFO& s) const { return vertical ? s.Top : s.Left; }
    int hi(const SPOT_INFO& s) const { return vertical ? s.Bottom : s.Right; }
    int top(const SPOT_INFO& s) const { return vertical ? s.Left : s.Top; }
    int bottom(const SPOT_INFO& s) const { return vertical ? s.Right : s.Bottom; }
    float centre(const SPOT_INFO& s) const { return vertical ? s.CenterY : s.CenterX; }
};

// The measures of the spots of one chain, taken spot by spot in chain order.
struct ChainMeasure {
    // Number of spots taken so far, and the index of the next free entry in the arrays; a divisor
    // for the means, so callers must rule out zero first.
    int n = 0;
    float x[kMaxChainSpots], tops[kMaxChainSpots], bottoms[kMaxChainSpots], widths[kMaxChainSpots];
    int left = 0, right = 0, top = 0, bottom = 0;
    int lineTop = 0, lineBottom = 0;
    int64_t sumTop = 0, sumBot = 0;
    float gradSum = 0;
    // Competing votes for dark-on-light against inverse text; the larger sum decides CF_INVERS,
    // and a tie leaves the flag clear.
    int64_t invWeight = 0, normWeight = 0;
    float areaFactor = 1.0f;
    int prevLo = 0, prevHi = 0, prevBottom = 0;

    // Adds spot s; wholeLineBottom keeps the line bottom robust against descenders (Calc_Chain_Parameters),
    // otherwise it is the smallest bottom.
    void add(const SPOT_INFO& s, const Axes& ax, bool wholeLineBottom) {
        const int lo = ax.lo(s), hi = ax.hi(s), t = ax.top(s), b = ax.bottom(s);
        // A spot beyond the capacity is ignored as a whole, before any sum or box is touched, so
        // that sums, box and n always describe the same spots.
        if (n >= kMaxChainSpots)
            return;
        x[n] = ax.centre(s);
        tops[n] = static_cast<float>(t);
        bottoms[n] = static_cast<float>(b);
        widths[n] = static_cast<float>(hi - lo + 1);
        gradSum += s.GradAv;
        if (n == 0) {
            left = lo, right = hi, top = t, bottom = b;
            lineTop = t, lineBottom = b;
        } else {
            left = std::min(left, lo), right = std::max(right, hi);
            top = std::min(top, t), bottom = std::max(bottom, b);
            if (wholeLineBottom) {
                // The line top moves down to a lower top only while that top is no farther from
                // the chain's top than from the line bottom. With top 10 and line bottom 40, a top
                // at 20 is taken (10 <= 20), one at 30 is not (20 > 10), which keeps low marks
                // from dragging the line down.
                if (t > lineTop && t - top <= lineBottom - t)
                    lineTop = t;
                // A higher bottom counts only when the spot before it ends within two rows of it.
                // With line bottom 50, a lone bottom at 40 after one at 50 changes nothing, but a
                // following one at 41 gives (41 + 40) >> 1 = 40.
                if (b < lineBottom && std::abs(b - prevBottom) < 3)
                    lineBottom = (b + prevBottom) >> 1;
            } else {
                // The line top is left at the first spot's top on this path;
                // Calc_Chain_Parameters_New finds its own from the fitted lines.
                lineBottom = std::min(lineBottom, b);
            }
            // A piece stacked on the previous one (an accent over its letter, the two parts of a broken
            // glyph) counts as one top and one bottom in the line fits.
            const int overlap = std::min(hi, prevHi) - std::max(lo, prevLo);
            // Stacked means sharing more than half of the narrower width. A previous spot at
            // 10..29 and this one at 15..24 overlap by 9, more than 10 >> 1 = 5, so tops 5 and 20
            // both become 5, and bottoms 12 and 40 both become 40.
            const int narrower = std::min(hi - lo + 1, prevHi - prevLo + 1);
            if (std::max(lo, prevLo) < std::min(hi, prevHi) && overlap > (narrower >> 1)) {
                const float t2 = std::min(tops[n - 1], tops[n]);
                const float b2 = std::max(bottoms[n - 1], bottoms[n]);
                tops[n - 1] = tops[n] = t2;
                bottoms[n - 1] = bottoms[n] = b2;
            }
        }
        // The sums take the spot's own top and bottom, not the merged ones, so the mean rows and
        // the line fits can differ for stacked pieces.
        sumTop += t;
        sumBot += b;
        // The next spot is compared with this one's own extent, not with the union of a merged
        // pair.
        prevLo = lo, prevHi = hi, prevBottom = b;
        ++n;
        // The gradient loses its fraction before weighting. An inverse spot counts about twice as
        // much as a normal one of equal length: PathLen 160 at gradient 50 adds 20 * 50 = 1000 on
        // the inverse side but 10 * 50 = 500 on the normal side.
        const int64_t grad = static_cast<int64_t>(s.GradAv);
        if (s.Flags & SF_INVERS)
            invWeight += int64_t(s.PathLen >> 3) * grad;
        else
            normWeight += int64_t(s.PathLen >> 4) * grad;
    }
};

// Inner spots of under 100 pixels scale a chain's slope weight by the integer quotient Area / 100: such a
// spot (the area of an edge-detector spot is its box, 1 or more) takes the chain out of the mean slope.
void applyInnerAreaFactor(ChainMeasure& m, const SPOT_INFO& s) {
    if ((s.Flags & SF_INNER) && s.Area < 100)
        m.areaFactor *= static_cast<float>(s.Area / 100);
}

// The fitted lines of a chain and where they stand at its centre.
struct ChainLines {
    // Lines have the form y = slope * x + intercept in the chain's axes; top and bottom may differ
    // in slope only for chains of three or four spots.
    float topSlope = 0, botSlope = 0;
    float topIntercept = 0, botIntercept = 0; // through the extreme tops and bottoms
    float topMode = 0, botMode = 0;           // through the typical tops and bottoms
};

using quindle::addHalfTruncate;

// The mode of the pair slopes of tops and bottoms, with HeightWidthRatio from the tall spots.
float pairwiseSlope(const ChainMeasure& m, CHAIN_INFO& rec) {
    // AvHeight must already be in the record, and HeightWidthRatio must hold its default, because
    // it is replaced only when at least three spots are tall enough.
    const int n = m.n;
    const float h90 = 0.9f * rec.AvHeight;
    int tall = 0;
    float tallWidths = 0;
    for (int i = 0; i < n; ++i) {
        // Short pieces such as dots would distort the mean width, so just the spots taller than 90
        // percent of the mean height count. At AvHeight 20 a spot must measure more than 18; three
        // such spots with widths 10, 12 and 14 give a ratio of 20 / 12 = 1.67.
        if (m.bottoms[i] - m.tops[i] > h90) {
            ++tall;
            tallWidths += m.widths[i];
        }
    }
    if (tall > 2 && tallWidths > 0)
        rec.HeightWidthRatio = rec.AvHeight / (tallWidths / static_cast<float>(tall));

    ChainWork& w = chainWork();
    // There are n * (n - 1) / 2 spot pairs and each gives one value for the tops and one for the
    // bottoms: 5 spots make 10 pairs and 20 values. The loops below fill exactly this many
    // entries.
    const int pairs = n * (n - 1);
    w.pairDx.SetSize(pairs);
    w.pairDy.SetSize(pairs);
    float* __restrict dx = w.pairDx.GetData();
    float* __restrict dy = w.pairDy.GetData();
    int k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // The horizontal distance can be zero or negative, since chain order does not force
            // ascending centres; a negative one does no harm to the ratio, because the height
            // difference changes sign with it.
            const float d = m.x[j] - m.x[i];
            dx[k] = d;
            dy[k++] = m.tops[j] - m.tops[i];
            dx[k] = d;
            dy[k++] = m.bottoms[j] - m.bottoms[i];
        }
    }
    CMat mat;
    float slope = 0;
    mat.DominantRatio(w.pairDx, w.pairDy, &slope);
    return slope;
}

// The fields every measurement writes from its lines: slopes, modes, the sloped field box and the lines
// at the chain's centre.
void storeLines(CHAIN_INFO& rec, const ChainLines& l) {
    // Left and Right of the record must be final before this runs, because the field box and the
    // centre values are evaluated at them.
    rec.TopSlope = l.topSlope;
    rec.BotSlope = l.botSlope;
    rec.TopIntercept = l.topIntercept;
    rec.BotIntercept = l.botIntercept;
    // The order is top and bottom at the left edge, then top and bottom at the right edge. A top
    // line of slope 0.1 and intercept 20 on a chain from 100 to 200 stores 30 in LTRB[0] and 40 in
    // LTRB[2].
    rec.LTRB[0] = static_cast<INT16>(addHalfTruncate(l.topSlope * rec.Left + l.topIntercept));
    rec.LTRB[1] = static_cast<INT16>(addHalfTruncate(l.botSlope * rec.Left + l.botIntercept));
    rec.LTRB[2] = static_cast<INT16>(addHalfTruncate(l.topSlope * rec.Right + l.topIntercept));
    rec.LTRB[3] = static_cast<INT16>(addHalfTruncate(l.botSlope * rec.Right + l.botIntercept));
    rec.CenterX = (rec.Left + rec.Right) * 0.5f;
    rec.TopYAtCenter = l.topSlope * rec.CenterX + l.topIntercept;
    rec.BotYAtCenter = l.botSlope * rec.CenterX + l.botIntercept;
    // The same slopes with the typical intercepts; bFilterChain takes the distance between these
    // two values as the normal height of the line.
    rec.TopModeYAtCenter = l.topSlope * rec.CenterX + l.topMode;
    rec.BotModeYAtCenter = l.botSlope * rec.CenterX + l.botMode;
}

// Slopes within the flat band, its limits included, add to neither counter, so the two counts need
// not sum to the number of chains used.
void countSlope(CContours& c, int bufN, const CHAIN_INFO& rec) {
    if (rec.Slope < -kFlatSlope)
        ++c.nNegSlopes[bufN];
    else if (rec.Slope > kFlatSlope)
        ++c.nPosSlopes[bufN];
}

// Weighted by the number of spots so that the sum over chains can be divided by the total spot
// count: 8 spots at gradient 55 add 8 * 15 = 120, while a chain at 40 or below adds nothing.
float contrastOf(const CHAIN_INFO& rec) {
    return rec.nChars * std::max(rec.GradAv - kContrastFloor, 0.0f);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The main measurement

void CContours::Calc_Chain_Parameters(int bufN, int firstSpot, int chain, bool makeValid,
                                      float minSlopeGrad) {
    // maxChainIdx is itself a usable index, hence the comparison with > and the + 1 wherever it
    // bounds a loop. A rejected call leaves the record and the buffer's sums as they were.
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN] || chain < 0 || chain > maxChainIdx[bufN])
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    if (firstSpot < 0 || firstSpot >= limit)
        return;
    CHAIN_INFO& rec = pChains[bufN][chain];
    const Axes ax{false};

    ChainMeasure m;
    int visited[kMaxChainSpots];
    // The walk starts from an index checked just above; the divisions by n and the read of the
    // last visited spot further down depend on at least that spot having been measured.
    const int nVisited = walkChainCuttingLoops(spots, limit, firstSpot, kMaxChainSpots, visited, [&](int id) {
        SPOT_INFO& s = spots[id];
        m.add(s, ax, true);
        applyInnerAreaFactor(m, s);
        // Ties the spot back to its record, so this must be run again when spots move from one
        // chain to another.
        s.ChainIndex = static_cast<INT16>(chain);
    });
    const int n = m.n;

    rec.Left = static_cast<INT16>(m.left);
    rec.Right = static_cast<INT16>(m.right);
    rec.Top = static_cast<INT16>(m.top);
    rec.Bottom = static_cast<INT16>(m.bottom);
    rec.LineTop = static_cast<INT16>(m.lineTop);
    rec.LineBottom = static_cast<INT16>(m.lineBottom);
    rec.avTopY = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.sumTop) / n));
    rec.avBotY = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.sumBot) / n));
    rec.nChars = static_cast<INT16>(n);
    // The difference of the two rounded means, without the extra row of an inclusive height: means
    // of 10.4 and 30.6 become 10 and 31 and give 21.
    rec.AvHeight = static_cast<INT16>(rec.avBotY - rec.avTopY);
    // This is a pitch rather than a glyph width, as the gaps between spots are included: a chain
    // 100 pixels wide with 8 spots has 12.5, stored as 13.
    rec.AvWidth = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.right - m.left + 1) / n));
    rec.LinkedChain = -1;
    rec.LastSpot = static_cast<INT16>(visited[nVisited - 1]);
    // The flag does more than set the state: it also lets a short chain have a slope of its own
    // and lets a long one enter the buffer's average slope.
    if (makeValid) {
        rec.Sel = 1;
        rec.Stat = kChainValid;
    }
    rec.HeightWidthRatio = 1.0f;
    rec.GradAv = m.gradSum / n;
    rec.ChainFlags = static_cast<UINT16>(m.normWeight < m.invWeight ? rec.ChainFlags | CF_INVERS
                                                                    : rec.ChainFlags & ~CF_INVERS);
    rec.bVertical = 0;

    ChainWork& w = chainWork();
    setVector(w.x, m.x, n);
    setVector(w.tops, m.tops, n);
    setVector(w.bottoms, m.bottoms, n);
    CMat mat;
    ChainLines l;
    if (n < 5) {
        float topI = 0, botI = 0;
        // A chain measured again without being validated borrows the page slope, its lines passing
        // through the mean rows at the box centre. With mean top 100, centre 200 and slope 0.05
        // the intercept is 100 - 10 = 90.
        if (!makeValid) {
            const float c = (rec.Left + rec.Right) * 0.5f;
            l.topSlope = l.botSlope = m_AvSlope;
            topI = rec.avTopY - c * m_AvSlope;
            botI = rec.avBotY - c * m_AvSlope;
        } else if (n < 3) {
            // One or two spots give no dependable direction, so both slopes stay 0 and the lines
            // are level at the mean top and bottom.
            topI = mat.Mean(w.tops);
            botI = mat.Mean(w.bottoms);
        } else {
            mat.LinearRegression(w.x, w.tops, &l.topSlope, &topI, 0);
            mat.LinearRegression(w.x, w.bottoms, &l.botSlope, &botI, 0);
        }
        rec.Slope = (l.topSlope + l.botSlope) * 0.5f;
        rec.Intercept = (topI + botI) * 0.5f;
        // The slopes found above are kept, but the stored lines are shifted to the extreme and
        // typical spots; the mean or regression intercepts survive only in rec.Intercept.
        mat.InterceptMinAndMode(w.x, w.tops, l.topSlope, &l.topIntercept, &l.topMode);
        mat.InterceptMaxAndMode(w.x, w.bottoms, l.botSlope, &l.botIntercept, &l.botMode);
    } else {
        // Tops and bottoms share one slope from here on, so the two lines of a long chain are
        // parallel and their distance is the same at each abscissa.
        const float slope = pairwiseSlope(m, rec);
        l.topSlope = l.botSlope = rec.Slope = slope;
        mat.InterceptMinAndMode(w.x, w.tops, slope, &l.topIntercept, &l.topMode);
        mat.InterceptMaxAndMode(w.x, w.bottoms, slope, &l.botIntercept, &l.botMode);
        rec.Intercept = (l.topIntercept + l.botIntercept) * 0.5f;
    }
    rec.TopInterceptMode = l.topMode;
    rec.BotInterceptMode = l.botMode;
    storeLines(rec, l);

    // Cleared before the test, so that a chain measured again and no longer fit for the average
    // does not keep the mark of an earlier pass.
    rec.ChainFlags &= static_cast<UINT16>(~CF_SLOPE_USED);
    if (makeValid && n > 4 && std::fabs(rec.Slope) <= kMaxCountedSlope && rec.GradAv >= minSlopeGrad) {
        countSlope(*this, bufN, rec);
        // Strong and long chains dominate the average: gradient 64 over 8 spots weighs 64 / 256 *
        // 8 = 2.
        float weight = rec.GradAv * (1.0f / 256.0f) * n;
        // With this switch on, a single inner spot under 100 pixels brings the weight to 0: the
        // chain then adds nothing to either sum, although its slope sign has been counted and it
        // still receives CF_SLOPE_USED.
        if (bInnerAreaWeight)
            weight *= m.areaFactor;
        // Until ReCalcChainsInfo divides by the weight, AvSlope holds a weighted sum. Measuring
        // the same chain twice without clearing the sums counts it twice.
        AvSlope[bufN] += weight * rec.Slope;
        SlopeWeight[bufN] += weight;
        rec.ChainFlags |= CF_SLOPE_USED;
    }
}

// ---------------------------------------------------------------------------------------------------
// The measurement over the spot list (receipts, page layouts, vertical text)

void CContours::Calc_Chain_Parameters_New(int bufN, int firstSpot, int chain, int mode, float minSlopeGrad,
                                          int vertical) {
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN] || chain < 0 || chain > maxChainIdx[bufN])
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    CHAIN_INFO& rec = pChains[bufN][chain];
    const Axes ax{vertical != 0};
    const bool byCentre = bRegisterByCenter != 0 && !ax.vertical;
    // The spots come from this shared list and not from the links. Without bit 4 in mode, the
    // caller must have filled it with the spots of this very chain before the call.
    ChainSpotList& list = g_chainSpotList;

    rec.bVertical = static_cast<UINT8>(vertical);
    // The bits of mode are independent: 1 starts a fresh, valid record, 2 lets a short chain have
    // its own slope and a long one enter the averages, 4 refills the list from firstSpot.
    if (mode & 1) {
        rec.Sel = 1;
        rec.Stat = kChainValid;
        rec.FirstSpot = static_cast<INT16>(firstSpot);
        rec.ColorClass = -1;
        rec.ChainFlags = 0;
    }
    if (mode & 4)
        FillSpotsList(spots, firstSpot);

    ChainMeasure m;
    ChainLines l;
    // Copies of the keep marks in the order of the measured spots. The list may also hold marks
    // and bad indices that are not measured, so its positions do not match those of the measure
    // arrays.
    int measuredKeepTop[kMaxChainSpots], measuredKeepBot[kMaxChainSpots];
    // Limits the loop to two passes: a removal of outlying spots may restart the measurement once.
    bool removedOnce = false;
    for (;;) {
        const int count = std::clamp(list.count, 0, ChainSpotList::kCapacity);
        auto valid = [&](int i) { return list.ids[i] >= 0 && list.ids[i] < limit; };
        for (int i = 0; i < count; ++i) {
            // Reset at the start of each pass, since after a removal the list is refilled and the
            // same position can hold another spot.
            list.TopKeep[i] = list.BotKeep[i] = 1;
            if (!valid(i))
                continue;
            SPOT_INFO& s = spots[list.ids[i]];
            s.Flags = ax.vertical ? (s.Flags | SF_VCHAIN) & ~SF_HCHAIN : (s.Flags | SF_HCHAIN) & ~SF_VCHAIN;
            s.ChainIndex = static_cast<INT16>(chain);
        }
        // Box across the axis from every listed spot, marks included.
        int boxTop = INT_MAX, boxBottom = INT_MIN, lastListed = -1;
        int anyLo = INT_MAX, anyHi = INT_MIN;
        auto listedBox = [&] {
            boxTop = INT_MAX, boxBottom = INT_MIN;
            for (int i = 0; i < count; ++i) {
                if (!valid(i))
                    continue;
                const SPOT_INFO& s = spots[list.ids[i]];
                boxTop = std::min(boxTop, ax.top(s));
                boxBottom = std::max(boxBottom, ax.bottom(s));
                anyLo = std::min(anyLo, ax.lo(s));
                anyHi = std::max(anyHi, ax.hi(s));
                lastListed = list.ids[i];
            }
        };
        if (byCentre) {
            if (mode & 4) {
                int avgArea = 0;
                bool found = false;
                FilterSpotsListByArea(spots, list.ids, list.areas, count, avgArea, found);
            }
            // Taken after the area filter, so the box describes the list in the state that filter
            // leaves it.
            listedBox();
            if (boxTop <= boxBottom) {
                // Tops in the lowest third and bottoms in the highest third of the box are kept
                // out of the line fits. For a box from 100 to 160 the third is 20: tops below row
                // 140 and bottoms above row 120 lose their mark.
                const int t = (boxBottom - boxTop) / 3;
                FilterTopListByMaxReqY(spots, list.ids, list.TopKeep, count, boxBottom - t);
                FilterBotListByMaxReqY(spots, list.ids, list.BotKeep, count, boxTop + t);
            }
        } else {
            listedBox();
        }

        m = ChainMeasure();
        for (int i = 0; i < count; ++i) {
            // Spots of other kinds, such as marks, have widened the box across the axis but take
            // no part in the count, the means or the lines.
            if (!valid(i) || spots[list.ids[i]].Kind != kSpotInChain)
                continue;
            // Must come before add, which advances m.n: the mark has to land in the entry that the
            // spot is about to fill.
            measuredKeepTop[m.n] = list.TopKeep[i];
            measuredKeepBot[m.n] = list.BotKeep[i];
            m.add(spots[list.ids[i]], ax, false);
        }
        const int n = m.n;
        rec.LinkedChain = -1;
        rec.LastSpot = static_cast<INT16>(lastListed);
        rec.HeightWidthRatio = 1.0f;
        rec.nChars = static_cast<INT16>(n);
        rec.ChainFlags &= static_cast<UINT16>(~CF_SLOPE_USED);
        if (boxTop <= boxBottom) {
            rec.Top = static_cast<INT16>(boxTop);
            rec.Bottom = static_cast<INT16>(boxBottom);
        }
        // Leaving here avoids dividing by zero and keeps the chain out of the slope and contrast
        // sums.
        if (n == 0) {
            // Nothing to measure: the listed box, no edge strength, no lines.
            if (anyLo <= anyHi) {
                rec.Left = static_cast<INT16>(anyLo);
                rec.Right = static_cast<INT16>(anyHi);
                rec.avTopY = rec.Top;
                rec.avBotY = rec.Bottom;
            }
            rec.AvHeight = 0;
            rec.AvWidth = 0;
            rec.GradAv = 0;
            return;
        }
        rec.Left = static_cast<INT16>(m.left);
        rec.Right = static_cast<INT16>(m.right);
        rec.LineBottom = static_cast<INT16>(m.lineBottom);
        rec.avTopY = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.sumTop) / n));
        rec.avBotY = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.sumBot) / n));
        rec.AvHeight = static_cast<INT16>(rec.avBotY - rec.avTopY);
        rec.AvWidth = static_cast<INT16>(addHalfTruncate(static_cast<float>(m.right - m.left + 1) / n));
        rec.GradAv = m.gradSum / n;
        rec.ChainFlags = static_cast<UINT16>(m.normWeight < m.invWeight ? rec.ChainFlags | CF_INVERS
                                                                        : rec.ChainFlags & ~CF_INVERS);

        ChainWork& w = chainWork();
        setVector(w.x, m.x, n);
        setVector(w.tops, m.tops, n);
        setVector(w.bottoms, m.bottoms, n);
        CMat mat;
        l = ChainLines();
        const float cx = (rec.Left + rec.Right) * 0.5f;
        if (n < 5) {
            float topI = 0, botI = 0;
            // The page slope through the mean rows at the centre, used both when the chain may not
            // have its own slope and when its own fit turns out poor.
            auto averageLines = [&] {
                l.topSlope = l.botSlope = m_AvSlope;
                topI = rec.avTopY - cx * m_AvSlope;
                botI = rec.avBotY - cx * m_AvSlope;
            };
            if (!(mode & 2)) {
                averageLines();
            } else if (n < 3) {
                l.topSlope = l.botSlope = 0;
                topI = mat.Mean(w.tops);
                botI = mat.Mean(w.bottoms);
            } else {
                mat.LinearRegression(w.x, w.tops, &l.topSlope, &topI, 0);
                mat.LinearRegression(w.x, w.bottoms, &l.botSlope, &botI, 0);
                float maxSq = 0;
                // One bad line is enough to replace both, so top and bottom never mix a fitted
                // slope with the borrowed one. The limit of 20 corresponds to a typical miss of
                // about 4.5 rows.
                if (mat.FitError(w.x, w.tops, l.topSlope, topI, &maxSq) > kMaxShortFitError ||
                    mat.FitError(w.x, w.bottoms, l.botSlope, botI, &maxSq) > kMaxShortFitError)
                    averageLines();
            }
            rec.Slope = (l.topSlope + l.botSlope) * 0.5f;
            rec.Intercept = (topI + botI) * 0.5f;
            mat.InterceptMinAndMode(w.x, w.tops, l.topSlope, &l.topIntercept, &l.topMode);
            mat.InterceptMaxAndMode(w.x, w.bottoms, l.botSlope, &l.botIntercept, &l.botMode);
            // Short chains store the extreme intercepts here, not the typical ones, so the
            // distance r in the line top search below is 0 for them and its bins stay two rows
            // wide.
            rec.TopInterceptMode = l.topIntercept;
            rec.BotInterceptMode = l.botIntercept;
        } else {
            const float slope = pairwiseSlope(m, rec);
            l.topSlope = l.botSlope = rec.Slope = slope;
            if (!byCentre) {
                mat.InterceptMinAndMode(w.x, w.tops, slope, &l.topIntercept, &l.topMode);
                mat.InterceptMaxAndMode(w.x, w.bottoms, slope, &l.botIntercept, &l.botMode);
            } else {
                // Start values through the box's top and bottom at the centre: with Top 100,
                // centre 200 and slope 0.05 the intercept is 90. The masked searches then consider
                // the spots whose keep mark is set.
                l.topIntercept = rec.Top - cx * slope;
                l.botIntercept = rec.Bottom - cx * slope;
                mat.InterceptMinAndModeMasked(w.x, w.tops, measuredKeepTop, slope, &l.topIntercept,
                                              &l.topMode);
                mat.InterceptMaxAndModeMasked(w.x, w.bottoms, measuredKeepBot, slope, &l.botIntercept,
                                              &l.botMode);
            }
            rec.Intercept = (l.topIntercept + l.botIntercept) * 0.5f;
            // When the typical lines stand the right way round, they replace the plain means,
            // which accents and descenders pull outwards; otherwise the mean rows computed from
            // the spots stay.
            if (l.botMode > l.topMode) {
                rec.TopInterceptMode = l.topMode;
                rec.BotInterceptMode = l.botMode;
                rec.avTopY = static_cast<INT16>(addHalfTruncate(slope * cx + l.topMode));
                rec.avBotY = static_cast<INT16>(addHalfTruncate(slope * cx + l.botMode));
                rec.AvHeight = static_cast<INT16>(rec.avBotY - rec.avTopY);
            }
        }
        // Has to precede the outlier test, which reads the centre values of the record and calls
        // bFilterChain, which reads them too.
        storeLines(rec, l);

        // Spots far outside the typical top and bottom lines (a stroke of another line caught in the
        // chain) leave the chain; the measurement then runs once more over what is left.
        if (byCentre && !removedOnce && n >= 6 && std::fabs(l.topSlope) < 0.15f &&
            rec.BotYAtCenter - rec.TopYAtCenter > 5 * (rec.BotModeYAtCenter - rec.TopModeYAtCenter)) {
            if (bFilterChain(spots, &rec, list.ids, count)) {
                removedOnce = true;
                // bFilterChain takes one off nChars for each spot it removes. A chain emptied this
                // way is cancelled here, before it can reach the slope and contrast sums.
                if (rec.nChars < 1) {
                    rec.Stat = kChainSloped;
                    return;
                }
                // The removed spots are unlinked; the list is walked again from the chain's head.
                FillSpotsList(spots, rec.FirstSpot);
                continue;
            }
        }
        break;
    }
    const int n = m.n;

    // Line top from the tops that stand above the top line by a common amount: the height of the
    // lower-case letters where capitals and accents reach higher.
    {
        const int H = rec.AvHeight;
        int r = static_cast<int>(rec.TopInterceptMode - rec.TopIntercept);
        int binShift = 1;
        // Doubles the bin width from two rows until the distance between extreme and typical top
        // fits the height: H 20 and r 50 go through 25 to 12, leaving a shift of 3 and bins of
        // eight rows. The test r > 0 ends the loop when the height is zero or negative.
        while (H < r && r > 0) {
            ++binShift;
            r >>= 1;
        }
        bool found = false;
        if (H > 0) {
            ChainWork& w = chainWork();
            // One bin more than the accepted range, because the test below also reads the bin
            // after b, and b can be H - 1.
            w.binCount.assign(static_cast<size_t>(H) + 1, 0);
            w.binMax.assign(static_cast<size_t>(H) + 1, -1e30f);
            // The support asked for grows with the chain: 1 top for up to 3 spots, 2 for 4 to 7,
            // and 3 from 8 spots on.
            const int need = std::min(n / 4 + 1, 3);
            float bestD = 0;
            int bestBin = -1;
            for (int i = 0; i < n; ++i) {
                // Distance of this top below the extreme top line at the spot's own centre, so the
                // slope of the text does not spread the bins.
                const float d = m.tops[i] - (l.topSlope * m.x[i] + rec.TopIntercept);
                const int b = static_cast<int>(d) >> binShift;
                if (b < 0 || b >= H)
                    continue;
                ++w.binCount[b];
                w.binMax[b] = std::max(w.binMax[b], d);
                // Two neighbouring bins are counted together so that a group split by a bin border
                // still qualifies. Among the supported tops the one farthest below the top line
                // wins, which favours the lower-case height over capitals.
                if (w.binCount[b] + w.binCount[b + 1] >= need && (bestBin < 0 || d > bestD)) {
                    bestD = d;
                    bestBin = b;
                }
            }
            if (bestBin >= 0) {
                // The lowest top of the winning bin, read after all spots are in, is added to the
                // top line's height at the centre to give a row.
                rec.LineTop = static_cast<INT16>(addHalfTruncate(w.binMax[bestBin] + rec.TopYAtCenter));
                found = true;
            }
        }
        if (!found)
            rec.LineTop = static_cast<INT16>(addHalfTruncate(rec.TopModeYAtCenter));
    }

    if ((mode & 2) && n > 4 && std::fabs(rec.Slope) <= kMaxCountedSlope && rec.GradAv >= minSlopeGrad) {
        countSlope(*this, bufN, rec);
        const float weight = rec.GradAv * (1.0f / 256.0f) * n;
        // With x and y exchanged, the same page rotation shows as a slope of opposite sign, so it
        // is negated before joining the horizontal chains in one average.
        AvSlope[bufN] += ax.vertical ? -weight * rec.Slope : weight * rec.Slope;
        SlopeWeight[bufN] += weight;
        rec.ChainFlags |= CF_SLOPE_USED;
    }
    ContrastAv[bufN] += contrastOf(rec);
}

// ---------------------------------------------------------------------------------------------------
// Recomputation and slope averages

void CContours::ReCalcChainsInfo(int bufN, bool makeValid) {
    if (!validBuf(bufN) || !pChains[bufN])
        return;
    // The measurement adds to these sums and counters, so they must be zero before the first
    // chain; otherwise results of an earlier pass would be mixed in.
    AvSlope[bufN] = SlopeWeight[bufN] = ContrastAv[bufN] = 0;
    nNegSlopes[bufN] = nPosSlopes[bufN] = 0;
    // Bounded by the number of chains and by the last usable index, whichever is smaller.
    const int end = std::min(nChains[bufN], maxChainIdx[bufN] + 1);
    int total = 0;
    for (int i = std::max(firstChain[bufN], 0); i < end; ++i) {
        CHAIN_INFO& rec = pChains[bufN][i];
        if (rec.Stat != kChainValid)
            continue;
        Calc_Chain_Parameters(bufN, rec.FirstSpot, i, makeValid, 0.0f);
        ContrastAv[bufN] += contrastOf(rec);
        total += rec.nChars;
    }
    // Turns the sum into a mean per spot; chains with gradients below the contrast floor add
    // nothing above but still count in the divisor.
    if (total > 0)
        ContrastAv[bufN] /= static_cast<float>(total);
    // The weighted sum becomes the mean slope. When no chain qualified, the slope stays 0.
    if (SlopeWeight[bufN] > 0)
        AvSlope[bufN] /= SlopeWeight[bufN];
    Trace("%d chaines was found.  Av Slope = %5.3f Slope Weight = %5.3f (ReCalc)\n", nChains[bufN],
          static_cast<double>(std::atan(AvSlope[bufN]) * kRadToDeg), static_cast<double>(ContrastAv[bufN]));
}

void CContours::ReCalcChainsInfo_New(int bufN, int mode, float minSlopeGrad) {
    if (!validBuf(bufN) || !pChains[bufN])
        return;
    // Without bit 2 no chain contributes a slope, so the average from an earlier pass is
    // preserved.
    if (mode & 2)
        AvSlope[bufN] = 0;
    SlopeWeight[bufN] = ContrastAv[bufN] = 0;
    nNegSlopes[bufN] = nPosSlopes[bufN] = 0;
    const int end = std::min(nChains[bufN], maxChainIdx[bufN] + 1);
    int total = 0, good = 0;
    for (int i = std::max(firstChain[bufN], 0); i < end; ++i) {
        CHAIN_INFO& rec = pChains[bufN][i];
        if (rec.Stat != kChainValid)
            continue;
        ++good;
        if ((mode & 2) && rec.Sel != 1)
            Trace("\n\n ReCalcChainsInfo_New Problem - Please Check - In Quindle_Countours4 Line:1151 \n\n");
        // Remembered because the new measurement covers only the spots in the list. The record may
        // grow but not shrink: a chain starting at 100 whose measured spots start at 120 keeps
        // 100. The centre and the field box still come from the measured extent.
        const INT16 left = rec.Left, right = rec.Right, chars = rec.nChars;
        Calc_Chain_Parameters_New(bufN, rec.FirstSpot, i, mode, minSlopeGrad, rec.bVertical);
        rec.Left = std::min(rec.Left, left);
        rec.Right = std::max(rec.Right, right);
        rec.nChars = std::max(rec.nChars, chars);
        total += rec.nChars;
    }
    if (total > 0)
        ContrastAv[bufN] /= static_cast<float>(total);
    if ((mode & 2) && SlopeWeight[bufN] > 0)
        AvSlope[bufN] /= SlopeWeight[bufN];
    Trace("%d chaines was found.  Av Slope = %5.3f Slope Weight = %5.3f (ReCalc) good=%4d\n", nChains[bufN],
          static_cast<double>(std::atan(AvSlope[bufN]) * kRadToDeg), static_cast<double>(ContrastAv[bufN]),
          good);
}

void CContours::RemoveAbNormalSlopesFromAv() {
    for (int b = 0; b < 3; ++b) {
        SlopeWeight[b] = 0;
        AvSlope[b] = 0;
        if (!pChains[b])
            continue;
        const int end = std::min(nChains[b], maxChainIdx[b] + 1);
        for (int i = std::max(firstChain[b], 0); i < end; ++i) {
            CHAIN_INFO& rec = pChains[b][i];
            // Membership goes by the mark of the last measurement; the sums are rebuilt from the
            // marked records without walking any spots.
            if (!(rec.ChainFlags & CF_SLOPE_USED))
                continue;
            // Compared with the average as it was before this call, since m_AvSlope is replaced at
            // the very end. The limit of 0.04 is about 2.3 degrees; clearing the mark keeps the
            // chain out of later calls too, until it is measured again.
            if (std::fabs(rec.Slope - m_AvSlope) >= kAbnormalSlope) {
                rec.ChainFlags &= static_cast<UINT16>(~CF_SLOPE_USED);
                continue;
            }
            // Rebuilt from the gradient and count stored in the record; the inner area factor of
            // the measurement takes no part here.
            const float weight = rec.GradAv * (1.0f / 256.0f) * rec.nChars;
            SlopeWeight[b] += weight;
            AvSlope[b] += rec.Slope * weight;
        }
        if (SlopeWeight[b] > 0)
            AvSlope[b] /= SlopeWeight[b];
    }
    // The three planes count equally, whatever their weights; a plane without a marked chain
    // enters with slope 0.
    m_AvSlope = (AvSlope[0] + AvSlope[1] + AvSlope[2]) * 0.33333f;
}

// ---------------------------------------------------------------------------------------------------
// Refinement for the glyph readers

void CContours::Calc_Chain_Parameters_4_OCR(int bufN, int chain, float /*unused*/) {
    // What follows replaces the mean top and bottom rows by the groups of spot edges nearest to
    // the middle of the line. It relies on box, mean rows and first spot from an earlier
    // measurement.
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN] || chain < 0 || chain > maxChainIdx[bufN])
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    CHAIN_INFO& rec = pChains[bufN][chain];
    if (rec.Bottom < rec.Top || rec.FirstSpot < 0 || rec.FirstSpot >= limit)
        return;
    // One bin per two rows of the chain, with four empty bins on either side for the neighbour tests.
    const int bins = ((rec.Bottom - rec.Top) >> 1) + 8;
    ChainWork& w = chainWork();
    w.histCount.assign(static_cast<size_t>(bins), 0);
    w.histSum.assign(static_cast<size_t>(bins), 0);
    auto count = [&](int value) {
        // Only rows of the chain are counted: a spot joined to pieces beyond the chain's box (through
        // its start links) must not reach outside the histogram.
        if (value < rec.Top || value > rec.Bottom)
            return;
        // Two rows share a bin: with Top at 100, row 107 falls into bin 3 + 4 = 7. The rows are
        // summed as well, so the result is a real mean row and not a bin border.
        const int b = ((value - rec.Top) >> 1) + 4;
        ++w.histCount[b];
        w.histSum[b] += value;
    };

    int visited[kMaxChainSpots];
    walkChainCuttingLoops(spots, limit, rec.FirstSpot, kMaxChainSpots, visited, [&](int cur) {
        SPOT_INFO& s = spots[cur];
        if (!(s.Flags & SF_INTERNAL)) {
            // A spot made of several pieces is given the box around them, found along the start
            // links for at most Level steps. The box is written back to the spot, so the change
            // outlasts this call.
            if (s.Level > 0) {
                int left = s.Left, top = s.Top, right = s.Right, bottom = s.Bottom;
                int piece = cur;
                for (int k = 0; k < s.Level; ++k) {
                    // Called before the piece's box is read, so that the union uses the box as it
                    // stands after the call.
                    Minimaize_Contours_Length(bufN, piece);
                    const SPOT_INFO& p = spots[piece];
                    left = std::min<int>(left, p.Left), top = std::min<int>(top, p.Top);
                    right = std::max<int>(right, p.Right), bottom = std::max<int>(bottom, p.Bottom);
                    // A missing link, a return to the first piece or a piece linked to itself ends
                    // the walk; any longer loop is ended by the step count.
                    const int next = p.StartLink;
                    if (next < 0 || next >= limit || next == cur || next == piece)
                        break;
                    piece = next;
                }
                s.Left = static_cast<UINT16>(left), s.Top = static_cast<UINT16>(top);
                s.Right = static_cast<UINT16>(right), s.Bottom = static_cast<UINT16>(bottom);
            }
            count(s.Top);
            count(s.Bottom);
        }
    });

    const int mid = (rec.avTopY + rec.avBotY) >> 1;
    const int midBin = ((mid - rec.Top) >> 1) + 4;
    // The search climbs from just above the middle and stops at the first occupied bin, so accents
    // and capitals farther up do not matter. If the upper half is empty, the previous mean top
    // stays.
    for (int b = std::min(midBin - 1, bins - 1); b >= 4; --b) {
        if (w.histCount[b] == 0)
            continue;
        // A single edge beside a fuller bin is taken for a straggler of that group: a count of 1
        // in bin 9 next to 3 in bin 8 selects bin 8.
        if (w.histCount[b] == 1 && w.histCount[b - 1] > 1)
            --b;
        // One row of margin above the group: edges summing to 312 over 3 spots have mean 104 and
        // give 103. On the bottom side the margin is two rows.
        rec.avTopY = static_cast<INT16>(w.histSum[b] / w.histCount[b] - 1);
        break;
    }
    // The same search going down from the middle; descenders are farther away and are met only if
    // no other edge lies between.
    for (int b = std::max(midBin + 1, 0); b <= bins - 6; ++b) {
        if (w.histCount[b] == 0)
            continue;
        if (w.histCount[b] == 1 && w.histCount[b + 1] > 1)
            ++b;
        rec.avBotY = static_cast<INT16>(w.histSum[b] / w.histCount[b] + 2);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Small services of the joiners and field stages

namespace {

// Takes spot id out of its chain: its neighbours are linked to each other, or the chain's first or last
// spot moves.
void unlinkSpot(SPOT_INFO* spots, int limit, CHAIN_INFO& rec, int id) {
    SPOT_INFO& s = spots[id];
    // Both links are read before anything is changed, because the spot's own links are cleared at
    // the end. The chain's spot count is left to the caller.
    const int prev = s.PrevInChain, next = s.NextInChain;
    const bool prevOk = prev >= 0 && prev < limit, nextOk = next >= 0 && next < limit;
    // A neighbour is relinked only if it still points at this spot, so a link already leading
    // elsewhere is not overwritten.
    if (prevOk && spots[prev].NextInChain == id)
        spots[prev].NextInChain = static_cast<INT16>(nextOk ? next : -1);
    if (nextOk && spots[next].PrevInChain == id)
        spots[next].PrevInChain = static_cast<INT16>(prevOk ? prev : -1);
    if (rec.FirstSpot == id)
        rec.FirstSpot = static_cast<INT16>(nextOk ? next : -1);
    if (rec.LastSpot == id)
        rec.LastSpot = static_cast<INT16>(prevOk ? prev : -1);
    s.PrevInChain = s.NextInChain = -1;
}

// The spots of a chain in link order from its first spot, loops cut, at most kMaxChainSpots.
int walkChain(SPOT_INFO* spots, int limit, int first, int* out) {
    int n = 0;
    int cur = first;
    while (cur >= 0 && cur < limit && n < kMaxChainSpots) {
        out[n++] = cur;
        const int next = spots[cur].NextInChain;
        // Links 5, 8, 3 and back to 8 return the three spots and cut the link of spot 3. An end
        // link of -1 never matches, since the collected indices are not negative.
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k)
            seen = out[k] == next;
        if (seen) {
            spots[cur].NextInChain = -1;
            break;
        }
        cur = next;
    }
    return n;
}

} // namespace

// Returns 1 with Sel set when at least one spot fits the rectangle, otherwise 0 with Sel cleared.
int CContours::Fix_Chain_2_Rect(int x0, int y0, int x1, int y1, int bufN, int chain) {
    if (!validBuf(bufN) || !pChains[bufN] || !pSpots[bufN] || chain < 0 || chain > maxChainIdx[bufN])
        return 0;
    CHAIN_INFO& rec = pChains[bufN][chain];
    SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    if (rec.FirstSpot < 0 || rec.FirstSpot >= limit) {
        rec.Sel = 0;
        return 0;
    }
    const int h = y1 - y0 + 1, half = h / 2;
    int ids[kMaxChainSpots];
    // The indices are collected first because unlinking clears a spot's links and would break a
    // walk in progress.
    const int n = walkChain(spots, limit, rec.FirstSpot, ids);
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& s = spots[ids[i]];
        // Spots may stick out by half the rectangle's height and differ from that height by four
        // rows. For rows 100 to 139 the height is 40: tops from 80, bottoms up to 159 and spot
        // heights from 36 to 44 pass.
        if (s.Left < x0 - half || s.Top < y0 - half || s.Right > x1 + half || s.Bottom > y1 + half ||
            std::abs((s.Bottom - s.Top + 1) - h) > 4)
            unlinkSpot(spots, limit, rec, ids[i]);
    }
    if (rec.FirstSpot < 0) {
        rec.Sel = 0;
        return 0;
    }
    // Refreshes count, box and lines after the removals. Passing false leaves Stat alone, keeps
    // the chain out of the slope sums and gives a chain under five spots the page slope.
    Calc_Chain_Parameters(bufN, rec.FirstSpot, chain, false, 0.0f);
    rec.Sel = 1;
    return 1;
}

float CContours::CalcChainPartialGrad(CHAIN_INFO* chain, int bufN, int count) {
    if (!chain || !validBuf(bufN) || !pSpots[bufN] || count == 0)
        return 0.0f;
    const SPOT_INFO* const spots = pSpots[bufN];
    const int limit = spotLimit(*this, spots);
    // The sign of count picks the end: 3 averages the first three spots, -3 the last three. The
    // divisor is the number actually visited, so asking for 5 on a chain of 3 gives the mean of
    // those 3.
    const bool forward = count > 0;
    const int steps = std::abs(count);
    int cur = forward ? chain->FirstSpot : chain->LastSpot;
    float sum = 0;
    int walked = 0;
    while (walked < steps && cur >= 0 && cur < limit) {
        sum += spots[cur].GradAv;
        ++walked;
        cur = forward ? spots[cur].NextInChain : spots[cur].PrevInChain;
    }
    return walked > 0 ? sum / walked : 0.0f;
}

bool CContours::bFilterChain(SPOT_INFO* spots, CHAIN_INFO* chain, int* ids, int n) {
    if (!spots || !chain || !ids)
        return false;
    const int limit = spotLimit(*this, spots);
    // Each side may exceed the typical line by 1.75 times the typical height. A level line with
    // typical rows 100 and 120 has a band of 35, so tops down to row 65 and bottoms up to row 155
    // stay.
    const float band = (chain->BotModeYAtCenter - chain->TopModeYAtCenter) * 1.75f;
    const float lo = chain->TopInterceptMode - band, hi = chain->BotInterceptMode + band;
    bool removed = false;
    for (int i = 0; i < n; ++i) {
        if (ids[i] < 0 || ids[i] >= limit)
            continue;
        const SPOT_INFO& s = spots[ids[i]];
        // The limits follow the slope, evaluated at the spot's centre, so a spot at the far end of
        // a sloped line is not removed for its height on the page.
        const float base = chain->Slope * s.CenterX;
        if (s.Top < base + lo || s.Bottom > base + hi) {
            // The links and the record change but the ids array does not, so a caller that goes on
            // using the list must fill it again after a true result.
            unlinkSpot(spots, limit, *chain, ids[i]);
            --chain->nChars;
            removed = true;
        }
    }
    return removed;
}

void CContours::FilterTopListByMaxReqY(SPOT_INFO* spots, int* ids, int* keep, int n, int maxY) {
    if (!spots || !ids || !keep)
        return;
    const int limit = spotLimit(*this, spots);
    // Marks are only ever cleared, so the caller sets them to 1 beforehand; a top exactly at maxY
    // keeps its mark.
    for (int i = 0; i < n; ++i)
        if (ids[i] >= 0 && ids[i] < limit && spots[ids[i]].Top > maxY)
            keep[i] = 0;
}

void CContours::FilterBotListByMaxReqY(SPOT_INFO* spots, int* ids, int* keep, int n, int minY) {
    if (!spots || !ids || !keep)
        return;
    const int limit = spotLimit(*this, spots);
    // The mirror case for bottoms: a spot ending above minY is masked out of the bottom line,
    // while one ending exactly there stays.
    for (int i = 0; i < n; ++i)
        if (ids[i] >= 0 && ids[i] < limit && spots[ids[i]].Bottom < minY)
            keep[i] = 0;
}

int CContours::FindTextLineType(float top, float upper, float lower, float bottom, float& height,
                                float& xHeight, float& total) {
    total = height = bottom - top;
    int type = 2;
    // Both tests must use the full height, which is why height is reduced only inside the second
    // one. Rows 100, 108, 132 and 140 give a limit of 2.5, so both gaps of 8 count: type 4, height
    // 32, xHeight 24 and total 40.
    if (upper - top > height / 16)
        type = 3;
    if (bottom - lower > height / 16) {
        // Type 3 stands for a gap at the top alone or at the bottom alone, type 4 for both; the
        // height no longer includes the part below the lower line.
        ++type;
        height = lower - top;
    }
    xHeight = type > 2 ? lower - upper : 0.0f;
    return type;
}

bool CContours::IsItSameLine(float top1, float upper1, float lower1, float bottom1, float top2, float upper2,
                             float lower2, float bottom2) {
    float height = 0, xHeight = 0, total = 0;
    FindTextLineType(top1, upper1, lower1, bottom1, height, xHeight, total);
    FindTextLineType(top2, upper2, lower2, bottom2, height, xHeight, total);
    return false;
}

void CContours::EnlargeChainsApostropheMarked() {
    for (int b = 0; b < 3; ++b) {
        if (!pChains[b])
            continue;
        const int end = std::min(nChains[b], maxChainIdx[b] + 1);
        CVector<CAND_SPOT_INFO>& cands = delimiters[b];
        for (int i = 0; i < cands.count; ++i) {
            const CAND_SPOT_INFO& c = cands[i];
            // The chain index comes from the candidate, so it is checked against this plane's
            // range before it selects a record.
            if (c.kind != kSpotMarkAbove || c.chain < 0 || c.chain >= end)
                continue;
            CHAIN_INFO& rec = pChains[b][c.chain];
            // A mark widens the chain only when its centre lies on or beyond an edge: with Right
            // at 200, a mark from 202 to 208 centred at 205 moves Right to 208, while one centred
            // inside changes nothing. Lines and spot count stay as measured.
            if (c.cx <= rec.Left)
                rec.Left = static_cast<INT16>(c.left);
            if (rec.Right <= c.cx)
                rec.Right = static_cast<INT16>(c.right);
        }
    }
}
