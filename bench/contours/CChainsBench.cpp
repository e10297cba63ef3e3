// The chain geometry over a card's worth of edges: linking the ends of broken rings and closing them
// into edge chains, and the per-spot geometry of the feature extraction (coordinates, smoothing, cubic
// directions, changes of direction, corners, direction function).
#include "CChains.h"
#include "CContours.h"
#include "contours/ChainCodeSteps.h"

#include "CImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Writes chain-coded ring outlines straight into a contour store, with no image to trace, and
// times two passes over them. The linking pass refills the store in every iteration, registers and
// draws all the edge ends, and only then searches for partners and marks the closed rings. The
// geometry pass stores whole closed rings once and takes each through the steps in a fixed order,
// with the chain object holding the working data between calls. The card size below sets the label
// image and both chain objects.
constexpr int kCardW = 1011, kCardH = 638;

// Writes a spot through consecutive 8-connected points, as the edge pipeline leaves it: start, end,
// box, 50 codes of room behind the path.
int addEdge(CContours& store, int buf, const std::vector<std::pair<int, int>>& pts) {
    int left = 0;
    BYTE* at = store.Heap_GetFreeSpace(buf, left);
    const int idx = store.nSpots[buf];
    SPOT_INFO& s = store.pSpots[buf][idx];
    std::memset(&s, 0, sizeof s);
    int n = 0;
    int l = pts[0].first, r = l, t = pts[0].second, b = t;
    for (size_t i = 1; i < pts.size(); ++i) {
        const int dx = pts[i].first - pts[i - 1].first, dy = pts[i].second - pts[i - 1].second;
        // The step picks a cell of a 3 x 3 table: right (1, 0) gives 5, up-left (-1, -1) gives 0,
        // and 4 would be no move. Points must therefore differ and touch; a jump of two pixels
        // would read a wrong cell or leave the table.
        at[n++] = quindle::contours::kMoveCode[3 * (dy + 1) + (dx + 1)];
        l = std::min(l, pts[i].first), r = std::max(r, pts[i].first);
        t = std::min(t, pts[i].second), b = std::max(b, pts[i].second);
    }
    // The codes are written into free space first and claimed here, once their number is known.
    // This has to happen before the next edge asks for space.
    store.Heap_AllocSpace(buf, n + 50);
    s.pPath = at;
    s.PathLen = static_cast<UINT32>(n);
    s.StartX = s.OrgX = static_cast<INT16>(pts.front().first);
    s.StartY = s.OrgY = static_cast<INT16>(pts.front().second);
    s.EndX = static_cast<INT16>(pts.back().first);
    s.EndY = static_cast<INT16>(pts.back().second);
    s.Left = static_cast<UINT16>(l), s.Right = static_cast<UINT16>(r);
    s.Top = static_cast<UINT16>(t), s.Bottom = static_cast<UINT16>(b);
    // -1 means no link, since 0 is a valid spot index.
    s.EndLink = s.StartLink = -1;
    s.GradAv = 60;
    store.nSpots[buf] = idx + 1;
    return idx;
}

std::vector<std::pair<int, int>> arcPoints(double cx, double cy, double r, double from, double to) {
    std::vector<std::pair<int, int>> pts;
    // Steps of at most a quarter pixel along the arc, so rounded neighbours always touch. For r =
    // 6 from 8 to 112 degrees, 43.6 is cut to 43 and becomes 44 steps.
    const int steps = static_cast<int>((to - from) / 360.0 * 2 * M_PI * r * 4) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double a = (from + (to - from) * i / steps) * M_PI / 180.0;
        // The sine is subtracted because rows grow downwards, so angles run anticlockwise on
        // screen.
        const std::pair<int, int> p{static_cast<int>(std::lround(cx + r * std::cos(a))),
                                    static_cast<int>(std::lround(cy - r * std::sin(a)))};
        // Several steps round to the same pixel; repeats are dropped because a zero move has no
        // direction.
        if (pts.empty() || pts.back() != p)
            pts.push_back(p);
    }
    return pts;
}

