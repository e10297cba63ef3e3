// An Israeli card end to end: a card drawn in a Hebrew face is located with its template, each field is
// read by Tesseract (Hebrew fields with the Hebrew model) and corrected by the Israeli fixer, and the
// linked-field hand-back then completes the names and the ID number from the ID-number database of a
// registered source.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "DocumentGlobals.h"
#include "correction/CIsraelFixer.h"
#include "correction/CountryDispatch.h"
#include "correction/IsraeliText.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "support/DrawnCard.h"
#include "support/IsraeliDataWriters.h"
#include "support/MatcherFixtures.h"
#include "support/TesseractFolder.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

using matcher_fixtures::MatcherScope;
using matcher_fixtures::TemplateSet;

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (std::wcscmp(g_fieldNames[i], name) == 0)
            return i;
    return -1;
}

std::wstring visual(const wchar_t* logical) {
    return std::wstring(ReverseText(CString(logical)).GetString());
}

// Names in reading order.
const wchar_t* const kCohenShort = L"\x05DB\x05D4\x05DF";        // כהן, as printed
const wchar_t* const kCohenFull = L"\x05DB\x05D5\x05D4\x05DF";   // כוהן, as the database spells it
const wchar_t* const kDavidShort = L"\x05D3\x05D5\x05D3";        // דוד
const wchar_t* const kDavidFull = L"\x05D3\x05D5\x05D9\x05D3";   // דויד
const wchar_t* const kFemale = L"\x05E0\x05E7\x05D1\x05D4";      // נקבה
const wchar_t* const kFemaleWrong = L"\x05E0\x05E7\x05D1\x05D7"; // נקבח: its last letter wrong

const wchar_t* const kHebrewLetters = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5\x05D6\x05D7\x05D8\x05D9"
                                      L"\x05DA\x05DB\x05DC\x05DD\x05DE\x05DF\x05E0\x05E1\x05E2\x05E3"
                                      L"\x05E4\x05E5\x05E6\x05E7\x05E8\x05E9\x05EA ";

constexpr int kIsraeliGroup = 5, kIsraeliState = 6;

struct CardField {
    const wchar_t* name;
    std::wstring drawn; // visual order
    const wchar_t* chars;
};

// The card's globals and folders, put back afterwards.
struct CardScope {
    ScratchDir dir;
    MatcherScope matcher;
    israeli_data::DataFolder data;
    CString savedFolder = g_resultsFolder;
    int group = g_docGroup, state = g_docState;
    CardScope() {
        fnQuindle_Init_AOIs();
        fnQuindle_ClearLinkedFields();
        IsraelFixer().ReopenIdDatabase();
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
    }
    ~CardScope() {
        fnQuindle_CloseOcr();
        fnQuindle_ClearLinkedFields();
        IsraelFixer().ReopenIdDatabase();
        GlobalIdClass.SetTemplateList(nullptr, 0);
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
        g_docGroup = group;
        g_docState = state;
    }
};

// Whether the dispatch table holds the row of the Israeli fixer for the card's group and state.
bool hasTesseractIsraeliRow() {
    for (const CountryDispatchRow& row : CountryDispatchRows()) {
        const bool group = std::find(row.groups.begin(), row.groups.end(), kIsraeliGroup) != row.groups.end();
        const bool state = row.states.empty() ||
                           std::find(row.states.begin(), row.states.end(), kIsraeliState) != row.states.end();
        if (row.engine == DispatchEngine::AbbyyOrTesseract && group && state)
            return true;
    }
    return false;
}

} // namespace

