// A German card corrected end to end under TOCR: the shared card front is located with the project's card
// template, to which two fields over the labels "Staatsangehörigkeit" and "Gültig bis" are added with
// the marks above their letters searched. TOCR reads them through the OCR server, scripted here with
// the base letters a TOCR reading gives and their exact boxes measured on the field images (the boxes
// of the recurrent engine behind the stand-in are too loose for the letter tests), and the German
// country row puts the umlauts back from the marks the location classified. The linked-field hand-back
// then gives the corrected readings back once. Skipped without ../shared.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "correction/CountryDispatch.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerFixtures.h"
#include "ocr/OcrServerMessages.h"
#include "support/ScratchDir.h"
#include "tools/TemplateText.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The description of the card front's template from the project's card templates, with the two label
// fields added.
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

// The glyphs of a one-line field image as TOCR boxes them: runs of ink columns (below 128), each boxed
// from its lowest ink row up to the first blank row, so that marks standing apart are left out; a gap
// wider than 8 columns is a space. Returns the items of the server's script, the letters given in order
// (spaces included).
std::string scriptedItems(const CImage& field, const std::wstring& letters, std::string& error) {
    const int w = field.GetWidth(), h = field.GetHeight();
    std::vector<bool> ink(static_cast<size_t>(w), false);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = field.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            if (row[x] < 128)
                ink[static_cast<size_t>(x)] = true;
    }
    struct Run {
        int left, right;
    };
    std::vector<Run> runs;
    for (int x = 0; x < w; ++x)
        if (ink[static_cast<size_t>(x)]) {
            if (runs.empty() || runs.back().right != x - 1)
                runs.push_back({x, x});
            else
                runs.back().right = x;
        }
    // Letters that touch share a run: each run takes the letters whose usual widths fill it best, and
    // is cut between them at the thinnest column near where those widths put the cut.
    std::vector<int> columnInk(static_cast<size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = field.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            columnInk[static_cast<size_t>(x)] += row[x] < 128;
    }
    auto usualWidth = [](wchar_t c) {
        return std::wcschr(L"iltfrjI", c) ? 5.0 : std::wcschr(L"mwMW", c) ? 17.0 : 12.0;
    };
    std::wstring glyphLetters;
    for (wchar_t c : letters)
        if (c != L' ')
            glyphLetters += c;
    std::vector<Run> cutRuns;
    size_t at = 0;
    for (size_t r = 0; r < runs.size() && at < glyphLetters.size(); ++r) {
        const double width = runs[r].right - runs[r].left + 1;
        const size_t left = runs.size() - r - 1; // runs still to come, one letter each at least
        size_t best = 1;
        double bestMiss = 1e9, sum = 0;
        for (size_t k = 1; at + k + left <= glyphLetters.size(); ++k) {
            sum += usualWidth(glyphLetters[at + k - 1]) + (k > 1 ? 2.0 : 0.0);
            if (std::abs(sum - width) < bestMiss) {
                bestMiss = std::abs(sum - width);
                best = k;
            }
        }
        if (r + 1 == runs.size())
            best = glyphLetters.size() - at;
        double total = 0;
        for (size_t k = 0; k < best; ++k)
            total += usualWidth(glyphLetters[at + k]);
        int from = runs[r].left;
        double share = 0;
        for (size_t k = 0; k + 1 < best; ++k) {
            share += usualWidth(glyphLetters[at + k]);
            const int guess = runs[r].left + static_cast<int>(width * share / total);
            int cut = guess;
            for (int x = std::max(from + 2, guess - 3); x <= std::min(runs[r].right - 2, guess + 3); ++x)
                if (columnInk[static_cast<size_t>(x)] < columnInk[static_cast<size_t>(cut)])
                    cut = x;
            cutRuns.push_back({from, cut});
            from = cut + 1;
        }
        cutRuns.push_back({from, runs[r].right});
        at += best;
    }
    runs = cutRuns;
    std::ostringstream items;
    int count = 0;
    size_t next = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r > 0 && runs[r].left - runs[r - 1].right > 9) {
            if (next >= letters.size() || letters[next] != L' ') {
                error = "a gap where no space is";
                return "";
            }
            items << " 32,0.9," << runs[r - 1].right + 2 << ",0," << runs[r].left - runs[r - 1].right - 4
                  << "," << h - 1;
            ++count;
            ++next;
        }
        auto rowInk = [&](int y) {
            const BYTE* row = field.GetPtrXY(0, y);
            for (int x = runs[r].left; x <= runs[r].right; ++x)
                if (row[x] < 128)
                    return true;
            return false;
        };
        int bottom = h - 1;
        while (bottom > 0 && !rowInk(bottom))
            --bottom;
        int top = bottom;
        while (top > 0 && rowInk(top - 1))
            --top;
        if (next >= letters.size()) {
            error = "more ink runs than letters";
            return "";
        }
        items << " " << static_cast<int>(letters[next]) << ",0.9," << runs[r].left << "," << top << ","
              << runs[r].right - runs[r].left << "," << bottom - top;
        ++count;
        ++next;
    }
    if (next != letters.size()) {
        error = "fewer ink runs than letters";
        return "";
    }
    return "items " + std::to_string(count) + items.str();
}

