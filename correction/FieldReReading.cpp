// Field re-reading: how much of a text line no glyph of its reading covers, the OCR front's measure for
// reading the line again.
#include "QuindleCorrection.h"

#include "contours/CContours.h"
#include "contours/ChainLocation.h"

#include <algorithm>
#include <climits>
#include <cmath>

float fnQuindle_fNeedReDoOcr(OCR_RES* glyphs, int count, int buffer, int chain) {
    if (buffer < 0 || buffer >= CContours::kBuffers || chain < 0 || chain >= mainContours.nChains[buffer] ||
        chain > mainContours.maxChainIdx[buffer] || !mainContours.pChains[buffer] ||
        !mainContours.pSpots[buffer])
        return 0.0f;
    const CHAIN_INFO& rec = mainContours.pChains[buffer][chain];
    SPOT_INFO* spots = mainContours.pSpots[buffer];
    mainContours.FillSpotsList(spots, rec.FirstSpot);
    const ChainSpotList& list = g_chainSpotList;
    const int listed = std::clamp(list.count, 0, ChainSpotList::kCapacity);
    if (listed == 0)
        return 0.0f;
    long uncovered = 0;
    for (int k = 0; k < listed; ++k) {
        const SPOT_INFO& s = spots[list.ids[k]];
        const int x0 = s.Left, x1 = s.Right;
        const int extent = x1 - x0;
        if (count <= 0 || !glyphs) {
            uncovered += extent;
            continue;
        }
        int from = INT_MAX, to = INT_MIN;
        for (int i = 0; i < count; ++i) {
            const OCR_RES& g = glyphs[i];
            if (g.code == ' ')
                continue;
            const int lo = std::max(x0, static_cast<int>(g.left)),
                      hi = std::min(x1, static_cast<int>(g.right));
            if (lo < hi) {
                from = std::min(from, lo);
                to = std::max(to, hi);
            }
        }
        if (from == INT_MAX)
            uncovered += extent;
        else if (to - from < extent * 3 / 4)
            uncovered += extent - (to - from);
    }
    // The chain's average character width, rounded as the chain measures round it.
    const int width =
        rec.nChars > 0 ? static_cast<int>(std::floor((rec.Right - rec.Left + 1.0f) / rec.nChars + 0.5f)) : 0;
    if (width < 1)
        return 0.0f;
    return static_cast<float>(uncovered) / static_cast<float>(width);
}
