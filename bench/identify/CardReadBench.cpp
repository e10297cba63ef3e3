// The whole read of the shared card front id_card_td1_a_front: the location run with its field images
// and picture fields, then every text field read through the field analysis. The OCR engine is scripted
// (it answers at once), so the time is the library's own: milliseconds per card, and per field. The
// corrected read is the command-line host's main job: Tesseract, or TOCR with a German card's country
// rows, each field answered with a line of text, then every field handed back through the linked-field
// pass.
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/ScriptedOcrEngine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

// Every area's image answers a line of text with one glyph box per character.
void scriptEveryArea(ScriptedOcrEngine& engine) {
    static const wchar_t kLine[] = L"Staatsangehorigkeit";
    for (int i = 0; i < g_nAoiCount; ++i) {
        std::vector<OCR_RES> glyphs;
        for (int k = 0; kLine[k]; ++k)
            glyphs.push_back(ScriptedGlyph(kLine[k], 4 + 11 * k, 13 + 11 * k, 0.9f, 3, 24));
        engine.AnswerFile(g_aoiTable[i].imagePath, ScriptedReading::Of(kLine, glyphs));
    }
}

// range(0): the engine type (6 Tesseract, 1 TOCR); range(1), range(2): the document group and state.
void BM_CardReadCorrected(benchmark::State& state) {
    static CardScene s;
    if (!s.ok) {
        state.SkipWithError("no shared card or card templates");
        return;
    }
    const int type = static_cast<int>(state.range(0));
    const int savedGroup = g_docGroup, savedState = g_docState;
    ScriptedOcrEngine engine({type});
    fnQuindle_InitOcr(type, CString(L"/ocr"));
    fnQuindle_SelectOcrLanguage(0);
    fnQuindle_SetGroupNo_stateNum(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    {
        CImage card(s.card);
        fnQuindle_LocateTemplate(card, s.list, 0, 1, 0, nullptr, nullptr);
        scriptEveryArea(engine);
    }
    int fields = 0;
    for (auto _ : state) {
        CImage card(s.card);
        fnQuindle_LocateTemplate(card, s.list, 0, 1, 0, nullptr, nullptr);
        std::vector<int> read;
        for (int i = 0; i < g_nAoiCount; ++i) {
            const int index = fieldIndex(g_aoiTable[i].fieldName);
            if (index < 0)
                continue;
            CString text;
            OCR_RES chars[64];
            benchmark::DoNotOptimize(fnQuindle_Analyse_Field(index, text, chars, 64, CString()));
            read.push_back(index);
        }
        for (const int index : read) {
            CString text;
            OCR_RES chars[64];
            CRect rect;
            benchmark::DoNotOptimize(fnQuindle_Fix_Linked_Field(index, text, chars, 64, CString(), rect));
        }
        fnQuindle_ClearLinkedFields();
        fields = static_cast<int>(read.size());
    }
    g_docGroup = savedGroup;
    g_docState = savedState;
    state.counters["fields"] = fields;
    state.counters["per_field"] = benchmark::Counter(fields, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_CardReadCorrected)
    ->Args({6, 7, 0})
    ->Args({1, 3, 15})
    ->ArgNames({"engine", "group", "state"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
