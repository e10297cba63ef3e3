// Spot filters and chain services: spots taken out of character location (low edge strength from the
// hills of the gradient histogram, wide flat rules), chain spots replaced by an enclosing character
// spot, the iterator over too-sloped chains, the inversion test of a chain, the valid-chain count, the
// reset of a buffer and a diagnostic of spot areas.
#include "CContours.h"

#include "contours/ChainLocation.h"
#include "contours/ChainStages.h"

#include "CMat.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using quindle::contours::bufferSpots;
using quindle::contours::chainRange;
using quindle::contours::ChainRange;
using quindle::contours::isValidChain;
using quindle::contours::walkChainSpots;

namespace {

constexpr int kGradBins = 256;
// Hills are sought below this bin of the smoothed gradient histogram.
constexpr int kHillBins = 250;
constexpr int kMaxHills = 16;
// Spots weaker than this are never characters, whatever the histogram says.
constexpr float kMinGradThreshold = 30.0f;
constexpr int kListCapacity = 255;
constexpr int kMaxWalkSpots = 256;
constexpr float kRadToDeg = 57.29578f;
constexpr int kAreaBins = 32;
// Each bin covers 32 area units, so the 32 bins reach areas 0 to 1023; an area of 100 falls in bin
// 3.
constexpr int kAreaBinShift = 5;

// What the walks around one hill of the smoothed histogram find.
struct HillShape {
    int peak = 0;
    // Bins from the peak to the first bin on the right below half height, so at least 1.
    int rightWidth = 0;
    // An absolute bin number, unlike rightWidth, which is a distance from the peak.
    int rightFlank = 0;
    // Half the peak height divided by the steepest fall, so a smaller value means a steeper flank.
    int rightSteep = 1;
    // Percent of the whole histogram held by each half-height walk; the peak bin itself belongs to
    // neither.
    int leftShare = 0, rightShare = 0;
};

// The caller must pass a positive total, since both shares divide by it.
HillShape measureHill(const int* s, int p, int64_t total) {
    HillShape h;
    h.peak = p;
    const int half = s[p] / 2;
    int64_t sumL = 0, sumR = 0;
    int i = p - 1;
    while (i > 0 && s[i] >= half)
        sumL += s[i--];
    h.leftShare = static_cast<int>(sumL * 100 / total);
    int j = p + 1;
    while (j < kHillBins && s[j] >= half)
        sumR += s[j++];
    h.rightWidth = j - p;
    h.rightShare = static_cast<int>(sumR * 100 / total);
    // Steepest fall of the right flank, within ten bins past the half-height walk.
    int best = 1;
    h.rightFlank = j;
    for (int m = p + 1; m < std::min(j + 10, kHillBins); ++m) {
        // The fall is taken across two bins, centred on m. With half = 40 and a largest fall of 8,
        // rightSteep becomes 5; if no fall exceeds 1, the flank stays at the end of the
        // half-height walk.
        const int d = s[m - 1] - s[m + 1];
        if (d > best) {
            best = d;
            h.rightFlank = m;
        }
    }
    h.rightSteep = best > 1 ? half / best : 1;
    return h;
}

} // namespace

