// The table-driven MRZ decisions: digits of a name line, issuing codes, the European state code of a
// field, the accent class of a passport text, the card kind of an MRZ-only read and the passport test
// of the lines read (characters are looked at only within each line).
#include "documents/MrzTextFixes.h"

#include "DocumentGlobals.h"
#include "QuindleDocuments.h"
#include "QuindleOcr.h"
#include "identify/DocumentTemplates.h"
#include "identify/LastTemplateInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring ws(const CString& s) {
    return s.GetString();
}

// Puts the lines into the MRZ text store for the duration of a test.
class MrzLines {
public:
    explicit MrzLines(const std::vector<std::wstring>& lines) {
        for (int k = 0; k < kMaxMRZTexts; ++k)
            g_MRZTexts[k] = k < static_cast<int>(lines.size()) ? CString(lines[k].c_str()) : CString();
        g_MRZLineCount = static_cast<int>(lines.size());
    }
    ~MrzLines() {
        for (auto& t : g_MRZTexts)
            t.Empty();
        for (auto& t : g_MRZTextCopies)
            t.Empty();
        g_MRZLineCount = 0;
    }
};

} // namespace

TEST(MrzTextFixesTest, DigitsOfANameLineBecomeTheLettersTheyAreMistakenFor) {
    CString digits(L"0123456789");
    MapDigitsToLetters(digits);
    EXPECT_EQ(ws(digits), L"OIZZASGZBO");
    CString name(L"P<UT0ER1KSS0N<<ANNA");
    MapDigitsToLetters(name);
    EXPECT_EQ(ws(name), L"P<UTOERIKSSON<<ANNA");
}

