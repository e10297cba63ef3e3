// The sharper-of-two-images comparison on card-sized and page-sized grey images, and the parsing of a
// template file of a region's size (63 states of four templates of 20 fields).
#include "CImage.h"
#include "CrtRand.h"
#include "QuindleIdentify.h"
#include "identify/TemplateFileFormat.h"
#include "support/BenchImages.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using bench_images::setPixelsProcessed;

CImage noisyCard(int w, int h, int smoothing) {
    CImage img(w, h, 8);
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y) {
        BYTE* p = img.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            p[x] = static_cast<BYTE>(((x / 9 + y / 13) % 2 ? 200 : 40) + rng() % 16);
    }
    for (int i = 0; i < smoothing; ++i)
        img.Smooth();
    return img;
}

void BM_ChooseImg(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CImage a = noisyCard(w, h, 2), b = noisyCard(w, h, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(fnQuindle_ChooseImg(a, b, 0, 0, w - 1, h - 1));
    setPixelsProcessed(state, 2LL * w, h);
}
BENCHMARK(BM_ChooseImg)->Args({1011, 638})->Args({2480, 3508})->Unit(benchmark::kMillisecond);

void BM_ParseTemplateFile(benchmark::State& state) {
    CTemplateMem mem;
    constexpr int kStates = 63, kTemplates = 4, kFields = 20;
    STATES_LIST_ITEM* list = mem.AllocStateList(kStates);
    for (int s = 0; s < kStates; ++s) {
        list[s].nTemplates = kTemplates;
        mem.AllocState(&list[s]);
        mem.CopyText(list[s].Name, L"State name", kTemplateStringChars);
        for (int t = 0; t < kTemplates; ++t) {
            STATE_INFO& tm = list[s].Templates[t];
            mem.AllocTemplate(&tm);
            mem.CopyText(tm.Name, L"Driver licence 2012 front", kTemplateStringChars);
            tm.nFields = kFields;
            for (int f = 0; f < kFields; ++f) {
                mem.AllocField(&tm.Fields[f]);
                mem.CopyText(tm.Fields[f].Name, L"Address1", kTemplateStringChars);
                mem.CopyText(tm.Fields[f].CharSet, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -/",
                             kTemplateStringChars);
            }
        }
    }
    const UINT16 version[4] = {1, 0, 0, 0};
    CrtSrand(1);
    const std::vector<uint8_t> bytes =
        quindle::templates::SerializeTemplateFile(version, list, kStates, false);
    mem.FreeStateList(list, kStates);
    delete[] list;
    for (auto _ : state) {
        CString v;
        STATES_LIST_ITEM* read = nullptr;
        int count = 0;
        quindle::templates::ParseTemplateFile(bytes.data(), bytes.size(), nullptr, v, &read, count);
        mem.FreeStateList(read, count);
        delete[] read;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseTemplateFile)->Unit(benchmark::kMillisecond);

} // namespace
