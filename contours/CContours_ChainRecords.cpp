// The spot list of the chain stages: a chain's spots gathered by following their NextInChain links, with
// loops cut, and the area filter that tells small marks (accents, dots, commas) from the characters
// beside them.
#include "CContours.h"

#include "contours/ChainLocation.h"

#include "InitOrder.h"

#include <algorithm>
#include <climits>
#include <cstdint>

ChainSpotList g_chainSpotList QUINDLE_INIT_ORDER(QUINDLE_ORDER_CONTOURS + 1);

namespace {

// A spot whose neighbour is this many times larger is a mark beside a character.
constexpr int64_t kMarkAreaRatio = 16;
// The area walk ends after this many consecutive spots above twice the reference area.
constexpr int kMaxLargeRun = 2;
// A walk must count more than this many areas to give a reference area.
constexpr int kMinAreaCount = 3;

int boxArea(const SPOT_INFO& s) {
    const int64_t a = (int64_t(s.Right) - s.Left + 1) * (int64_t(s.Bottom) - s.Top + 1);
    return static_cast<int>(std::clamp<int64_t>(a, 0, INT_MAX));
}

} // namespace

int quindle::contours::spotLimit(const CContours& store, const SPOT_INFO* spots) {
    for (int b = 0; b < CContours::kBuffers; ++b)
        if (spots && spots == store.pSpots[b])
            return std::max(0, std::min(store.nSpots[b], store.maxSpotIdx[b] + 1));
    return INT_MAX;
}

using quindle::contours::spotLimit;

void CContours::FillSpotsList(SPOT_INFO* spots, int first) {
    ChainSpotList& list = g_chainSpotList;
    list.count = 0;
    if (!spots)
        return;
    const int limit = spotLimit(*this, spots);
    if (first < 0 || first >= limit)
        return;
    int cur = first;
    for (;;) {
        SPOT_INFO& s = spots[cur];
        list.ids[list.count] = cur;
        list.areas[list.count] = boxArea(s);
        if (++list.count >= ChainSpotList::kCapacity)
            return;
        const int next = s.NextInChain;
        if (next < 0 || next >= limit)
            return;
        bool listed = next == cur;
        for (int k = 0; k < list.count && !listed; ++k)
            listed = list.ids[k] == next;
        if (listed) {
            s.NextInChain = -1;
            return;
        }
        if (spots[next].PrevInChain < 0)
            spots[next].PrevInChain = static_cast<INT16>(cur);
        cur = next;
    }
}

void CContours::CountSameSpotsArea(int* areas, int n, int i, int direction, int& sum, int& count) {
    if (!areas || i < 0 || i >= n)
        return;
    const int64_t ref = 2 * int64_t(areas[i]);
    const int step = direction < 1 ? -1 : 1;
    int run = 0;
    for (int k = i + step; k >= 0 && k < n; k += step) {
        if (areas[k] > ref) {
            if (++run > kMaxLargeRun)
                return;
        } else {
            sum += areas[k];
            ++count;
            run = 0;
        }
    }
}

void CContours::FilterSpotsListByArea(SPOT_INFO* spots, int* ids, int* areas, int n, int& avgArea,
                                      bool& found) {
    found = false;
    avgArea = 0;
    if (!spots || !ids || !areas)
        return;
    const int limit = spotLimit(*this, spots);
    // Marks a small spot beside a large one: above or level with it, or below it.
    auto mark = [&](int small, int large, int direction) {
        if (ids[small] < 0 || ids[small] >= limit || ids[large] < 0 || ids[large] >= limit)
            return;
        SPOT_INFO& s = spots[ids[small]];
        s.Kind = s.CenterY <= spots[ids[large]].CenterY ? kSpotMarkAbove : kSpotMarkBelow;
        if (found)
            return;
        // Each walk measures on its own: a walk that counts too few areas leaves nothing behind.
        int sum = 0, count = 0;
        CountSameSpotsArea(areas, n, small, direction, sum, count);
        if (count > kMinAreaCount) {
            avgArea = sum / count;
            found = true;
        }
    };
    for (int i = 0; i < n; ++i) {
        if (i > 0 && areas[i - 1] > kMarkAreaRatio * areas[i])
            mark(i, i - 1, 1);
        else if (i < n - 1 && areas[i + 1] > kMarkAreaRatio * areas[i])
            mark(i, i + 1, 0);
    }
}