// Takes a cut-off from the shape of the smoothed GradAv histogram and marks every spot below it
// open, whatever its Kind was. When the buffer has no spots or no hill is found, both outputs stay
// 0 and no spot changes.
void CContours::CancelLowGradsSpots(int bufN, int& peak, int& threshold) {
    peak = threshold = 0;
    const int nSp = bufferSpots(*this, bufN);
    if (nSp == 0)
        return;
    SPOT_INFO* const spots = pSpots[bufN];
    int h[kGradBins] = {}, s[kGradBins] = {};
    for (int k = 0; k < nSp; ++k) {
        const float g = spots[k].GradAv;
        // Strengths of 255 and above share the last bin, and values that are not positive go to
        // bin 0, so the index stays inside the array.
        ++h[g >= kGradBins ? kGradBins - 1 : (g > 0 ? static_cast<int>(g) : 0)];
    }
    // A sliding sum over seven bins: one spot of strength 40 adds 1 to bins 37 to 43. Bins 0 to 2
    // and 253 to 255 stay zero because their window would leave the array.
    for (int c = 3; c <= kGradBins - 4; ++c)
        for (int d = -3; d <= 3; ++d)
            s[c] += h[c + d];

    HIST_HILL hills[kMaxHills] = {};
    int bestIndex = 0, bestValue = 0;
    const int nHills = CMat().FindHistHills(s, kHillBins, hills, kMaxHills, &bestIndex, &bestValue);
    if (nHills <= 0)
        return;
    int64_t total = 0;
    for (int c = 0; c < kHillBins; ++c)
        total += s[c];
    if (total <= 0)
        return;
    int main = 0;
    for (int k = 1; k < nHills; ++k)
        if (hills[k].height > hills[main].height)
            main = k;
    HillShape shape = measureHill(s, hills[main].position, total);
    if (main > 0) {
        // When the strongest hill and all below it hold most spots, the first hill is the noise.
        int64_t below = 0;
        for (int c = 0; c < shape.rightFlank; ++c)
            below += s[c];
        if (below * 100 / total > 75)
            shape = measureHill(s, hills[0].position, total);
    }
    peak = shape.peak;
    float t = static_cast<float>(shape.peak);
    // A hill heavier on its right, with much of the histogram outside it, moves the cut to where
    // the right side drops below half height. Shares of 10 and 20 pass both tests, so a peak at 20
    // with rightWidth 6 gives 26.
    if (shape.leftShare < 2 * shape.rightShare && shape.leftShare + shape.rightShare < 80)
        t = static_cast<float>(shape.peak + shape.rightWidth);
    // Tested last, so a steep right flank overrides both the peak and the half-height cut.
    if (shape.rightSteep <= 10)
        t = static_cast<float>(shape.rightFlank);
    // The caller gets the value before the floor is applied: a cut of 26 is reported as 26, while
    // the spots are compared with 30.
    threshold = static_cast<int>(t);
    t = std::max(t, kMinGradThreshold);
    Trace("bufN:%1d  -  Treshold=%f\n", bufN, static_cast<double>(t));
    for (int k = 0; k < nSp; ++k)
        if (spots[k].GradAv < t)
            spots[k].Kind = kSpotOpen;
}

// Only spots still in the traced state are reopened. The limits apply to coordinate differences:
// Top 40 and Bottom 49 give 9 and qualify, Bottom 50 gives 10 and does not.
void CContours::Cancel_Wide_and_Short_Spots(int bufN) {
    const int nSp = bufferSpots(*this, bufN);
    for (int k = 0; k < nSp; ++k) {
        SPOT_INFO& s = pSpots[bufN][k];
        if (s.Kind == kSpotTraced && s.Bottom - s.Top < 10 && s.Right - s.Left > 100)
            s.Kind = kSpotOpen;
    }
}

