// The template location run on the shared card front id_card_td1_a_front against the general-cards
// templates measured on the five shared cards: the whole run, and its segmentation of the three planes,
// its grading and selection and its fitting of the lines to the chosen template timed apart; and the run
// as the card host makes it, on a copy of the templates with the scaled colour search, on each shared card
// upright and scaled by 0.85 (no OCR engine: the validation is off). Times read as milliseconds per card.
#include "CContours.h"
#include "CStatesId.h"
#include "QuindleIdentify.h"
#include "identify/LocateRun.h"

#include "CImage.h"
#include "identify/IdentifySettings.h"
#include "support/BenchImages.h"
#include "support/CardCopies.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace quindle::identify;
using bench_images::importShared;
using bench_images::setPixelsProcessed;

const char* const kCard = "cards/id_card_td1_a_front.png";

struct Scene {
    CImage card;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    std::vector<CHAIN_INFO> lines[3];
    bool ok = false;

    Scene() {
        CTemplateFile reader;
        CString version;
        ok = importShared(card, kCard) && card.GetBitCount() == 24 &&
             reader.ReadTemplateFile(CString(QUINDLE_CARD_TEMPLATES), version, &list, count) && count == 1;
    }
    ~Scene() {
        GlobalIdClass.SetTemplateList(nullptr, 0);
        CTemplateMem().FreeStateList(list, count);
        delete[] list;
    }
    STATES_LIST_ITEM& state() { return list[0]; }
    // The run up to its segmentation on card, the lines kept; false (the benchmark skipped) without the
    // shared card or the templates.
    bool segmentOnce(CImage& image, benchmark::State& state) {
        if (!ok) {
            state.SkipWithError("no shared card or card templates");
            return false;
        }
        DoLocateTemplate(image, list, 0, 1, kSegmentationOnly, nullptr, nullptr);
        keepLines();
        return true;
    }
    void keepLines() {
        for (int p = 0; p < 3; ++p)
            lines[p].assign(mainContours.pChains[p], mainContours.pChains[p] + mainContours.nChains[p]);
    }
    void restoreLines() {
        for (int p = 0; p < 3; ++p) {
            std::copy(lines[p].begin(), lines[p].end(), mainContours.pChains[p]);
            mainContours.nChains[p] = static_cast<int>(lines[p].size());
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_DoLocateTemplate(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no shared card or card templates");
        return;
    }
    for (auto _ : state) {
        CImage card(s.card);
        DoLocateTemplate(card, &s.state(), 0, 1, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(g_lastLocateRun.selected);
    }
    setPixelsProcessed(state, s.card);
}
BENCHMARK(BM_DoLocateTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Segmentation without the per-plane grading (fitting mode 2 grades no plane).
void BM_LocateSegmentation(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no shared card or card templates");
        return;
    }
    const int fitting = s.state().Param4;
    s.state().Param4 = 2;
    GlobalIdClass.SetTemplateList(s.state().Templates, s.state().nTemplates);
    F_POINT corners[12];
    for (auto _ : state) {
        CImage card(s.card);
        benchmark::DoNotOptimize(segmentPlanes(card, s.state(), false, false, corners));
    }
    s.state().Param4 = fitting;
    setPixelsProcessed(state, s.card);
}
BENCHMARK(BM_LocateSegmentation)->Unit(benchmark::kMillisecond)->UseRealTime();

// Grading of the three planes and the selection, on the lines of one segmentation.
void BM_LocateGrading(benchmark::State& state) {
    Scene& s = scene();
    CImage card(s.card);
    if (!s.segmentOnce(card, state))
        return;
    for (auto _ : state) {
        s.restoreLines();
        GlobalIdClass.SetTemplateList(s.state().Templates, s.state().nTemplates);
        for (int p = 0; p < 3; ++p)
            GlobalIdClass.GradeTemplatesOnPlane(p);
        benchmark::DoNotOptimize(GlobalIdClass.SelectTemplate(s.state().Param4, 1, &card));
    }
}
BENCHMARK(BM_LocateGrading)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fitting of the lines to the selected template.
void BM_LocateFitting(benchmark::State& state) {
    Scene& s = scene();
    CImage card(s.card);
    if (!s.segmentOnce(card, state))
        return;
    for (int p = 0; p < 3; ++p)
        GlobalIdClass.GradeTemplatesOnPlane(p);
    if (GlobalIdClass.SelectTemplate(s.state().Param4, 1, &card) < 0) {
        state.SkipWithError("no template selected");
        return;
    }
    for (auto _ : state) {
        s.restoreLines();
        fitLinesToTemplate(s.state().Param3);
        benchmark::DoNotOptimize(GlobalIdClass.m_publishedIndex);
    }
}
BENCHMARK(BM_LocateFitting)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the shared card (0 to 4, in the order of card_copies::sharedCards); range(1): the scale in
// thousandths. The run works on a copy of the templates, as the host has it.
void BM_LocateTemplateOnACopy(benchmark::State& state) {
    Scene& s = scene();
    CImage card;
    const std::string& name = card_copies::sharedCards()[static_cast<size_t>(state.range(0))];
    if (!s.ok || !card_copies::loadSharedCard(name, card)) {
        state.SkipWithError("no shared card or card templates");
        return;
    }
    CImage copy(card);
    if (state.range(1) != 1000)
        card_copies::makeCopy(card, {card_copies::Change::Scale, state.range(1) / 1000.0}, copy);
    const bool saved = g_bTemplateInMemory;
    fnQuindle_SetDeviceProperties(true, false);
    fnOCR_SetTemplateValidationParams(0, 0);
    for (auto _ : state) {
        CImage work(copy);
        fnQuindle_LocateTemplate(work, &s.state(), 0, 1, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(GlobalIdClass.m_publishedIndex);
    }
    CString selected;
    state.counters["right_template"] =
        fnQuindle_GetLastTemplate(selected) >= 0 && selected.ToUtf8() == name ? 1.0 : 0.0;
    state.counters["scale"] = GlobalIdClass.m_scaleX;
    g_bTemplateInMemory = saved;
    setPixelsProcessed(state, copy);
}
BENCHMARK(BM_LocateTemplateOnACopy)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 850}})
    ->ArgNames({"card", "scale_1000"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
