// The whole read of the shared card front id_card_td1_a_front: the location run with its field images
// and picture fields, then every text field read through the field analysis. The OCR engine is scripted
// (it answers at once), so the time is the library's own: milliseconds per card, and per field.
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/CStatesId.h"
#include "identify/IdentifySettings.h"

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/ScriptedOcrEngine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct CardScene {
    CImage card;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    bool ok = false;
    std::filesystem::path results;
    CString savedFolder = g_resultsFolder;

    CardScene() {
        CTemplateFile reader;
        CString version;
        results = std::filesystem::temp_directory_path() / ("quindle_cardread_" + std::to_string(getpid()));
        std::error_code ec;
        std::filesystem::create_directories(results, ec);
        ok = !ec && bench_images::importShared(card, "cards/id_card_td1_a_front.png") &&
             card.GetBitCount() == 24 &&
             reader.ReadTemplateFile(CString(QUINDLE_CARD_TEMPLATES), version, &list, count) && count == 1;
        g_resultsFolder = CString((results.string() + "/").c_str());
    }
    ~CardScene() {
        GlobalIdClass.SetTemplateList(nullptr, 0);
        CTemplateMem().FreeStateList(list, count);
        delete[] list;
        g_resultsFolder = savedFolder;
        std::error_code ec;
        std::filesystem::remove_all(results, ec);
    }
};

int fieldIndex(const CString& name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (name.CompareNoCase(g_fieldNames[i]) == 0)
            return i;
    return -1;
}

void BM_CardReadScripted(benchmark::State& state) {
    static CardScene s;
    if (!s.ok) {
        state.SkipWithError("no shared card or card templates");
        return;
    }
    ScriptedOcrEngine engine({6});
    fnQuindle_InitOcr(6, CString(L"/ocr"));
    fnQuindle_SelectOcrLanguage(0);
    int fields = 0;
    for (auto _ : state) {
        CImage card(s.card);
        fnQuindle_LocateTemplate(card, s.list, 0, 1, 0, nullptr, nullptr);
        fields = 0;
        for (int i = 0; i < g_nAoiCount; ++i) {
            const int index = fieldIndex(g_aoiTable[i].fieldName);
            if (index < 0)
                continue;
            CString text;
            OCR_RES chars[64];
            benchmark::DoNotOptimize(fnQuindle_Analyse_Field(index, text, chars, 64, CString()));
            ++fields;
        }
    }
    state.counters["fields"] = fields;
    // Seconds per field read (location included, shared out over the fields).
    state.counters["per_field"] = benchmark::Counter(fields, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_CardReadScripted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
