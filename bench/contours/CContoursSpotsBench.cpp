// Spots from the point lists of a card's worth of edges, and the length minimisation of a buffer of
// 4-connected character outlines, as the edge pipeline and the minima-zone binarisation run them.
#include "CContours.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A card at 300 DPI carries some 3,000 edges; each here is a gentle curve of 60 points.
constexpr int kEdges = 3000;
constexpr int kEdgePoints = 60;

void BM_AddChainFromCoords(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    std::vector<std::vector<int>> halves(kEdges);
    for (int e = 0; e < kEdges; ++e) {
        const int x0 = 10 + (e % 60) * 16, y0 = 10 + (e / 60) * 12;
        for (int i = 0; i < kEdgePoints; ++i) {
            const int x = x0 + i / 4, y = y0 + i / 8;
            halves[e].push_back((y << 16) | x);
            halves[e].push_back(0);
        }
    }
    store->InitSpotsSort(1011, 638, 3, 33);
    for (auto _ : state) {
        store->InitSpotsSort(1011, 638, 3, 33);
        for (int e = 0; e < kEdges; ++e) {
            std::vector<int>& h = halves[e];
            benchmark::DoNotOptimize(
                store->AddChainFromCoords(0, e, h.data(), static_cast<int>(h.size()), nullptr, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEdges * kEdgePoints);
}
BENCHMARK(BM_AddChainFromCoords)->Unit(benchmark::kMicrosecond);

// Outlines of 3,000 character-sized blobs: 4-connected staircases round a 14 x 20 box.
void BM_MinimizeAllSpots(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    std::vector<BYTE> outline;
    for (int i = 0; i < 7; ++i)
        outline.insert(outline.end(), {kCodeRight, kCodeRight, kCodeDown, kCodeDown, kCodeDown});
    for (int i = 0; i < 7; ++i)
        outline.insert(outline.end(), {kCodeLeft, kCodeLeft, kCodeUp, kCodeUp, kCodeUp});
    const int spots = kEdges;
    int left = 0;
    BYTE* heap = store->Heap_GetFreeSpace(0, left);
    for (int s = 0; s < spots; ++s) {
        std::memcpy(heap + s * outline.size(), outline.data(), outline.size());
        SPOT_INFO& r = store->pSpots[0][s];
        std::memset(&r, 0, sizeof r);
        r.pPath = heap + s * outline.size();
    }
    store->Heap_AllocSpace(0, static_cast<int>(spots * outline.size()));
    store->nSpots[0] = spots;
    const std::vector<BYTE> original(heap, heap + spots * outline.size());
    for (auto _ : state) {
        std::memcpy(heap, original.data(), original.size());
        for (int s = 0; s < spots; ++s) {
            store->pSpots[0][s].PathLen = static_cast<UINT32>(outline.size());
            store->pSpots[0][s].Flags = 0;
        }
        store->Minimize_All_Spots(0);
        benchmark::DoNotOptimize(store->pSpots[0][0].PathLen);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(original.size()));
}
BENCHMARK(BM_MinimizeAllSpots)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A full buffer of traced character outlines spread over a card: the nesting test of the inverted
// print decision compares every pair.
void BM_IsItInversField(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    const int spots = 4000;
    for (int s = 0; s < spots; ++s) {
        SPOT_INFO& r = store->pSpots[0][s];
        std::memset(&r, 0, sizeof r);
        r.Left = static_cast<UINT16>((s * 37) % 1000);
        r.Top = static_cast<UINT16>((s * 53) % 620);
        r.Right = static_cast<UINT16>(r.Left + 6 + s % 9);
        r.Bottom = static_cast<UINT16>(r.Top + 10 + s % 7);
        r.Flags = SF_CLOSED | SF_TRACED | ((s % 5) ? 0 : SF_INVERS);
        r.PathLen = 60;
        r.GradAv = 40;
    }
    store->nSpots[0] = spots;
    for (auto _ : state)
        benchmark::DoNotOptimize(store->IsIt_Invers_Field(0));
    state.SetItemsProcessed(state.iterations() * spots);
}
BENCHMARK(BM_IsItInversField)->Unit(benchmark::kMicrosecond);

} // namespace