// Works chain by chain: each member may be swapped for a chained spot whose box encloses it, and
// the links are rewritten only once the whole new list is known to be free of repeats.
void CContours::Replace_Internal_Spots_New(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    if (range.empty())
        return;
    SPOT_INFO* const spots = range.spots;
    const int nSp = bufferSpots(*this, bufN);
    int list[kListCapacity], repl[kListCapacity];

    // Rows spanned by the chain that spot t belongs to, walked both ways from t.
    auto chainExtent = [&](int t) {
        int top = spots[t].Top, bottom = spots[t].Bottom;
        auto grow = [&](int q) {
            top = std::min<int>(top, spots[q].Top);
            bottom = std::max<int>(bottom, spots[q].Bottom);
        };
        int q = spots[t].PrevInChain;
        // The walk ends at a link outside the buffer, on coming back to t, or after nSp steps, so
        // a looped chain cannot hold it forever.
        for (int k = 0; k < nSp && q >= 0 && q < nSp && q != t; ++k, q = spots[q].PrevInChain)
            grow(q);
        q = spots[t].NextInChain;
        for (int k = 0; k < nSp && q >= 0 && q < nSp && q != t; ++k, q = spots[q].NextInChain)
            grow(q);
        return bottom - top + 1;
    };

    for (int ci = range.lo; ci < range.hi; ++ci) {
        CHAIN_INFO& c = range.chains[ci];
        if (!isValidChain(c))
            continue;
        const int n = Get_Spots_List(c.FirstSpot, list, kListCapacity, spots);
        if (n == 0)
            continue;
        std::copy(list, list + n, repl);
        // A quarter more than the chain's own height: rows 100 to 140 give 50, and a candidate
        // whose chain spans 50 rows or more is refused.
        const int maxExtent = ((c.Bottom - c.Top) * 5) >> 2;
        bool replaced = false;
        for (int k = 0; k < n; ++k) {
            const SPOT_INFO& s = spots[list[k]];
            // The band reaches one spot height above and below the spot: rows 100 to 120 search 80
            // to 140. The indices returned are used directly on this buffer's spots, so the box
            // search must cover the same buffer.
            SetRowsBand(0, 2 * s.Top - s.Bottom, 2 * s.Bottom - s.Top);
            for (int t = GetNextBoxSpot(); t != -1; t = GetNextBoxSpot()) {
                if (t < 0 || t >= nSp || t == list[k])
                    continue;
                const SPOT_INFO& e = spots[t];
                // Both flags must be set; a candidate that is only closed or only traced is passed
                // over.
                if (e.Kind != kSpotInChain || (e.Flags & (SF_CLOSED | SF_TRACED)) != (SF_CLOSED | SF_TRACED))
                    continue;
                if (e.Left > s.Left || e.Right < s.Right || e.Top > s.Top || e.Bottom < s.Bottom)
                    continue;
                // The chain walk comes last in the condition, so it runs only for candidates that
                // already pass the cheaper box tests.
                if (e.Top < c.Top || e.Bottom > c.Bottom || chainExtent(t) >= maxExtent)
                    continue;
                repl[k] = t;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            continue;
        // Two members inside the same spot, or a member enclosed by another member, would list one
        // spot twice and break the linking. Members 5, 8, 9 with 8 enclosing 5 give 8, 8, 9, and
        // the chain is left as it was.
        bool repeated = false;
        for (int k = 1; k < n && !repeated; ++k)
            repeated = std::find(repl, repl + k, repl[k]) != repl + k;
        if (repeated)
            continue;
        // The old links are cleared before the new ones are written, because members that were not
        // replaced are in both lists and would otherwise lose their new links.
        for (int k = 0; k < n; ++k)
            spots[list[k]].PrevInChain = spots[list[k]].NextInChain = -1;
        for (int k = 0; k < n; ++k) {
            spots[repl[k]].NextInChain = static_cast<INT16>(k + 1 < n ? repl[k + 1] : -1);
            spots[repl[k]].PrevInChain = static_cast<INT16>(k > 0 ? repl[k - 1] : -1);
        }
        c.FirstSpot = static_cast<INT16>(repl[0]);
    }
}

// An iterator with one cursor per buffer: bNext 0 restarts it, any other value continues. Success
// returns bNext itself, so -1 must not be passed as bNext; at the end -1 is returned and box and
// angle keep their old values.
int CContours::GetSlopedChain(int bNext, int bufN, int minChars, float minGrad, RECT& box, float& angle) {
    const ChainRange range = chainRange(*this, bufN);
    if (!range.chains)
        return -1;
    if (bNext == 0)
        nextSloppyChain[bufN] = range.lo;
    for (int c = std::max(nextSloppyChain[bufN], range.lo); c < range.hi; ++c) {
        const CHAIN_INFO& C = range.chains[c];
        if (C.Stat != kChainSloped || C.nChars < minChars || C.GradAv < minGrad)
            continue;
        // Slope is a ratio of rise to run, turned into degrees: 0.1 gives about 5.7.
        angle = std::atan(C.Slope) * kRadToDeg;
        box.left = C.Left;
        box.top = C.Top;
        box.right = C.Right;
        box.bottom = C.Bottom;
        nextSloppyChain[bufN] = c + 1;
        return bNext;
    }
    return -1;
}

// Compares the weighted path lengths of inverted and normal spots and stores the verdict in the
// chain's CF_INVERS flag. It reads SF_INVERS, so the spots must have been classified first, as
// Calc_Spots_GvaluesAndInvers does.
int CContours::IsChain_Inverted(int bufN, int chain) {
    const ChainRange range = chainRange(*this, bufN);
    if (!range.chains || chain < 0 || chain > maxChainIdx[bufN])
        return 0;
    CHAIN_INFO& c = range.chains[chain];
    const SPOT_INFO* const spots = range.spots;
    int64_t inv = 0, norm = 0;
    walkChainSpots(spots, bufferSpots(*this, bufN), c.FirstSpot, bufferSpots(*this, bufN), [&](int s) {
        const int64_t g = static_cast<int64_t>(spots[s].GradAv);
        if (spots[s].Flags & SF_INVERS)
            inv += static_cast<int64_t>(spots[s].PathLen >> 3) * g;
        else
            norm += static_cast<int64_t>(spots[s].PathLen >> 4) * g;
        return true;
    });
    if (inv > norm) {
        c.ChainFlags |= CF_INVERS;
        return 1;
    }
    // A tie counts as not inverted, and a flag left by an earlier call is cleared.
    c.ChainFlags &= static_cast<UINT16>(~CF_INVERS);
    return 0;
}

// Counts by testing each entry of the range, so entries that are not valid chains are left out,
// which nChains alone would not show.
int CContours::CountStartChains(int bufN) {
    const ChainRange range = chainRange(*this, bufN);
    int n = 0;
    for (int c = range.lo; c < range.hi; ++c)
        n += isValidChain(range.chains[c]);
    return n;
}

// Rewinds the counters without releasing memory, so later collection overwrites the old contents.
// The GetSlopedChain cursor is not touched; a call with bNext 0 resets it.
void CContours::Init_Buf(int bufN) {
    if (!validBuf(bufN))
        return;
    heapInd[bufN] = 0;
    nSpots[bufN] = 0;
    heapLeft[bufN] = heapSize[bufN];
    Clear_V_Lines(bufN);
    nCorners[0][bufN] = 0;
    nCorners[1][bufN] = 0;
    nChains[bufN] = 0;
    firstChain[bufN] = 0;
}

// Gathers the areas of spots in valid chains of buffers 0 to 2 and only traces the result; the
// store is not changed.
void CContours::Build_SpotsAreaDistributionFunc() {
    int counts[kAreaBins] = {}, sums[kAreaBins] = {};
    int maxArea = 0;
    for (int b = 0; b < 3; ++b) {
        const ChainRange range = chainRange(*this, b);
        const int nSp = bufferSpots(*this, b);
        for (int c = range.lo; c < range.hi; ++c) {
            if (!isValidChain(range.chains[c]))
                continue;
            walkChainSpots(range.spots, nSp, range.chains[c].FirstSpot, nSp, [&](int s) {
                const int area = range.spots[s].Area;
                // Taken before the range test, so the traced slice can lie beyond the last bin: an
                // area of 2000 gives 62, although that spot is missing from the counts and the
                // total.
                maxArea = std::max(maxArea, area);
                if (area >= 0 && area < kAreaBins << kAreaBinShift) {
                    ++counts[area >> kAreaBinShift];
                    sums[area >> kAreaBinShift] += area;
                }
                return true;
            });
        }
    }
    int total = 0, maxPos = 0;
    for (int k = 0; k < kAreaBins; ++k) {
        total += counts[k];
        if (counts[k] > counts[maxPos])
            maxPos = k;
    }
    // The average covers the fullest bin and its direct neighbours, which keeps distant areas out
    // of it.
    int64_t sumArea = 0, sumCount = 0;
    for (int k = std::max(maxPos - 1, 0); k <= std::min(maxPos + 1, kAreaBins - 1); ++k) {
        sumArea += sums[k];
        sumCount += counts[k];
    }
    // The divisor is at least 1, so an empty distribution gives 0 instead of a division by zero.
    const int av = static_cast<int>(sumArea / std::max<int64_t>(sumCount, 1));
    Trace("Total Spots = %d\n", total);
    Trace("areaSlice   = %d\n", maxArea >> kAreaBinShift);
    Trace("maxPos      = %d\n", maxPos);
    Trace("Av Area     = %d\n", av);
    for (int k = 0; k < kAreaBins; ++k)
        Trace("%3d ", counts[k]);
    Trace("\n");
}

// The working histogram of this operation is not kept, so nothing of it remains for a caller.
void CContours::BuildGradsHistogram(int /*bufN*/) {}

// Projects open spots near each chain onto working arrays that it releases again: no lasting effect.
void CContours::IncreaseByOpenChains(int /*bufN*/, int /*width*/, int /*height*/, float /*f*/,
                                     float /*minAvGrey*/) {}

// Builds and drops a working image of img's size: no effect on the store or on img.
void CContours::CalcChainsColor(CImage& /*img*/) {}
