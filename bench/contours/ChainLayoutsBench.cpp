// Chain-level layout passes over a card's worth of text lines: one trial turn of the chains of three
// buffers (save, turn and re-measure, restore), the car-plate line search and the character boxes of
// a field gathered from three buffers.
#include "CContours.h"

#include "QuindleOcr.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kCardW = 1011, kCardH = 638;
constexpr int kLines = 20, kGlyphs = 30, kGlyphW = 14, kGlyphH = 21, kPitch = 30, kLinePitch = 30;

// A glyph box spot with two minimum points (middle of its top and bottom edges); no path.
int addGlyph(CContours& store, int buf, int l, int t, int w, int h) {
    const int idx = store.nSpots[buf]++;
    SPOT_INFO& s = store.pSpots[buf][idx];
    std::memset(&s, 0, sizeof s);
    s.Left = static_cast<UINT16>(l), s.Top = static_cast<UINT16>(t);
    s.Right = static_cast<UINT16>(l + w - 1), s.Bottom = static_cast<UINT16>(t + h - 1);
    s.CenterX = l + (w - 1) * 0.5f, s.CenterY = t + (h - 1) * 0.5f;
    s.Flags = SF_CLOSED | SF_OUTER | SF_TRACED;
    s.GradAv = 100;
    s.Kind = 3;
    s.EndLink = s.StartLink = s.PrevInChain = s.NextInChain = s.ChainIndex = s.OuterSpot = -1;
    s.FirstCorner.index = store.nCorners[2][buf];
    s.nCorners = 2;
    for (int k = 0; k < 2; ++k) {
        PATH_MINMAX& p = store.MinMaxPoints(buf)[store.nCorners[2][buf]++];
        p = PATH_MINMAX{};
        p.X = s.CenterX;
        p.Y = k ? s.Bottom : s.Top;
        p.Flags = 1;
    }
    return idx;
}

// Lines of glyphs in buffers 0 to 2, each a measured chain; spots registered in the grid of the store.
void fillCard(CContours& store, int glyphH, int lines, int linePitch) {
    store.imgWidth = kCardW;
    store.imgHeight = kCardH;
    store.InitSpotsSort(kCardW, kCardH, 3, 33);
    for (int b = 0; b < 3; ++b) {
        store.Heap_Clear(b);
        store.nChains[b] = store.firstChain[b] = 0;
        store.nCorners[2][b] = 0;
        for (int l = 0; l < lines; ++l) {
            int prev = -1, first = -1;
            for (int g = 0; g < kGlyphs; ++g) {
                const int id =
                    addGlyph(store, b, 20 + kPitch * g, 20 + linePitch * l + g / 3, kGlyphW, glyphH);
                if (b == 1)
                    store.Add_gSpot(static_cast<unsigned>(id), store.pSpots[b][id].Left,
                                    store.pSpots[b][id].Bottom);
                if (prev >= 0) {
                    store.pSpots[b][prev].NextInChain = static_cast<INT16>(id);
                    store.pSpots[b][id].PrevInChain = static_cast<INT16>(prev);
                } else {
                    first = id;
                }
                prev = id;
            }
            const int c = store.nChains[b]++;
            store.pChains[b][c] = CHAIN_INFO{};
            store.pChains[b][c].FirstSpot = static_cast<INT16>(first);
            store.Calc_Chain_Parameters(b, first, c, true, 0.0f);
        }
    }
}

void BM_TrialRotation(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    fillCard(*store, kGlyphH, kLines, kLinePitch);
    float sum = 0;
    for (auto _ : state) {
        store->Keep_Chains_Info();
        sum += store->Rotate_Chains_Info(-0.02f, kCardW / 2, kCardH / 2);
        store->Recover_Chains_Info();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 3 * kLines * kGlyphs);
}
BENCHMARK(BM_TrialRotation)->Unit(benchmark::kMicrosecond);

// Plate-sized characters (40 high) in ten lines of buffer 1.
void BM_PlateLines(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    fillCard(*store, 40, 10, 60);
    int plates = 0;
    for (auto _ : state) {
        for (int c = 0; c < store->nChains[1]; ++c) {
            store->pChains[1][c].Stat = kChainValid;
            store->pChains[1][c].LinkedChain = -1;
        }
        plates += store->ConnectChains_forPlates(1, kCardW, kCardH, 10.0f, 25);
    }
    benchmark::DoNotOptimize(plates);
    state.SetItemsProcessed(state.iterations() * 10 * kGlyphs);
}
BENCHMARK(BM_PlateLines)->Unit(benchmark::kMicrosecond);

// One field line found in all three buffers.
void BM_CharsFromSpots(benchmark::State& state) {
    auto store = std::make_unique<CContours>();
    fillCard(*store, kGlyphH, 1, kLinePitch);
    int chains[3] = {0, 0, 0};
    std::vector<OCR_RES> out(64);
    const RECT field{0, 0, kCardW - 1, 80};
    int n = 0;
    for (auto _ : state)
        n += store->LocateCharsFromSpots(field, chains, out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations() * 3 * kGlyphs);
}
BENCHMARK(BM_CharsFromSpots)->Unit(benchmark::kMicrosecond);

} // namespace
