// Character-chain location on the contours of card fronts and of a page: the grid rebuilt for the
// buffer (PrepareForLocateChars) and the main locator with its spot marks and chain parameters, as the
// identification pipeline runs them per colour plane. Reported in spots per second.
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

constexpr int kThreshold = 128;
constexpr int kBuf = 0;

using bench_images::sharedFile;

CContours& store() {
    static std::unique_ptr<CContours> s = std::make_unique<CContours>();
    return *s;
}

// The spots of one image as collection leaves them, kept to restore the buffer before every run.
struct Collected {
    int width = 0, height = 0;
    std::vector<SPOT_INFO> spots;
};

// Collects the image into the buffer, sized for it (its paths stay in the buffer's heap), and keeps the
// records; null when the image is unreadable or filled the buffer (a part of the image measures nothing).
std::unique_ptr<Collected> collect(const std::string& name) {
    CImage img;
    if (!bench_images::importSharedGrey(img, name))
        return nullptr;
    CContours& c = store();
    bench_stores::sizeFor(c, img.GetWidth(), img.GetHeight());
    CImage tags(img.GetWidth(), img.GetHeight(), 8);
    c.Fill_Frame(img, 1);
    c.Build_Countours_TagLayyer(img, tags, kThreshold);
    c.Collect_Contours(kBuf, tags, 1, kThreshold, 0, 0, 0, true);
    if (bench_stores::filled(c, kBuf))
        return nullptr;
    c.PrepareSimpleCountours(kBuf);
    auto out = std::make_unique<Collected>();
    out->width = img.GetWidth();
    out->height = img.GetHeight();
    out->spots.assign(c.pSpots[kBuf], c.pSpots[kBuf] + c.nSpots[kBuf]);
    for (SPOT_INFO& s : out->spots) {
        s.GradAv = 100.0f;
        s.EndLink = s.StartLink = -1;
    }
    return out;
}

void BM_LocateChains(benchmark::State& state, std::string name) {
    const std::unique_ptr<Collected> src = collect(name);
    if (!src) {
        state.SkipWithError("image not readable, or its spots filled the store");
        return;
    }
    CContours& c = store();
    const int n = static_cast<int>(src->spots.size());
    for (auto _ : state) {
        // The locator changes kinds, links and flags: every run starts from the collected records.
        state.PauseTiming();
        std::memcpy(static_cast<void*>(c.pSpots[kBuf]), src->spots.data(),
                    src->spots.size() * sizeof(SPOT_INFO));
        c.nSpots[kBuf] = n;
        c.Clear_V_Lines(kBuf);
        c.delimiters[kBuf].RemoveAll();
        state.ResumeTiming();
        c.PrepareForLocateChars(kBuf, src->width, src->height, true);
        c.Locate_Characters_Chains_Optimized(kBuf, 1, 0, 1.5f, 0.0f, 0.5f);
        benchmark::DoNotOptimize(c.nChains[kBuf]);
    }
    state.counters["spots"] = n;
    state.counters["chains"] = c.nChains[kBuf];
    state.SetItemsProcessed(state.iterations() * n);
}

const bool g_registered = [] {
    for (const char* file : {"cards/id_card_td1_a_front.png", "cards/pp_td3_a_front.png",
                             "cards/rp_card_td1_front.png", "pages/eurotext.tif"}) {
        if (!std::filesystem::exists(sharedFile(file)))
            continue;
        benchmark::RegisterBenchmark((std::string("BM_LocateChains/") + file).c_str(), BM_LocateChains,
                                     std::string(file))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
