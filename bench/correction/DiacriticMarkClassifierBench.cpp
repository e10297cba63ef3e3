// The diacritic-mark classifier per candidate, on the tag candidates the tag search finds on the shared
// card front (labels with ö, ü and é), read as the search reads it: 8-bit luminance, German rules. The
// candidate boxes are rebuilt from the search's candidate tables the way the search widens them before it
// classifies: the mark's box grown by a pixel and stretched over the width of its letter.
#include "CContours.h"
#include "DiacriticMarks.h"
#include "DocumentGlobals.h"
#include "QuindleFilters.h"
#include "imaging/edges/KeptImages.h"
#include "support/BenchImages.h"
#include "support/StoreSizing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kStateGermany = 15;

struct CardCandidates {
    CImage image;
    std::vector<RECT> boxes;
};

RECT widenedBox(const TAG_CANDIDATE& t) {
    RECT box{t.Box[0], t.Box[1], t.Box[2], t.Box[3]};
    const int buf = t.bufN;
    if (buf < CContours::kBuffers && mainContours.pSpots[buf] && t.CharSpot < mainContours.nSpots[buf]) {
        const SPOT_INFO& letter = mainContours.pSpots[buf][t.CharSpot];
        box.left = std::min<LONG>(box.left, letter.Left);
        box.right = std::max<LONG>(box.right, letter.Right);
    }
    return box;
}

const CardCandidates* cardCandidates() {
    static CardCandidates c;
    static bool tried = false;
    if (!tried) {
        tried = true;
        CImage grey;
        if (!bench_images::importSharedGrey(grey, "cards/id_card_td1_a_front.png"))
            return nullptr;
        g_docGroup = 3, g_docState = kStateGermany, g_passportState = -1;
        c.image = grey;
        CImage work(grey), grad, edges;
        bench_stores::sizeCannyFor(grey);
        fnQuindle_LocateCharsViaGradOptimized(work, grad, edges, nullptr, false, false);
        for (int i = 0; i < mainContours.nTagCands; ++i)
            c.boxes.push_back(widenedBox(mainContours.tagCands[i]));
        for (int i = 0; i < mainContours.nLowTagCands; ++i)
            c.boxes.push_back(widenedBox(mainContours.lowTagCands[i]));
        // The search may have turned the image it was given; the boxes refer to that one.
        c.image = work;
    }
    return c.boxes.empty() ? nullptr : &c;
}

void BM_ClassifyDiacriticMarkPerCandidate(benchmark::State& state) {
    const CardCandidates* c = cardCandidates();
    if (!c) {
        state.SkipWithError("no card front in the shared data, or no tag candidates on it");
        return;
    }
    g_docGroup = 3, g_docState = kStateGermany, g_passportState = -1;
    CImage img(c->image);
    // A digest of every candidate's kind and level, to compare the results of two builds.
    unsigned long long digest = 0;
    int marked = 0;
    for (RECT box : c->boxes) {
        int level = 0;
        const int kind = ClassifyDiacriticMark(img, 0, &box, &level, false, false);
        digest = digest * 31 + static_cast<unsigned>(kind * 256 + level);
        marked += kind != 0;
    }
    size_t k = 0;
    for (auto _ : state) {
        RECT box = c->boxes[k];
        int level = 0;
        benchmark::DoNotOptimize(ClassifyDiacriticMark(img, 0, &box, &level, false, false));
        benchmark::DoNotOptimize(level);
        k = k + 1 == c->boxes.size() ? 0 : k + 1;
    }
    state.counters["candidates"] = static_cast<double>(c->boxes.size());
    state.SetLabel("digest " + std::to_string(digest) + ", " + std::to_string(marked) + " marked");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyDiacriticMarkPerCandidate);

} // namespace
