// Feature extraction (min/max points, direction signatures, table lines) over the contours of a card,
// and the threshold map drawn from the same contours.
#include "CChains.h"
#include "CContours.h"

#include "CImage.h"
#include "Trace.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Collects the contours of one card into a store on first use, then times two jobs that read them:
// feature extraction and the drawing of a threshold map. Both benchmarks reach the same store
// through card(), so the collection itself is outside both timings. Feature extraction marks the
// spots it visits, which is why its loop puts the store back with reset() while the clock is
// paused.
constexpr int kThreshold = 128;

using bench_images::setPixelsProcessed;

// The grey card image, or a synthetic card of letter-sized blocks when the shared folder is missing.
std::unique_ptr<CImage> cardImage() {
    auto img = std::make_unique<CImage>();
    if (bench_images::importSharedGrey(*img, "cards/id_card_td1_a_front.png"))
        return img;
    // Whatever a failed import left behind is dropped for a new image of known size and depth.
    img = std::make_unique<CImage>(1011, 638, 8);
    for (int y = 0; y < 638; ++y) {
        BYTE* p = img->GetPtrXY(0, y);
        for (int x = 0; x < 1011; ++x) {
            // Dark cells are 12 of every 18 columns in rows 12 to 31 of each 40-row band. At y =
            // 52 (52 % 40 = 12), x = 54 to 65 is dark and 66 to 71 light. The two greys, 40 and
            // 200, lie on either side of kThreshold.
            const bool letter = (y % 40) >= 12 && (y % 40) < 32 && x > 40 && x < 971 && x % 18 < 12;
            p[x] = letter ? 40 : 200;
        }
    }
    return img;
}

struct CardContours {
    // Members are initialised in declaration order before the constructor body runs, so the body
    // can already read the image size and fill the store.
    std::unique_ptr<CImage> grey = cardImage();
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
    std::vector<UINT32> flags;
    CardContours() {
        const int w = grey->GetWidth(), h = grey->GetHeight();
        // The frame is painted into a copy, because the map benchmark later reads the unframed
        // grey image.
        CImage framed(*grey), tags(w, h, 8);
        store->Fill_Frame(framed, 1);
        store->Build_Countours_TagLayyer(framed, tags, kThreshold);
        store->Collect_Contours(0, tags, 1, kThreshold, 0, 0, 0, true);
        for (int i = 0; i < store->nSpots[0]; ++i) {
            SPOT_INFO& s = store->pSpots[0][i];
            s.Level = 1; // each spot its own path
            s.EndLink = s.StartLink = -1;
            s.GradAv = 60;
            // Saved in spot order, so reset() can write each value back by the same index. It
            // needs nSpots[0] to be no larger than it was here.
            flags.push_back(s.Flags);
        }
    }
    // The spots as collected, before a run marked them.
    void reset() {
        for (int i = 0; i < store->nSpots[0]; ++i)
            store->pSpots[0][i].Flags = flags[static_cast<size_t>(i)];
        // Lines found by one run must not be present when the next begins; the "lines" counter
        // then describes the last run alone.
        store->tableLines[0].RemoveAll();
        store->nVLines[0] = 0;
    }
};

CardContours& card() {
    static CardContours c;
    return c;
}

void quietTrace(const char*, void*) {}

void BM_FeatureExtruct(benchmark::State& state) {
    CardContours& c = card();
    const int w = c.grey->GetWidth(), h = c.grey->GetHeight();
    CImage grad(w, h, 16);
    CChains chains(w, h);
    chains.m_pContours = c.store.get();
    // The empty sink is in place for the whole loop, so the time does not depend on where trace
    // text would otherwise go.
    const QuindleTraceSink previous = SetTraceSink(&quietTrace, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
        chains.Feature_Extruct(0, grad, c.store.get(), c.store->nSpots[0], state.range(0) != 0, 300);
        benchmark::DoNotOptimize(c.store->nCorners[2][0]);
    }
    SetTraceSink(previous, nullptr);
    state.counters["spots"] = c.store->nSpots[0];
    state.counters["minmax"] = c.store->nCorners[2][0];
    state.counters["lines"] = c.store->tableLines[0].count;
    setPixelsProcessed(state, w, h);
}
BENCHMARK(BM_FeatureExtruct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ThresholdMapFromContours(benchmark::State& state) {
    CardContours& c = card();
    const int w = c.grey->GetWidth(), h = c.grey->GetHeight();
    CImage map(w, h, 8);
    for (auto _ : state) {
        // Clearing is part of the timed work: each drawing starts from an all-zero map.
        std::memset(map.GetBits(), 0, map.GetSize());
        c.store->Draw_All_Contours_OnTimg(0, *c.grey, map, 20, 180, 0, 0.0f, false);
        benchmark::DoNotOptimize(map.GetBits()[0]);
    }
    setPixelsProcessed(state, w, h);
}
BENCHMARK(BM_ThresholdMapFromContours)->Unit(benchmark::kMillisecond);

} // namespace