TEST(MrzTextFixesTest, IssuingCodesGiveTheirEuropeanCountryIndex) {
    const struct {
        const wchar_t* code;
        int index;
    } cases[] = {{L"FRA", 14},    {L"BEL", -1}, {L"D<<", 15}, {L"AGO", 11}, {L"ITA", -1},
                 {L"NLD", -1},    {L"GBR", -1}, {L"TUR", 45}, {L"HRU", 7},  {L"UTO", -1},
                 {L"ESPANA", 42}, {L"FR", -1},  {L"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindIssuingCodeIndex(c.code), c.index) << std::wstring(c.code);
    EXPECT_EQ(FindIssuingCodeIndex(nullptr), -1);
}

TEST(MrzTextFixesTest, TheEuropeanStateCodeIsSoughtWithoutSpacesInTableOrder) {
    const struct {
        const wchar_t* text;
        int index;
    } cases[] = {{L"D E", 15}, {L"EL", -2}, {L"MT", -2}, {L"BE", 4},   {L"UK", 11},  {L"XBEX", 4},
                 {L"E", -1},   {L"", -1},   {L"QQ", -1}, {L"ATBE", 2}, {L"X  AT", 2}};
    for (const auto& c : cases) {
        CString text(c.text);
        int count = 0;
        EXPECT_EQ(EuropStateFromText(text, nullptr, count), c.index) << std::wstring(c.text);
    }
    // The glyph records follow the text when its spaces go.
    CString text(L"D E");
    OCR_RES records[3] = {};
    records[0].code = L'D', records[1].code = L' ', records[2].code = L'E';
    int count = 3;
    EXPECT_EQ(EuropStateFromText(text, records, count), 15);
    EXPECT_EQ(ws(text), L"DE");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[1].code, L'E');
}

TEST(MrzTextFixesTest, TheAccentClassIsANameFollowedByMoreText) {
    const struct {
        const wchar_t* text;
        const wchar_t* out;
    } cases[] = {{L"FRANCE_PASSPORT", L"FRANCE"},  {L"PASSPORT_FRANCE", L"NO_ACCENTS"},
                 {L"SWISS_ID", L"SWISS"},          {L"FRANCE FRANCE_", L"FRANCE"},
                 {L"SPAIN_GERMANY_X", L"GERMANY"}, {L"", L"NO_ACCENTS"},
                 {L"france_id", L"NO_ACCENTS"}};
    for (const auto& c : cases) {
        CString text(c.text), out(L"junk");
        fnQuindle_GetPassportState(text, out);
        EXPECT_EQ(ws(out), c.out) << std::wstring(c.text);
    }
}

TEST(MrzTextFixesTest, TheCardKindComesFromTheFirstCharactersOfTheFirstLine) {
    const int savedState = g_docState, savedVisa = g_VisaStateIndex;
    g_docState = 0;
    g_VisaStateIndex = -2;
    const struct {
        const wchar_t* field;
        const wchar_t* text;
        const wchar_t* kind; // null: the record keeps its name
    } cases[] = {{L"InfoLine2", L"IDFRA<<<<", nullptr},
                 {L"InfoLine1", L"IDFRA<<<<<<<<<", L"FRANCE_ID"},
                 {L"InfoLine1", L"IDD<<12345", L"GERMANNY_ID"},
                 {L"InfoLine1", L"P<FRAMARTIN<<", L"FRANCE_PASSPORT"},
                 {L"InfoLine1", L"P<CZENOVAK<<", L"CZECH_PASSPORT"},
                 {L"InfoLine1", L"IDFRA", L"FRANCE_ID"},
                 {L"InfoLine1", L"XYZQWVKJ", L"UNKNOWN_CARD"},
                 {L"InfoLine1", L"", L"UNKNOWN_CARD"}};
    for (const auto& c : cases) {
        g_LastTemplateInfo.name = L"before";
        CString text(c.text);
        std::wstring field(c.field);
        fnQuindle_FixMRZ_Results(field.data(), text, nullptr, 0);
        EXPECT_EQ(ws(g_LastTemplateInfo.name), c.kind ? c.kind : L"before") << std::wstring(c.text);
        EXPECT_EQ(ws(text), c.text);
    }
    // Nothing for the visa state.
    g_VisaStateIndex = 0;
    g_LastTemplateInfo.name = L"before";
    CString text(L"IDFRA<<<<<<<<<");
    std::wstring field(L"InfoLine1");
    fnQuindle_FixMRZ_Results(field.data(), text, nullptr, 0);
    EXPECT_EQ(ws(g_LastTemplateInfo.name), L"before");
    g_docState = savedState;
    g_VisaStateIndex = savedVisa;
    g_LastTemplateInfo.name.Empty();
}

TEST(MrzTextFixesTest, PassportLinesAreToldFromCardLines) {
    const std::wstring p44 = L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    const std::wstring l2 = L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    const struct {
        std::vector<std::wstring> lines;
        bool passport;
    } cases[] = {
        {{L"P<UTOERIKSSON<ANNA<MARIA12345678901234567890"}, false}, // only three '<' in all lines
        {{p44, l2}, true},
        {{L"IDFRA<<<<", l2}, false}, // "ID" beside a long line
        {{L"1DFRA<<<<", l2}, false},
        {{L"XP<UTO<<<", l2}, true},              // 'P' second, then '<'
        {{L"V<FRA" + p44.substr(5), l2}, true},  // an issuing code found in the line
        {{L"I<FRA" + p44.substr(5), l2}, true},  // ... after "I<"
        {{L"IXFRA" + p44.substr(5), l2}, false}, // ... after 'I' and no filler
        {{L"V<UTO" + p44.substr(5), l2}, false}, // no such code
        {{L"V<QQQXXXXXXX<<<<", L"ZZZZ<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"}, false},
        {{L"A<", l2}, false}, // a short line read only within itself
        {{L"", l2}, false},
        {{L"P<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"}, true}, // 31 characters, alone
        {{L"P<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"}, false}, // 30
        {{}, false},
    };
    for (const auto& c : cases) {
        MrzLines lines(c.lines);
        EXPECT_EQ(bIsItPassport(), c.passport) << (c.lines.empty() ? std::wstring() : c.lines[0]);
        // The first line is always looked at and copied.
        if (!c.lines.empty()) {
            EXPECT_EQ(ws(g_MRZTextCopies[0]), c.lines[0]);
        }
    }
}
