// Level-map binarisation of a page: the grey level at every edge position of character-sized edge paths
// is spread over a fixed 41-pixel neighbourhood with falling weights, the weighted means form a map of
// local thresholds, and each pixel is compared with the map. Also the process's one table finder.
#include "documents/Quindle_Tables.h"

#include "CContours.h"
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
#include <cstring>
#include <vector>

Quindle_Tables g_Tables QUINDLE_INIT_ORDER(QUINDLE_ORDER_LAYOUT);

namespace {

using quindle::contours::kSteps;
using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

// Reach of the spread: 7 pixels straight, 3 diagonally.
constexpr int kReach = 7;
// Edge positions this light or lighter say nothing about the ink.
constexpr int kMaxEdgeGrey = 230;
// The sums are kept for the 15 rows a position reaches in a ring of 16 rows, each with a border of
// kReach columns on both sides so that the spread along a row needs no bounds checks.
constexpr int kRingRows = 16;
static_assert(kRingRows > 2 * kReach && (kRingRows & (kRingRows - 1)) == 0, "the ring holds a reach");

// One pixel of the spread within a row: column offset and weight.
struct Tap {
    int dx;
    uint32_t weight;
};
// The spread row by row (dy = -7 .. 7): 256 at the position and 128 >> (k - 1) at k = 1..7 pixels straight
// up, down, left and right; 96, 36 and 12 at 1, 2 and 3 pixels diagonally. 41 pixels in all.
struct SpreadRow {
    int n;
    Tap taps[15];
};
constexpr std::array<SpreadRow, 2 * kReach + 1> makeSpread() {
    std::array<SpreadRow, 2 * kReach + 1> rows{};
    SpreadRow& mid = rows[kReach];
    mid.taps[mid.n++] = {0, 256};
    for (int k = 1; k <= kReach; ++k) {
        mid.taps[mid.n++] = {-k, 256u >> k};
        mid.taps[mid.n++] = {k, 256u >> k};
    }
    constexpr uint32_t kDiagonal[3] = {96, 36, 12};
    for (int k = 1; k <= kReach; ++k)
        for (int side : {-1, 1}) {
            SpreadRow& r = rows[kReach + side * k];
            r.taps[r.n++] = {0, 256u >> k};
            if (k <= 3) {
                r.taps[r.n++] = {-k, kDiagonal[k - 1]};
                r.taps[r.n++] = {k, kDiagonal[k - 1]};
            }
        }
    return rows;
}
constexpr std::array<SpreadRow, 2 * kReach + 1> kSpread = makeSpread();

// Weighted grey sum and weight of one map pixel, side by side so that a tap touches one place.
struct Accum {
    uint32_t sum;
    uint32_t weight;
};

// Edge positions of one page sorted by row: the positions of row y are xg[rowStart[y]] to
// xg[rowStart[y + 1] - 1], each the column in the low 24 bits and the grey in the high 8.
struct RowSortedEdges {
    std::vector<uint32_t> xg;
    std::vector<int> rowStart;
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

// The edge positions of the taken paths whose grey is below 230, sorted by row (a counting sort); the
// number of positions walked goes to walked.
RowSortedEdges edgeGreys(int buf, const CImage& grey, int minLength, int maxLength, int minArea, int maxWidth,
                         int maxHeight, float minGradient, long long& walked) {
    const int w = grey.GetWidth(), h = grey.GetHeight();
    const RowTable<const BYTE> px(grey);
    const CContours& store = mainContours;
    const SPOT_INFO* const spots = store.pSpots[buf];
    const int nSpots = spots ? std::min(store.nSpots[buf], store.maxSpotIdx[buf] + 1) : 0;
    size_t room = 0;
    for (int i = 0; i < nSpots; ++i)
        if (takesSpot(spots[i], minLength, maxLength, minArea, maxWidth, maxHeight, minGradient))
            room += spots[i].PathLen;
    // Unsorted: the row, then the column and grey.
    std::vector<std::pair<int, uint32_t>> found;
    found.reserve(room);
    RowSortedEdges out;
    out.rowStart.assign(static_cast<size_t>(h) + 1, 0);
    walked = 0;
    for (int i = 0; i < nSpots; ++i) {
        const SPOT_INFO& s = spots[i];
        if (!takesSpot(s, minLength, maxLength, minArea, maxWidth, maxHeight, minGradient))
            continue;
        int x = s.StartX, y = s.StartY;
        for (UINT32 k = 0; k < s.PathLen; ++k) {
            if (x >= 0 && x < w && y >= 0 && y < h) {
                ++walked;
                // The 2 x 2 mean takes only pixels of the page: at the last column or row it is the mean
                // of the two (at the corner, the one) that are there.
                const int right = x + 1 < w, below = y + 1 < h;
                const BYTE* row = px[y];
                int sum = row[x] + (right ? row[x + 1] : 0);
                if (below) {
                    const BYTE* next = px[y + 1];
                    sum += next[x] + (right ? next[x + 1] : 0);
                }
                sum <<= 2 - right - below; // n = 1, 2 or 4 pixels
                const int g = sum >> 2;
                if (g < kMaxEdgeGrey) {
                    found.emplace_back(y, static_cast<uint32_t>(x) | static_cast<uint32_t>(g) << 24);
                    ++out.rowStart[static_cast<size_t>(y) + 1];
                }
            }
            const BYTE c = s.pPath[k];
            x += kSteps.dx[c];
            y += kSteps.dy[c];
        }
    }
    for (int y = 0; y < h; ++y)
        out.rowStart[static_cast<size_t>(y) + 1] += out.rowStart[static_cast<size_t>(y)];
    std::vector<int> fillAt(out.rowStart.begin(), out.rowStart.end() - 1);
    out.xg.resize(found.size());
    for (const auto& [y, xg] : found)
        out.xg[static_cast<size_t>(fillAt[static_cast<size_t>(y)]++)] = xg;
    return out;
}

} // namespace

void Quindle_Tables::BuildEdgeLevelMap(int buf, CImage& grey, CImage& levelMap, int minLength, int maxLength,
                                       int minArea, int maxWidth, int maxHeight, float minGradient) {
    CStopWatch watch;
    if (!hasPixels(grey, 8) || !hasPixels(levelMap, 8) || grey.GetWidth() != levelMap.GetWidth() ||
        grey.GetHeight() != levelMap.GetHeight() || buf < 0 || buf >= CContours::kBuffers ||
        grey.GetWidth() >= (1 << 24))
        return;
    const int w = grey.GetWidth(), h = grey.GetHeight();
    long long walked = 0;
    const RowSortedEdges edges = edgeGreys(buf, static_cast<const CImage&>(grey), minLength, maxLength,
                                           minArea, maxWidth, maxHeight, minGradient, walked);

    // Rows are finished in order: before row y is written, the positions of rows up to y + 7 have been
    // spread, and the ring row of y is cleared for row y + 16.
    const int pw = w + 2 * kReach;
    std::vector<Accum> ring(static_cast<size_t>(kRingRows) * pw, Accum{0, 0});
    auto ringRow = [&](int y) {
        return ring.data() + static_cast<size_t>(y & (kRingRows - 1)) * pw + kReach;
    };
    auto spreadRow = [&](int ey) {
        const int dyFirst = std::max(-kReach, -ey), dyLast = std::min(kReach, h - 1 - ey);
        for (int i = edges.rowStart[static_cast<size_t>(ey)]; i < edges.rowStart[static_cast<size_t>(ey) + 1];
             ++i) {
            const int ex = static_cast<int>(edges.xg[static_cast<size_t>(i)] & 0xFFFFFF);
            const uint32_t g = edges.xg[static_cast<size_t>(i)] >> 24;
            for (int dy = dyFirst; dy <= dyLast; ++dy) {
                Accum* const row = ringRow(ey + dy) + ex;
                const SpreadRow& taps = kSpread[static_cast<size_t>(dy + kReach)];
                for (int t = 0; t < taps.n; ++t) {
                    Accum& a = row[taps.taps[t].dx];
                    a.sum += g * taps.taps[t].weight;
                    a.weight += taps.taps[t].weight;
                }
            }
        }
    };
    const RowTable<BYTE> map(levelMap);
    for (int ey = 0; ey < std::min(kReach, h); ++ey)
        spreadRow(ey);
    for (int y = 0; y < h; ++y) {
        if (y + kReach < h)
            spreadRow(y + kReach);
        Accum* const acc = ringRow(y);
        BYTE* const __restrict out = map[y];
        for (int x = 0; x < w; ++x)
            if (acc[x].weight)
                out[x] = static_cast<BYTE>(std::min<uint32_t>(acc[x].sum / acc[x].weight, 255));
        std::memset(static_cast<void*>(acc - kReach), 0, sizeof(Accum) * static_cast<size_t>(pw));
    }
    Trace("Total Pixels = %d   -  Time = %7.1fms\n", static_cast<int>(std::min<long long>(walked, INT32_MAX)),
          watch.ElapsedMicro() / 1000.0);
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
