// The two-segment line test of CMat: does a character chain break into two pieces of text that do not
// share a line? Compares slope and top and bottom levels of the chain's first and last parts.
#include "CMat.h"

#include "Trace.h"
#include "numeric/CMat_Internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The dominant levels of the heights of n points moved along the slope to x = x0: a histogram of bins
// one unit wide, bin 1 holding the least height. The histogram is kept as the sorted bin indices of the
// points, so a far outlier costs nothing however many bins lie between.
int findLineLevels(const float* x, const float* y, int n, float slope, float x0, float* levels, int* counts,
                   bool second) {
    levels[0] = levels[1] = 0.0f;
    counts[0] = counts[1] = 0;
    if (n < 2)
        return 0;
    std::vector<float> r;
    r.reserve(n);
    float lo = 10000.0f, hi = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float ri = (x0 - x[i]) * slope + y[i];
        if (!std::isfinite(ri))
            continue; // a point with no height (infinite slope or coordinates) takes no part
        r.push_back(ri);
        lo = std::min(lo, ri);
        hi = std::max(hi, ri);
    }
    if (r.size() < 2)
        return 0;
    const float base = lo - 1.0f;
    const float spanF = hi - base;
    const int64_t span = spanF < 1e9f ? static_cast<int64_t>(spanF) : static_cast<int64_t>(1e9);
    std::vector<int64_t> bins;
    bins.reserve(r.size());
    for (float ri : r)
        bins.push_back(static_cast<int64_t>(static_cast<double>(ri - base) + 0.1));
    std::sort(bins.begin(), bins.end());
    auto h = [&bins](int64_t k) {
        const auto range = std::equal_range(bins.begin(), bins.end(), k);
        return static_cast<int>(range.second - range.first);
    };

    // Peaks in ascending order; only a bin holding a point can be one.
    int peaks = 0, strongest = -1;
    int64_t peakBin[4] = {};
    for (size_t i = 0; i < bins.size() && peaks < 4; ++i) {
        const int64_t k = bins[i];
        if ((i > 0 && bins[i - 1] == k) || k < 1 || k > span)
            continue;
        const int v = h(k), next = h(k + 1);
        if (v >= 2 && v > h(k - 1) && v >= next && (v != next || v > h(k + 2))) {
            levels[peaks] = static_cast<float>(k);
            counts[peaks] = v;
            peakBin[peaks] = k;
            if (strongest < 0 || v > counts[strongest])
                strongest = peaks;
            ++peaks;
        }
    }

    if (peaks >= 3) {
        if (!second) {
            if (peakBin[strongest] != span) {
                levels[0] = levels[strongest];
                counts[0] = counts[strongest];
                levels[1] = levels[peaks - 1];
                counts[1] = counts[peaks - 1];
            }
        } else if (peakBin[strongest] != 1) {
            levels[1] = levels[strongest];
            counts[1] = counts[strongest];
        }
    } else if (peaks <= 1) {
        if (!second) {
            levels[1] = static_cast<float>(span);
            counts[1] = h(span);
            if (peaks == 0) {
                levels[0] = levels[1];
                counts[0] = counts[1];
            }
        } else if (peaks == 1 && peakBin[0] > 1) {
            levels[1] = levels[0];
            counts[1] = counts[0];
            levels[0] = 1.0f;
            counts[0] = h(1);
        } else if (peaks == 1) {
            levels[1] = levels[0];
            counts[1] = counts[0];
        } else {
            levels[0] = levels[1] = 1.0f;
            counts[0] = counts[1] = 1;
        }
    }
    levels[0] += base + 1.0f;
    levels[1] += base + 1.0f;
    return 2;
}

} // namespace

int CMat::FindLineLevels(const CVector<float>& x, const CVector<float>& y, float slope, float x0,
                         float* levels, int* counts, bool second) {
    return findLineLevels(x.GetData(), y.GetData(), std::min(x.count, y.count), slope, x0, levels, counts,
                          second);
}