TEST(IsraeliCardReadTest, FieldsAreFixedAndCompletedFromTheIdDatabase) {
    if (!FontAvailable(kHebrewFont))
        GTEST_SKIP() << "font " << kHebrewFont << " not installed";
    if (!hasTesseractIsraeliRow())
        GTEST_SKIP() << "no country row runs the Israeli fixer under Tesseract";
    CardScope scope;
    scope.data.registerIdCsv(israeli_data::csvBytes({{L"123456782", kCohenFull, kDavidFull, L"14/3/1975"},
                                                     {L"234567899", kDavidFull, kCohenFull, L"1/1/1950"}}));

    // The ID number is printed with its check digit missing.
    const std::vector<CardField> fields = {
        {L"Name", visual(kCohenShort), kHebrewLetters}, {L"fName", visual(kDavidShort), kHebrewLetters},
        {L"ID_Number", L"12345678", L"0123456789"},     {L"Birthdate", L"14.03.1975", L"0123456789."},
        {L"Sex", visual(kFemaleWrong), kHebrewLetters},
    };
    // A wide heading above the fields keeps the template from fitting one line's spacing off.
    std::vector<drawn_card::Line> lines{{L"STATE OF ISRAEL  IDENTITY CARD", 40, 150, 20, 0x202020}};
    for (size_t i = 0; i < fields.size(); ++i)
        lines.push_back({fields[i].drawn, 44, 420, 110 + 95 * static_cast<int>(i), 0x202020});
    drawn_card::Card card;
    ASSERT_TRUE(drawn_card::draw(1000, 631, lines, card, kHebrewFont, 245, 3));
    card.img.SetDPI(300, 300);

    TemplateSet set(1);
    STATES_LIST_ITEM& s = *set.state();
    CTemplateMem().CopyText(s.Name, L"Israel", kTemplateStringChars);
    s.Param1 = 90;
    s.Param2 = 0;
    s.Param3 = 2;
    s.Param4 = 1;
    set[0].RefWidth = 1000;
    set[0].RefHeight = 631;
    for (size_t i = 0; i <= fields.size(); ++i) {
        const drawn_card::Box& b = card.truth[i];
        const CardField& c = i == 0 ? CardField{L"Type", L"", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ "} : fields[i - 1];
        FIELD_INFO& f = set.field(0, b.left - 3, b.top - 3, b.right + 3, b.bottom + 3, 7, c.name);
        CTemplateMem().CopyText(f.CharSet, c.chars, kTemplateStringChars);
        f.Anchor = 1;
        f.ChainMatch = 1;
    }

    if (!StartTesseractIn(scope.dir))
        GTEST_SKIP() << "tesseract is not available";
    fnQuindle_SetGroupNo_stateNum(kIsraeliGroup, kIsraeliState);
    fnQuindle_LocateTemplate(card.img, set.state(), 0, 1, 0, nullptr, nullptr);
    CString templateName;
    ASSERT_EQ(fnQuindle_GetLastTemplate(templateName), 0);

    std::map<std::wstring, CString> read;
    for (const CardField& f : fields) {
        CString text;
        OCR_RES chars[128] = {};
        const int n = fnQuindle_Analyse_Field(fieldIndex(f.name), text, chars, 128, CString());
        if (n <= 0 && std::wcscmp(f.name, L"Name") == 0)
            GTEST_SKIP() << "tesseract with Hebrew data is not available";
        read[f.name] = text;
    }
    // The main fixer's work: the sex is the nearest entry of its list, the ID number was looked up.
    EXPECT_STREQ(read[L"Sex"].GetString(), visual(kFemale).c_str()) << read[L"Sex"].ToUtf8();
    ASSERT_FALSE(IsraelFixer().IdMatches().empty()) << "ID read as " << read[L"ID_Number"].ToUtf8();
    EXPECT_STREQ(IsraelFixer().IdMatches()[0].idNumber.GetString(), L"123456782");

    // The hand-back: names and number from the accepted database record, the date as it was.
    struct Expected {
        const wchar_t* field;
        std::wstring text;
        bool changed;
    } expected[] = {
        {L"Name", visual(kCohenFull), true},
        {L"fName", visual(kDavidFull), true},
        {L"ID_Number", L"123456782", true},
        {L"Birthdate", L"14.03.1975", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(WideToUtf8(e.field));
        CString text;
        OCR_RES chars[128] = {};
        CRect rect;
        EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(e.field), text, chars, 128, CString(), rect),
                  e.changed ? 1 : 0)
            << "read " << read[e.field].ToUtf8() << ", back " << text.ToUtf8();
        text.Remove(L'\r');
        EXPECT_STREQ(text.GetString(), e.text.c_str()) << text.ToUtf8();
        if (e.changed) {
            EXPECT_EQ(chars[0].code, e.text[0]);
        }
    }
    EXPECT_TRUE(IsraelFixer().MatchAccepted());

    // Between documents the host drops what is pending: nothing is completed any more.
    fnQuindle_ClearLinkedFields();
    CString text(L"x");
    OCR_RES chars[8] = {};
    CRect rect;
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(L"ID_Number"), text, chars, 8, CString(), rect), 0);
    EXPECT_STREQ(text.GetString(), L"x");
    EXPECT_TRUE(IsraelFixer().IdMatches().empty());
}
