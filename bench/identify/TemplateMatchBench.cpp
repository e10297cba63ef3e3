// Template grading and selection on the text lines of one card front, segmented once as the location
// run's full-edge mode does, against 20 templates drawn from those lines: per-plane grading with the
// offset consensus, and the plain and scaled colour-template searches. Items are templates, so the
// rate reads as templates per second.
#include "CContours.h"
#include "CStatesId.h"
#include "QuindleColour.h"
#include "imaging/edges/Canny.h"

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/StoreSizing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kTemplates = 20;
constexpr int kFieldsPerTemplate = 12;
constexpr float kMinContrast = 20.0f;
const char* const kCard = "cards/id_card_td1_a_front.png";

struct Scene {
    CImage card;
    std::vector<CHAIN_INFO> lines[3];
    int width = 0, height = 0;
    STATES_LIST_ITEM state{};
    std::vector<STATE_INFO> pristine; // the templates as drawn, to undo the scaled search's scaling

    ~Scene() { CTemplateMem().FreeState(&state); }

    // The segmented lines back into the store, the templates as drawn.
    void restore() {
        for (int p = 0; p < 3; ++p) {
            std::copy(lines[p].begin(), lines[p].end(), mainContours.pChains[p]);
            mainContours.nChains[p] = static_cast<int>(lines[p].size());
        }
        mainContours.imgWidth = width;
        mainContours.imgHeight = height;
        for (int t = 0; t < state.nTemplates; ++t)
            std::copy(pristine[t].Fields, pristine[t].Fields + kMaxTemplateFields, state.Templates[t].Fields);
    }
};

// The three planes into buffers 0 to 2 as the location run's full-edge mode segments them.
void segment(CImage& card) {
    bench_stores::sizeCannyFor(card);
    CImage planes[3];
    Split_Image_RGB(card, planes[0], planes[1], planes[2]);
    const int w = card.GetWidth(), h = card.GetHeight();
    for (int p = 0; p < 3; ++p) {
        GetDelimiters(p).RemoveAll();
        CImage magnitude, edges;
        std::vector<uint32_t> histogram(256);
        g_Canny.Edges2Contours(planes[p], magnitude, edges, p, histogram.data(), 5, 0, 1, 95, false, true, 4);
        mainContours.PrepareForLocateChars(p, w, h, false);
        mainContours.Locate_Characters_Chains_Optimized(p, 1, 3584, 0.66f, kMinContrast, 0.2f);
        mainContours.Cancel_Internal_Chains_Enhanced(p, false);
    }
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 4 && mainContours.ConnectChains_OfSameLine(p, 1, 2.5f, 0.7f); ++k)
            mainContours.Cancel_Internal_Chains_Enhanced(p, false);
    for (int p = 0; p < 3; ++p) {
        mainContours.Cancel_SmallAndLowContrast_Chains_New(p, 10, 100, 1, kMinContrast, nullptr);
        mainContours.Cancel_LowContrastSamePlaceChains();
        mainContours.ReCalcChainsInfo(p, true);
        mainContours.Cancel_Sloppy_Chains(p, 0.3639f);
    }
}