bool CMat::IsDoubleSegmentLine(const CVector<float>& x, const CVector<float>& yTop,
                               const CVector<float>& yBottom, int n, const int* debug) {
    if (n < 8 || x.count < n || yTop.count < n || yBottom.count < n)
        return false;
    const int m = std::max(static_cast<int>(0.4 * n + 0.5), 8);
    const bool tracePairs = debug && *debug == 1;

    std::vector<float> xL, topL, botL, xR, topR, botR;
    std::vector<float> dxL, dyL, dxR, dyR;
    const size_t pairs = static_cast<size_t>(m) * (m - 1);
    dxL.reserve(pairs);
    dyL.reserve(pairs);
    dxR.reserve(pairs);
    dyR.reserve(pairs);
    for (int i = 0; i < m; ++i) {
        xL.push_back(x[i]);
        topL.push_back(yTop[i]);
        botL.push_back(yBottom[i]);
        const int ri = n - 1 - i;
        xR.push_back(x[ri]);
        topR.push_back(yTop[ri]);
        botR.push_back(yBottom[ri]);
        for (int j = i + 1; j < m; ++j) {
            const float dx = x[j] - x[i], dyT = yTop[j] - yTop[i], dyB = yBottom[j] - yBottom[i];
            if (tracePairs)
                Trace(L"dx=%6.1f, y1=%6.f, y2=%6.1f\n", dx, dyT, dyB);
            dxL.push_back(dx);
            dyL.push_back(dyT);
            dxL.push_back(dx);
            dyL.push_back(dyB);
            const int rj = n - 1 - j;
            const float dxr = x[ri] - x[rj];
            dxR.push_back(dxr);
            dyR.push_back(yTop[ri] - yTop[rj]);
            dxR.push_back(dxr);
            dyR.push_back(yBottom[ri] - yBottom[rj]);
        }
    }
    const float xm = (x[n - 1] + x[0]) * 0.5f;

    using quindle::detail::dominantSlopeSlack;
    const float sL = dominantSlopeSlack(dxL.data(), dyL.data(), static_cast<int>(dxL.size()));
    const float sR = dominantSlopeSlack(dxR.data(), dyR.data(), static_cast<int>(dxR.size()));
    float tl[4], bl[4], tr[4], br[4];
    int tlN[4], blN[4], trN[4], brN[4];
    findLineLevels(xL.data(), topL.data(), m, sL, xm, tl, tlN, true);
    findLineLevels(xL.data(), botL.data(), m, sL, xm, bl, blN, false);
    findLineLevels(xR.data(), topR.data(), m, sR, xm, tr, trN, true);
    findLineLevels(xR.data(), botR.data(), m, sR, xm, br, brN, false);

    const float topMin = std::min(tl[1], tr[1]), topMax = std::max(tl[1], tr[1]);
    const float botMin = std::min(bl[0], br[0]), botMax = std::max(bl[0], br[0]);
    const float hL = bl[1] - tl[0], hR = br[1] - tr[0];
    const float outer = botMax - topMin; // band covering both parts
    const float inner = botMin - topMax; // band common to both
    const float hRatio = hL > hR ? hR / hL : hL / hR;
    const float dTop = 2 * std::fabs(tl[0] - tr[0]) / (hL + hR);
    const float dBot = 2 * std::fabs(bl[0] - br[0]) / (hL + hR);

    bool split;
    if (inner >= 0.85 * outer)
        split = false;
    else if (hRatio < 0.5)
        split = true;
    else
        split = inner < 0.4 * outer && dTop > 0.2 && dBot > 0.2;
    if (!split)
        return false;

    Trace(L"!!!!  Double Segment Line !!!!!! -> (cmnHp:%5.3f,cH:%5.3f) midX=%6.1f, midY=%6.1f, (La=%6.4f, "
          L"Ra=%6.4f) ->  \n",
          inner / outer, outer, xm, (botMin + topMax) * 0.5f, sL, sR);
    for (int k = 0; k < 2; ++k)
        Trace(L"L:%6.1f,%3d  | R:%6.1f,%3d\n", tl[k], tlN[k], tr[k], trN[k]);
    for (int k = 0; k < 2; ++k)
        Trace(L"L:%6.1f,%3d  | R:%6.1f,%3d\n", bl[k], blN[k], br[k], brN[k]);
    return true;
}
