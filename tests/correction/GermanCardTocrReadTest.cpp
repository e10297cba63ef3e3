// The German card front read live under TOCR: the OCR server's engine recognises the field images with
// libtesseract (no scripted readings), and the German country row corrects them. Over the labels
// "Staatsangehörigkeit" and "Gültig bis" (two fields added to the project's card template, their marks
// searched) the umlauts come back from the marks above the base letters; the card's own fields keep
// their l's (a glyph box wider than its ink would turn them into i's). Skipped without ../shared.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "correction/CountryDispatch.h"
#include "identify/AoiTable.h"
#include "identify/CStatesId.h"
#include "identify/DocumentGlobals.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerMessages.h"
#include "support/ScratchDir.h"
#include "tools/TemplateText.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kGroupEurope = 3, kStateGermany = 15;

const char* const kLabelFields =
    "field \"Type\" chars \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,()-/\" "
    "rect 355 313 602 342 planes 1 1 1 anchor 0 chain 1 f3 0x40\n"
    "field \"Type1\" chars \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,()-/\" "
    "rect 355 395 469 424 planes 1 1 1 anchor 0 chain 1 f3 0x40\n";

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (std::wcscmp(g_fieldNames[i], name) == 0)
            return i;
    return -1;
}

// The card front's template from the project's card templates, with the two label fields added.
bool frontTemplateWithLabels(std::string& text) {
    std::ifstream in(std::string(QUINDLE_TEST_DATA_DIR) + "/../../data/templates/cards.txt");
    if (!in)
        return false;
    std::string line;
    int templates = 0;
    std::ostringstream out;
    while (std::getline(in, line)) {
        if (line.rfind("template ", 0) == 0 && ++templates == 2)
            break;
        out << line << "\n";
    }
    text = out.str() + kLabelFields;
    return templates >= 1;
}

bool hasTocrGermanRow() {
    for (const CountryDispatchRow& row : CountryDispatchRows()) {
        const bool group = std::find(row.groups.begin(), row.groups.end(), kGroupEurope) != row.groups.end();
        const bool state = row.states.empty() ||
                           std::find(row.states.begin(), row.states.end(), kStateGermany) != row.states.end();
        if (row.engine == DispatchEngine::Tocr && group && state)
            return true;
    }
    return false;
}

// The card read's globals, put back afterwards.
struct CardReadScope {
    ScratchDir dir;
    CString savedFolder = g_resultsFolder;
    int group = g_docGroup, state = g_docState;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    CardReadScope() {
        fnQuindle_Init_AOIs();
        fnQuindle_ClearLinkedFields();
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
    }
    ~CardReadScope() {
        fnQuindle_CloseOcr();
        fnQuindle_ClearLinkedFields();
        GlobalIdClass.SetTemplateList(nullptr, 0);
        if (list) {
            CTemplateMem().FreeStateList(list, count);
            delete[] list;
        }
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
        g_docGroup = group;
        g_docState = state;
    }
};

} // namespace

TEST(GermanCardTocrReadTest, TheServersOwnReadingsGetTheirUmlautsBackAndKeepTheirLetters) {
    const std::string cardFile = std::string(QUINDLE_SHARED_DATA_DIR) + "/cards/id_card_td1_a_front.png";
    if (!fs::exists(cardFile))
        GTEST_SKIP() << "no shared card images";
    if (!hasTocrGermanRow())
        GTEST_SKIP() << "no country row corrects German cards under TOCR";
    CardReadScope scope;
    std::string description, error;
    ASSERT_TRUE(frontTemplateWithLabels(description));
    quindle_tools::TemplateDescription parsed;
    ASSERT_TRUE(quindle_tools::parseTemplateDescription(description, parsed, error)) << error;
    scope.list = parsed.buildList(scope.count);
    ASSERT_EQ(scope.count, 1);

    CImage card;
    ASSERT_TRUE(card.ImportFile(CString(cardFile.c_str())));
    fnQuindle_SetGroupNo_stateNum(kGroupEurope, kStateGermany);
    fnQuindle_LocateTemplate(card, &scope.list[0], 0, 1, 0, nullptr, nullptr);
    CString name;
    ASSERT_EQ(fnQuindle_GetLastTemplate(name), 0);

    ASSERT_TRUE(g_ocrClient64.HoldsClientMutex());
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocrServer, CString(QUINDLE_ENGINES_DIR)));
    fnQuindle_SelectOcrLanguage(0);
    struct Case {
        const wchar_t* field;
        const wchar_t* expected;
    } cases[] = {
        {L"Type", L"Staatsangehörigkeit"},
        {L"Type1", L"Gültig bis"},
        {L"Nationality", L"Nationality"},
        {L"LastName", L"Family name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.field));
        CString text;
        OCR_RES chars[128] = {};
        const int n = fnQuindle_Analyse_Field(fieldIndex(c.field), text, chars, 128, CString());
        ASSERT_GT(n, 0) << "TOCR read nothing";
        // One record per character of the corrected text, carrying it.
        ASSERT_EQ(n, text.GetLength()) << text.ToUtf8();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(chars[i].code, text[i]) << "record " << i << " of " << text.ToUtf8();
        text.Trim();
        EXPECT_STREQ(text.GetString(), c.expected) << text.ToUtf8();
    }
    fnQuindle_CloseOcr();
    const uint8_t leaving[4] = {ocrserver::kClientLeaving, 0, 0, 0};
    EXPECT_EQ(g_ocrClient64.Send(leaving, 4), 1);
}