const CImage* fieldImageOf(const wchar_t* name) {
    for (int a = 0; a < g_nAoiCount; ++a)
        if (g_aoiTable[a].fieldName == CString(name))
            return &g_aoiTable[a].fieldImage;
    return nullptr;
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
struct TocrCardScope {
    ScratchDir dir;
    CString savedFolder = g_resultsFolder;
    int group = g_docGroup, state = g_docState;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    TocrCardScope() {
        fnQuindle_Init_AOIs();
        fnQuindle_ClearLinkedFields();
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
    }
    ~TocrCardScope() {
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

// The shared card front located with the card template and its two label fields under the German
// state; skipped without the shared cards or without a German row under TOCR.
class GermanCardTocrTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string cardFile = std::string(QUINDLE_SHARED_DATA_DIR) + "/cards/id_card_td1_a_front.png";
        if (!fs::exists(cardFile))
            GTEST_SKIP() << "no shared card images";
        if (!hasTocrGermanRow())
            GTEST_SKIP() << "no country row corrects German cards under TOCR";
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
        EXPECT_STREQ(name.GetString(), L"id_card_td1_a_front");
    }
    TocrCardScope scope;
};

TEST_F(GermanCardTocrTest, TheUmlautsOfTheLabelsComeBackUnderTocr) {
    struct Case {
        const wchar_t* field;
        std::wstring read; // what TOCR gives: base letters only
        const wchar_t* expected;
        wchar_t letter;
    } cases[] = {{L"Type", L"Staatsangehorigkeit", L"Staatsangehörigkeit", L'ö'},
                 {L"Type1", L"Gultig bis", L"Gültig bis", L'ü'}};
    // The server's answers: engine loaded, job 1, each job done, and the results of the two fields in
    // the order they are read (the size, then the items).
    std::string script = "20 status 0\n22 status 0 u32 4 1\n27 status 0 u32 8 1\n";
    for (const Case& c : cases) {
        const CImage* field = fieldImageOf(c.field);
        ASSERT_NE(field, nullptr) << WideToUtf8(c.field);
        std::string why;
        const std::string items = scriptedItems(*field, c.read, why);
        ASSERT_TRUE(why.empty()) << WideToUtf8(c.field) << ": " << why;
        script += "34 status 0 " + items + "\n34 status 0 " + items + "\n";
    }
    serverkit::ScriptedServer server(script);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(g_ocrClient64.HoldsClientMutex());
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocrServer, CString(QUINDLE_ENGINES_DIR)));
    fnQuindle_SelectOcrLanguage(0);

    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.field));
        CString text;
        OCR_RES chars[128] = {};
        const int n = fnQuindle_Analyse_Field(fieldIndex(c.field), text, chars, 128, CString());
        ASSERT_GT(n, 0) << "TOCR read nothing";
        text.Trim();
        EXPECT_STREQ(text.GetString(), c.expected) << text.ToUtf8();
        const int at = text.Find(c.letter);
        ASSERT_GE(at, 0) << text.ToUtf8();
        EXPECT_EQ(chars[at].code, c.letter) << "the glyph record carries the letter too";
    }
    // Both readings come back once through the hand-back, as corrected.
    for (const Case& c : cases) {
        CString text;
        OCR_RES chars[128] = {};
        CRect rect;
        EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(c.field), text, chars, 128, CString(), rect), 0);
        EXPECT_GE(text.Find(c.letter), 0) << text.ToUtf8();
    }
    // The server ends when told the client leaves.
    fnQuindle_CloseOcr();
    const uint8_t leaving[4] = {quindle::ocrserver::kClientLeaving, 0, 0, 0};
    EXPECT_EQ(g_ocrClient64.Send(leaving, 4), 1);
}

// Read live: the OCR server's engine recognises the field images with libtesseract (no scripted
// readings). Over the labels the umlauts come back from the marks above the base letters; the card's own
// fields keep their l's (a glyph box wider than its ink would turn them into i's).
TEST_F(GermanCardTocrTest, TheServersOwnReadingsGetTheirUmlautsBackAndKeepTheirLetters) {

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
    const uint8_t leaving[4] = {quindle::ocrserver::kClientLeaving, 0, 0, 0};
    EXPECT_EQ(g_ocrClient64.Send(leaving, 4), 1);
}
