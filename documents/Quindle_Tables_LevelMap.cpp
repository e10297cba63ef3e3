// Level-map binarisation of a page: the grey level at every edge position of character-sized edge paths
// is spread over a fixed 41-pixel neighbourhood with falling weights, the weighted means form a map of
// local thresholds, and each pixel is compared with the map. Also the process's one table finder.
#include "documents/Quindle_Tables.h"

#include "contours/CContours.h"
#include "contours/ChainCodeSteps.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "ImageAccess.h"
#include "InitOrder.h"
#include "Trace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

Quindle_Tables g_Tables QUINDLE_INIT_ORDER(QUINDLE_ORDER_LAYOUT);

namespace {

using quindle::contours::kSteps;
using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

// Reach of the spread: 7 pixels straight, 3 diagonally. The accumulators carry a border of this width
// so that the spread needs no bounds checks; what lands in the border is dropped.
constexpr int kReach = 7;
constexpr int kSpreadPixels = 1 + 4 * 7 + 4 * 3;
// Edge positions this light or lighter say nothing about the ink.
constexpr int kMaxEdgeGrey = 230;

struct Spread {
    int dx, dy;
    uint32_t weight;
};

constexpr std::array<Spread, kSpreadPixels> makeSpread() {
    std::array<Spread, kSpreadPixels> s{};
    int n = 0;
    s[n++] = {0, 0, 256};
    for (int k = 1; k <= 7; ++k) {
        const uint32_t w = 256u >> k;
        s[n++] = {0, -k, w};
        s[n++] = {0, k, w};
        s[n++] = {-k, 0, w};
        s[n++] = {k, 0, w};
    }
    constexpr uint32_t kDiagonal[3] = {96, 36, 12};
    for (int d = 1; d <= 3; ++d) {
        s[n++] = {d, d, kDiagonal[d - 1]};
        s[n++] = {-d, -d, kDiagonal[d - 1]};
        s[n++] = {d, -d, kDiagonal[d - 1]};
        s[n++] = {-d, d, kDiagonal[d - 1]};
    }
    return s;
}
constexpr std::array<Spread, kSpreadPixels> kSpread = makeSpread();

// Weighted grey sum and weight of one map pixel, side by side so that the spread touches one line.
struct Accum {
    uint32_t sum;
    uint32_t weight;
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

bool takesSpot(const SPOT_INFO& s, int minLength, int maxLength, int minArea, int maxWidth, int maxHeight,
               float minGradient) {
    if (s.Kind == 2 || !(s.GradAv >= minGradient) || !s.pPath || s.PathLen == 0)
        return false;
    const long long w = static_cast<long long>(s.Right) - s.Left + 1;
    const long long h = static_cast<long long>(s.Bottom) - s.Top + 1;
    if (w > maxWidth || h > maxHeight || static_cast<long long>(s.PathLen) > maxLength)
        return false;
    return !(s.Level < 2 && (s.Area < minArea || static_cast<long long>(s.PathLen) < minLength));
}

} // namespace

void Quindle_Tables::BuildEdgeLevelMap(int buf, CImage& grey, CImage& levelMap, int minLength, int maxLength,
                                       int minArea, int maxWidth, int maxHeight, float minGradient) {
    CStopWatch watch;
    if (!hasPixels(grey, 8) || !hasPixels(levelMap, 8) || grey.GetWidth() != levelMap.GetWidth() ||
        grey.GetHeight() != levelMap.GetHeight() || buf < 0 || buf >= CContours::kBuffers)
        return;
    const int w = grey.GetWidth(), h = grey.GetHeight();
    const int pw = w + 2 * kReach, ph = h + 2 * kReach;
    // calloc: a large block comes zeroed from the system, and only the pages an edge touches are
    // written before the final pass.
    std::unique_ptr<Accum[], FreeDeleter> acc(
        static_cast<Accum*>(std::calloc(static_cast<size_t>(pw) * ph, sizeof(Accum))));
    if (!acc)
        return;
    std::array<std::ptrdiff_t, kSpreadPixels> offset{};
    for (int i = 0; i < kSpreadPixels; ++i)
        offset[i] = static_cast<std::ptrdiff_t>(kSpread[i].dy) * pw + kSpread[i].dx;
    // Rows of the map that received something, so that the final pass skips the others.
    std::unique_ptr<BYTE[]> rowTouched(new BYTE[static_cast<size_t>(h)]());

    const RowTable<const BYTE> px(static_cast<const CImage&>(grey));
    const CContours& store = mainContours;
    const SPOT_INFO* const spots = store.pSpots[buf];
    const int nSpots = spots ? std::min(store.nSpots[buf], store.maxSpotIdx[buf] + 1) : 0;
    long long positions = 0;
    for (int i = 0; i < nSpots; ++i) {
        const SPOT_INFO& s = spots[i];
        if (!takesSpot(s, minLength, maxLength, minArea, maxWidth, maxHeight, minGradient))
            continue;
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; k < s.PathLen; ++k) {
            if (x >= 0 && x < w && y >= 0 && y < h) {
                ++positions;
                // The 2 x 2 mean takes only pixels of the page: at the last column or row it is the
                // mean of the two (or, at the corner, the one) that are there.
                const bool right = x + 1 < w, below = y + 1 < h;
                const BYTE* row = px[y];
                int sum = row[x], n = 1;
                if (right)
                    sum += row[x + 1], ++n;
                if (below) {
                    const BYTE* next = px[y + 1];
                    sum += next[x], ++n;
                    if (right)
                        sum += next[x + 1], ++n;
                }
                const uint32_t g = static_cast<uint32_t>(sum / n);
                if (g < kMaxEdgeGrey) {
                    Accum* const at = acc.get() + static_cast<std::ptrdiff_t>(y + kReach) * pw + (x + kReach);
                    for (int j = 0; j < kSpreadPixels; ++j) {
                        Accum& a = at[offset[j]];
                        a.sum += g * kSpread[j].weight;
                        a.weight += kSpread[j].weight;
                    }
                    for (int r = std::max(y - kReach, 0); r <= std::min(y + kReach, h - 1); ++r)
                        rowTouched[r] = 1;
                }
            }
            const BYTE c = s.pPath[k];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
        }
    }

    const RowTable<BYTE> map(levelMap);
    for (int y = 0; y < h; ++y) {
        if (!rowTouched[y])
            continue;
        const Accum* __restrict a = acc.get() + static_cast<std::ptrdiff_t>(y + kReach) * pw + kReach;
        BYTE* __restrict out = map[y];
        for (int x = 0; x < w; ++x)
            if (a[x].weight)
                out[x] = static_cast<BYTE>(std::min<uint32_t>(a[x].sum / a[x].weight, 255));
    }
    Trace("Total Pixels = %d   -  Time = %7.1fms\n",
          static_cast<int>(std::min<long long>(positions, INT32_MAX)), watch.ElapsedMicro() / 1000.0);
}

void Quindle_Tables::BinarizeByLevelMap(CImage& image, CImage& levelMap) {
    if (!hasPixels(image, 8) || !hasPixels(levelMap, 8) || image.GetWidth() != levelMap.GetWidth() ||
        image.GetHeight() != levelMap.GetHeight())
        return;
    const int w = image.GetWidth();
    const RowTable<BYTE> rows(image);
    const RowTable<const BYTE> levels(static_cast<const CImage&>(levelMap));
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* __restrict row = rows[y];
        const BYTE* __restrict level = levels[y];
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<BYTE>(row[x] < level[x] ? 10 : 248);
    }
}
