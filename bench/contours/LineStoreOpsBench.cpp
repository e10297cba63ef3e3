// Line-store operations over card-sized inputs: the horizontal runs of a line-segmentation buffer
// (Locate_HLines_Chains, in pieces per second) on a drawn card of dashed rules and text strokes and on
// the collected contours of real card fronts, and the painting out of vertical rules (CleanVlines, in
// rule rows per second).
#include "CContours.h"

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/StoreSizing.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCardW = 1011, kCardH = 638;
constexpr int kBuf = 0;
constexpr int kThreshold = 128;

CContours& store() {
    static std::unique_ptr<CContours> s = [] {
        auto c = std::make_unique<CContours>();
        bench_stores::sizeFor(*c, kCardW, kCardH);
        return c;
    }();
    return *s;
}

// A card of 24 dashed rules and, between them, rows of short strokes the size of text.
CImage dashedCard() {
    CImage img(kCardW, kCardH, 8);
    img.Set(220);
    auto box = [&](int l, int t, int r, int b) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                *img.GetPtrXY(x, y) = 30;
    };
    for (int row = 0; row < 24; ++row) {
        const int y = 12 + row * 26;
        for (int x = 10; x + 14 < kCardW - 10; x += 20)
            box(x, y, x + 13, y + 2);
        for (int x = 14; x + 6 < kCardW - 10; x += 11)
            box(x, y + 10, x + 6, y + 11 + (x % 3));
    }
    return img;
}

// Collects img into the buffer, sized for it, as the y-gradient segmentation does and keeps the spot
// records; none when they filled the buffer (the rest of the image would go unmeasured).
std::vector<SPOT_INFO> collectPieces(CImage& img) {
    CContours& c = store();
    bench_stores::sizeFor(c, img.GetWidth(), img.GetHeight());
    CImage framed(img);
    CImage tags(img.GetWidth(), img.GetHeight(), 8);
    c.Fill_Frame(framed, 3);
    c.Build_Countours_TagLayyer(framed, tags, kThreshold);
    c.Collect_Contours(kBuf, tags, 0, kThreshold, 4, 0, 0, true);
    if (bench_stores::filled(c, kBuf))
        return {};
    c.Select_H_Lines(kBuf, 0);
    return std::vector<SPOT_INFO>(c.pSpots[kBuf], c.pSpots[kBuf] + c.nSpots[kBuf]);
}

void runHLines(benchmark::State& state, const std::vector<SPOT_INFO>& pieces) {
    CContours& c = store();
    const int n = static_cast<int>(pieces.size());
    if (n == 0) {
        state.SkipWithError("no pieces collected, or they filled the store");
        return;
    }
    for (auto _ : state) {
        // The runs change kinds, links and GradAv: every run starts from the collected records.
        state.PauseTiming();
        std::memcpy(static_cast<void*>(c.pSpots[kBuf]), pieces.data(), pieces.size() * sizeof(SPOT_INFO));
        c.nSpots[kBuf] = n;
        state.ResumeTiming();
        c.Locate_HLines_Chains(kBuf);
        benchmark::DoNotOptimize(c.nHLineChains);
    }
    state.counters["pieces"] = n;
    state.counters["runs"] = c.nHLineChains;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LocateHLinesChains_DashedCard(benchmark::State& state) {
    CImage img = dashedCard();
    runHLines(state, collectPieces(img));
}
BENCHMARK(BM_LocateHLinesChains_DashedCard)->Unit(benchmark::kMillisecond);

void BM_LocateHLinesChains_Card(benchmark::State& state, std::string name) {
    CImage img;
    if (!bench_images::importSharedGrey(img, name)) {
        state.SkipWithError("image not readable");
        return;
    }
    runHLines(state, collectPieces(img));
}

// Forty rules over the full height of a card, eight of them slanted; every rule row is darker than its
// surroundings, so each walked row is repainted.
void BM_CleanVlines_Card(benchmark::State& state) {
    CContours& c = store();
    for (int b = 0; b < 3; ++b)
        c.Clear_V_Lines(b);
    CImage img(kCardW, kCardH, 8);
    long long rows = 0;
    for (int i = 0; i < 40; ++i) {
        const int x = 20 + i * 24, slant = i % 5 == 0 ? 12 : 0;
        c.Add_V_line(i % 3, x, 0, x + slant, kCardH - 1);
        rows += kCardH - 1;
    }
    for (auto _ : state) {
        state.PauseTiming();
        img.Set(200);
        for (int y = 0; y < kCardH; ++y)
            for (int i = 0; i < 40; ++i)
                img.GetPtrXY(0, y)[20 + i * 24 + (i % 5 == 0 ? 12 * y / (kCardH - 1) : 0)] = 60;
        state.ResumeTiming();
        c.CleanVlines(img, 20);
        benchmark::DoNotOptimize(img.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CleanVlines_Card)->Unit(benchmark::kMicrosecond);

const bool g_registered = [] {
    for (const char* file : {"cards/id_card_td1_a_front.png", "cards/rp_card_td1_front.png"}) {
        if (!std::filesystem::exists(bench_images::sharedFile(file)))
            continue;
        benchmark::RegisterBenchmark((std::string("BM_LocateHLinesChains/") + file).c_str(),
                                     BM_LocateHLinesChains_Card, std::string(file))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