// Template t: the widest valid lines of the green plane as fields (the widest the anchor), each moved
// by a few pixels that grow with t, so that template 0 fits the card and the others less and less; the
// fields normalised as the region loaders leave them. A colour-check field over the card's middle.
void drawTemplates(Scene& s) {
    std::vector<CHAIN_INFO> valid;
    for (const CHAIN_INFO& c : s.lines[1])
        if (c.Stat == 1 && c.Sel == 1)
            valid.push_back(c);
    std::sort(valid.begin(), valid.end(),
              [](const CHAIN_INFO& a, const CHAIN_INFO& b) { return a.Right - a.Left > b.Right - b.Left; });
    valid.resize(std::min<size_t>(valid.size(), kFieldsPerTemplate));
    CTemplateMem mem;
    s.state.nTemplates = kTemplates;
    mem.AllocState(&s.state);
    for (int t = 0; t < kTemplates; ++t) {
        STATE_INFO& tpl = s.state.Templates[t];
        mem.AllocTemplate(&tpl);
        tpl.RefWidth = 1009;
        tpl.RefHeight = 634;
        for (size_t i = 0; i < valid.size(); ++i) {
            FIELD_INFO& f = tpl.Fields[tpl.nFields++];
            mem.AllocField(&f);
            const int jitter = static_cast<int>((i % 3) * t) - t;
            f.Left = static_cast<INT16>(valid[i].Left + jitter);
            f.Right = static_cast<INT16>(valid[i].Right + jitter);
            f.Top = static_cast<INT16>(valid[i].Top - t / 2);
            f.Bottom = static_cast<INT16>(valid[i].Bottom + t / 2);
            f.PlaneEnable[0] = f.PlaneEnable[1] = f.PlaneEnable[2] = 1;
            f.Anchor = i == 0;
            f.ChainMatch = 1;
            // Edge chains of either ink (dark on light or light on dark) may anchor the colour offset.
            f.Flags2 = 0x1;
        }
        FIELD_INFO& colour = tpl.Fields[tpl.nFields++];
        mem.AllocField(&colour);
        colour.Left = static_cast<INT16>(s.width / 3);
        colour.Right = static_cast<INT16>(s.width / 2);
        colour.Top = static_cast<INT16>(s.height / 3);
        colour.Bottom = static_cast<INT16>(s.height / 2);
        colour.PlaneEnable[1] = 1;
        colour.Flags = 7;
        colour.Flags2 = 0x4000;
        mem.NormalizeFields(&tpl);
        s.pristine.push_back(tpl);
    }
}

Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        if (!bench_images::importShared(sc->card, kCard) || sc->card.GetBitCount() != 24)
            return sc;
        sc->width = sc->card.GetWidth();
        sc->height = sc->card.GetHeight();
        CImage work(sc->card);
        segment(work);
        for (int p = 0; p < 3; ++p)
            sc->lines[p].assign(mainContours.pChains[p], mainContours.pChains[p] + mainContours.nChains[p]);
        drawTemplates(*sc);
        return sc;
    }();
    return s;
}

bool ready(benchmark::State& state, Scene* s) {
    if (s->state.nTemplates == kTemplates)
        return true;
    state.SkipWithError("no card image under shared/data/cards");
    return false;
}

void report(benchmark::State& state, Scene* s) {
    state.SetItemsProcessed(state.iterations() * kTemplates);
    int lines = 0;
    for (const auto& l : s->lines)
        lines += static_cast<int>(l.size());
    state.counters["lines"] = lines;
    state.counters["selected"] = GlobalIdClass.m_selected;
}

void BM_GradeAndConsensus(benchmark::State& state) {
    Scene* s = scene();
    if (!ready(state, s))
        return;
    s->restore();
    CStatesId& m = GlobalIdClass;
    for (auto _ : state) {
        m.SetTemplateList(s->state.Templates, kTemplates);
        for (int p = 0; p < 3; ++p)
            m.GradeTemplatesOnPlane(p);
        benchmark::DoNotOptimize(m.SelectTemplate(1, 0, &s->card));
    }
    report(state, s);
}
BENCHMARK(BM_GradeAndConsensus)->Unit(benchmark::kMillisecond);

void BM_ColourTemplates(benchmark::State& state) {
    Scene* s = scene();
    if (!ready(state, s))
        return;
    s->restore();
    CStatesId& m = GlobalIdClass;
    for (auto _ : state) {
        m.SetTemplateList(s->state.Templates, kTemplates);
        benchmark::DoNotOptimize(m.MatchColorTemplate(1, false, 0.25f, true, &s->card));
    }
    report(state, s);
}
BENCHMARK(BM_ColourTemplates)->Unit(benchmark::kMillisecond);

void BM_ScaledColourTemplates(benchmark::State& state) {
    Scene* s = scene();
    if (!ready(state, s))
        return;
    CStatesId& m = GlobalIdClass;
    for (auto _ : state) {
        state.PauseTiming();
        s->restore(); // the search scales the fields of the template it selects
        state.ResumeTiming();
        m.SetTemplateList(s->state.Templates, kTemplates);
        benchmark::DoNotOptimize(m.MatchColorTemplateScaled(1, false, 0.25f, true, &s->card));
    }
    report(state, s);
}
BENCHMARK(BM_ScaledColourTemplates)->Unit(benchmark::kMillisecond);

} // namespace