// About 1,000 character-sized rings over a card, each broken into three arcs: 3,000 edges.
std::vector<std::vector<std::pair<int, int>>> cardArcs() {
    std::vector<std::vector<std::pair<int, int>>> arcs;
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 50; ++col) {
            // Radii run from 6 to 9 on a pitch of 20 by 31, so neighbouring rings stay apart and
            // all of them lie inside the card.
            const double cx = 12 + col * 20, cy = 14 + row * 31, r = 6 + (row + col) % 4;
            // Each arc covers 104 of its 120 degrees, leaving gaps of 16 degrees, about 1.7 pixels
            // at radius 6 and 2.5 at radius 9, for the search to bridge.
            for (int k = 0; k < 3; ++k)
                arcs.push_back(arcPoints(cx, cy, r, 120.0 * k + 8, 120.0 * k + 112));
        }
    return arcs;
}

void BM_LinkAndMarkEdgeChains(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    CImage labels(kCardW, kCardH, 32);
    const auto arcs = cardArcs();
    int spots = 0;
    for (auto _ : state) {
        // Linking changes the records, so each iteration starts from fresh ones; the refill is
        // part of the measured time.
        store->Heap_Clear(0);
        for (const auto& arc : arcs)
            addEdge(*store, 0, arc);
        spots = store->nSpots[0];
        CChains chains(kCardW, kCardH);
        chains.m_pContours = store.get();
        SPOT_INFO* s = store->pSpots[0];
        labels.Set(0);
        for (int i = 0; i < spots; ++i) {
            chains.Add_gChain(i, s[i].OrgX, s[i].OrgY, CChains::kStartEndTag);
            chains.Add_gChain(i, s[i].EndX, s[i].EndY, CChains::kOtherEndTag);
            store->DrawSpotPath32(i, &s[i], labels);
        }
        // A separate loop, because a spot's partner may have a higher index and must already be
        // registered and drawn.
        for (int i = 0; i < spots; ++i)
            chains.FindCloseEdges(s, i, labels);
        chains.MarkClosedSpots(0, store.get(), spots);
        benchmark::DoNotOptimize(s[0].Flags);
    }
    state.SetItemsProcessed(state.iterations() * spots);
    state.counters["spots"] = spots;
}
BENCHMARK(BM_LinkAndMarkEdgeChains)->Unit(benchmark::kMillisecond);

void BM_SpotPathGeometry(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    store->Heap_Clear(0);
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 50; ++col) {
            auto pts = arcPoints(12 + col * 20, 14 + row * 31, 6 + (row + col) % 4, 0, 360);
            // The full turn ends on its starting pixel. Dropping that point leaves the closing
            // step out of the path, and SF_CLOSED marks the ring as closed instead.
            pts.pop_back();
            const int i = addEdge(*store, 0, pts);
            store->pSpots[0][i].Flags = SF_CLOSED;
        }
    const int spots = store->nSpots[0];
    CChains chains(kCardW, kCardH);
    chains.m_bClosedPath = 1;
    long long points = 0;
    for (auto _ : state) {
        points = 0;
        for (int i = 0; i < spots; ++i) {
            int n = 0;
            // Sets n, the point count that all later steps take. Each step works on what the
            // earlier ones left in chains, so the order matters and one spot must be finished
            // before the next.
            chains.Path2Coords(store->pSpots[0], i, n);
            chains.SmoothXYCoordinates(n);
            chains.Set_VectorLength(n);
            chains.CalcPathSlopsK4_N3(store->pSpots[0], i, n);
            float total = 0;
            chains.CalcPathSlopsGradients(total, n);
            benchmark::DoNotOptimize(chains.Select_Corners(n, false, 60));
            chains.NormalizeDirFunc(n, false);
            points += n;
        }
    }
    // points is reset in each iteration, so it holds one pass over the spots and is multiplied by
    // the iterations here.
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_SpotPathGeometry)->Unit(benchmark::kMillisecond);

} // namespace
