// The country rows of the field correction, seen through the call recorder: which fixers, passes and
// shape tests a field of a given engine, group, state, name, mask, option word and template name runs,
// in which order; and the fixers' results through the dispatcher on small drawn fields.
#include "QuindleCorrection.h"

#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"
#include "correction/CIsraelFixer.h"
#include "correction/CountryDispatch.h"
#include "correction/FieldTextCorrection.h"
#include "correction/LinkedFieldList.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "support/RenderedField.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"
#include "tools/render/TextRender.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The names of the calls since the last clear, in the order they ran. It is global because the
// recorder is a free function with no object to write to.
std::vector<std::string> g_calls;

// Stores the name as a std::string, so later comparisons go by its characters and not by the
// address of the literal.
void recordCall(const char* fixer) {
    g_calls.emplace_back(fixer);
}

// Engine types as fnQuindle_InitOcr takes them. Types outside these three are used as plain
// numbers in the test of engines that run no row.
constexpr int kTocr = 1, kAbbyy = 3, kTesseract = 6;
// The default character set of a field; a test of small letters has to pass its own.
const wchar_t kCapitals[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The globals a dispatch reads, put back after each test; the recorder is installed for its duration.
struct RowScope {
    ScratchDir dir;
    ScriptedOcrEngine engine;
    // These initialisers run before the constructor body, so they hold the values from before the
    // test. A global that a test changes and that is not saved here would leak into the tests
    // after it.
    int group = g_docGroup, state = g_docState;
    CString folder = g_resultsFolder;
    CString passport = g_lastPassportTemplateName;
    LAST_TEMPLATE_INFO lastTemplate = g_LastTemplateInfo;
    bool inMemory = g_bTemplateInMemory, second = g_bSecondDeviceProperty;
    // The call installs the new recorder and hands back the previous one, so recording starts
    // while the members are still being built; the constructor clears g_calls at its end for that
    // reason.
    CountryDispatchRecorder before = SetCountryDispatchRecorder(recordCall);

    // Starts from no areas, no linked fields and no tags, and points the results folder at the
    // scratch directory, where the tests also put the colour images that some fixers read.
    RowScope() {
        fnQuindle_Init_AOIs();
        ClearLinkedFieldList();
        g_detectTags.ClearTags();
        g_resultsFolder = dir.path("");
        g_calls.clear();
    }
    // The recorder goes back first, so nothing the remaining steps do is recorded. The scratch
    // directory is a member and is destroyed after this body, when g_resultsFolder no longer names
    // it.
    ~RowScope() {
        SetCountryDispatchRecorder(before);
        fnQuindle_Init_AOIs();
        ClearLinkedFieldList();
        IsraelFixer().ClearLinkedFields();
        g_docGroup = group;
        g_docState = state;
        g_resultsFolder = folder;
        SetLastPassportTemplateName(passport);
        g_LastTemplateInfo = lastTemplate;
        fnQuindle_SetDeviceProperties(inMemory, second);
        g_calls.clear();
    }
    // Has to run before a field is corrected, because the engine type decides which rows are
    // considered at all.
    void useEngine(int type) {
        fnQuindle_InitOcr(type, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
};

// Adds an area for the field image (the mask the ABBYY-or-Tesseract path takes from the area; the field
// at (40, 30) of the document) and corrects the field through the dispatcher.
void correctThrough(RowScope& s, const CImage& image, const wchar_t* name, CString& text, OCR_RES* glyphs,
                    int& count, AOI_OperationMasks mask, unsigned short options, unsigned char* extra,
                    const wchar_t* enChars) {
    // Copies, so that the caller's drawing stays as it is; the colour image is a new 24-bit one of
    // the same size, not a coloured version of the field.
    CImage field(image), colour(image.GetWidth(), image.GetHeight(), 24);
    // Right and bottom are inclusive: a field 28 columns wide covers columns 40 to 67.
    const RECT rect{40, 30, 40 + image.GetWidth() - 1, 30 + image.GetHeight() - 1};
    const std::string file = CString(name).ToUtf8() + ".bmp";
    fnQuindle_Add_AOI(rect, 0, mask, s.dir.path(file), name, enChars, 0, 0, 0.0f, field, colour, 1.0f, 0,
                      nullptr);
    // The dispatcher takes the area by index, here the one just added at the end of the table, and
    // the name through a writable buffer, hence the std::wstring. Text, records and count are
    // corrected in place.
    std::wstring n(name);
    fnQuindle_FixFldText_AddDiacritics(g_nAoiCount - 1, n.data(), text, enChars, glyphs, count, rect, mask,
                                       options, extra);
}

// A white field of 12 x 20 cells, one per glyph, the glyph's ink a filled block in its cell, read as
// text (glyph i over columns 12 i + 2 .. 12 i + 9).
struct DrawnField {
    CImage image;
    CString text;
    // Far more records than any test text needs, and zeroed, so the ones beyond count are empty.
    OCR_RES glyphs[512] = {};
    int count = 0;

    // An empty text is allowed: it gives a white image 4 columns wide, no record and count 0, as
    // the case without shape tests uses it.
    explicit DrawnField(const wchar_t* read) : text(read) {
        count = text.GetLength();
        image = CImage(12 * count + 4, 24, 8);
        image.Set(255);
        for (int i = 0; i < count; ++i) {
            // Each block of ink is 8 columns wide with 4 white ones before the next: glyph 0
            // covers columns 2 to 9, glyph 1 columns 14 to 21.
            const int left = 12 * i + 2, right = left + 7;
            glyphs[i] = ScriptedGlyph(text.GetAt(i), left, right, 0.8f, 2, 21);
            // The ink fills the box of the record exactly, rows 2 to 21, so image and records
            // agree for a fixer that looks at the pixels.
            for (int y = 2; y <= 21; ++y)
                for (int x = left; x <= right; ++x)
                    *image.GetPtrXY(x, y) = 0;
        }
    }
    // Adds the field's area (its image, the mask the ABBYY-or-Tesseract path takes from the area) and
    // corrects the field through the dispatcher.
    void correct(RowScope& s, const wchar_t* name, AOI_OperationMasks mask, unsigned short options,
                 unsigned char* extra = nullptr, const wchar_t* enChars = kCapitals) {
        correctThrough(s, image, name, text, glyphs, count, mask, options, extra, enChars);
    }
    std::wstring str() const { return text.GetString(); }
};

using Calls = std::vector<std::string>;

// calls repeated for each of n glyphs.
Calls perGlyph(int n, std::initializer_list<const char*> calls) {
    Calls out;
    for (int i = 0; i < n; ++i)
        for (const char* c : calls)
            out.emplace_back(c);
    return out;
}

// Puts the parts one after the other; an empty part adds nothing.
Calls join(std::initializer_list<Calls> parts) {
    Calls out;
    for (const Calls& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Used in failure messages only: two calls give "[a, b]", none gives "[]".
std::string describe(const Calls& calls) {
    std::string s;
    for (const std::string& c : calls)
        s += (s.empty() ? "" : ", ") + c;
    return "[" + s + "]";
}

// One field and the state of the program around it, with the calls expected from it. The calls are
// compared as a whole list, so a missing call, an extra one and a wrong order all fail.
struct RowCase {
    const char* name;
    int engine, group, state;
    const wchar_t* field;
    AOI_OperationMasks mask;
    unsigned short options;
    const wchar_t* passport;     // the last passport template name
    const wchar_t* lastTemplate; // the name of the last located template
    bool inMemory;               // the first device property
    const wchar_t* read;         // the field as read
    Calls calls;
};

// Runs all cases inside one RowScope, so whatever a case can change for the next has to be set
// again in the loop. A new global that the rows read needs a line here as well as a saved copy in
// RowScope.
void runCases(const std::vector<RowCase>& cases) {
    RowScope s;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.useEngine(c.engine);
        g_docGroup = c.group;
        g_docState = c.state;
        SetLastPassportTemplateName(c.passport);
        g_LastTemplateInfo.index = 1;
        g_LastTemplateInfo.name = c.lastTemplate;
        fnQuindle_SetDeviceProperties(c.inMemory, false);
        // Empties the area table, so each case corrects the first area of a fresh table, and the
        // linked fields of an earlier case cannot reach the Israeli fixer.
        fnQuindle_Init_AOIs();
        IsraelFixer().ClearLinkedFields();
        unsigned char extra[16] = {};
        extra[0] = 3;
        DrawnField f(c.read);
        // Cleared as the last step before the correction, so that only the calls of this field are
        // compared.
        g_calls.clear();
        f.correct(s, c.field, c.mask, c.options, extra);
        EXPECT_EQ(g_calls, c.calls) << "ran " << describe(g_calls);
    }
}

const char* const kUsa = "fnQuindle_FixUSA_Results";

} // namespace

// Group 0 picks the fixer by state. Mask bit 0x400 adds two shape tests for each glyph after the
// fixer, also in a state that has no fixer: three glyphs in California give 1 + 3 * 2 = 7 calls.
// Bit 0x800 does not stand in for it, and a set option word puts the space adjustment in front.
TEST(CountryDispatchTest, UsStatesAndTheirGlyphShapes) {
    const Calls cal{"fnQuindle_FixCalifornia_Results"};
    runCases({
        {"California", kTocr, 0, 4, L"Name", 0, 0, L"", L"", false, L"AB", cal},
        {"California with an option word adjusts spaces first", kTocr, 0, 4, L"Name", 0, 0x1, L"", L"", false,
         L"AB", Calls{"fnQuindle_AdjustSpace_Results", "fnQuindle_FixCalifornia_Results"}},
        {"California then the shape tests of every glyph", kTocr, 0, 4, L"Name", 0x400, 0, L"", L"", false,
         L"3S5", join({cal, perGlyph(3, {"Fix3_AsJor1", "FixS_As5"})})},
        {"Florida", kTocr, 0, 8, L"License", 0, 0, L"", L"", false, L"A1",
         Calls{"fnQuindle_FixFlorida_Results"}},
        {"Indiana", kTocr, 0, 13, L"Name", 0, 0, L"", L"", false, L"A1",
         Calls{"fnQuindle_FixIndiana_Results"}},
        {"Nebraska", kTocr, 0, 26, L"Name", 0, 0, L"", L"", false, L"A1",
         Calls{"fnQuindle_FixNebraska_Results"}},
        {"a state without a fixer runs the shape tests alone", kTocr, 0, 30, L"Name", 0x400, 0, L"", L"",
         false, L"3S", perGlyph(2, {"Fix3_AsJor1", "FixS_As5"})},
        {"count 0 runs no shape test", kTocr, 0, 30, L"Name", 0x400, 0, L"", L"", false, L"", Calls{}},
        {"without 0x400 no shape test", kTocr, 0, 30, L"Name", 0x800, 0, L"", L"", false, L"3S", Calls{}},
        {"Tesseract runs no US row", kTesseract, 0, 4, L"Name", 0x400, 0, L"", L"", false, L"3S", Calls{}},
    });
}

// The same state number means different things in different groups, so each case gives both: state
// 1 is a Mexican row in group 2 and has no row in group 4. The Moroccan case sets 0x400 and still
// expects its fixer alone, since the shape tests do not run for that group.
TEST(CountryDispatchTest, AmericanAustralianAfricanAndCardRows) {
    // The mark pass comes before the fixer, and the three Mexican states share both calls.
    const Calls mexico{"fnQuindle_AddMexicoTags_2_Results", "fnQuindle_FixMexico_Results"};
    runCases({
        {"Mexico 1", kTocr, 2, 1, L"Name", 0, 0, L"", L"", false, L"AN", mexico},
        {"Mexico 9", kTocr, 2, 9, L"Name", 0, 0, L"", L"", false, L"AN", mexico},
        {"Mexico 18", kTocr, 2, 18, L"Name", 0, 0, L"", L"", false, L"AN", mexico},
        {"Dominican Republic", kTocr, 2, 12, L"Name", 0, 0, L"", L"", false, L"AN",
         Calls{"fnQuindle_FixDominican_Results"}},
        {"Puerto Rico", kTocr, 2, 22, L"Name", 0, 0, L"", L"", false, L"AN",
         Calls{"fnQuindle_FixPuertoRico_Results"}},
        {"another American state", kTocr, 2, 2, L"Name", 0, 0, L"", L"", false, L"AN", Calls{}},
        {"Australian state 0", kTocr, 4, 0, L"Name", 0, 0, L"", L"", false, L"rn",
         Calls{"fnQuindle_FixCT_Results"}},
        {"Australian state 1", kTocr, 4, 1, L"Name", 0, 0, L"", L"", false, L"rn", Calls{}},
        {"Morocco", kTocr, 6, 3, L"Name", 0x400, 0, L"", L"", false, L"8",
         Calls{"fnQuindle_FixMorocco_Results"}},
        {"operator card", kTocr, 7, 19, L"Name", 0, 0, L"", L"", false, L"C",
         Calls{"fnQuindle_AddT_Mobile_Tags_2_Results"}},
        {"another card", kTocr, 7, 18, L"Name", 0, 0, L"", L"", false, L"C", Calls{}},
    });
}

TEST(CountryDispatchTest, GroupsAndEnginesWithoutRows) {
    std::vector<RowCase> cases;
    // Mask bit, option word and passport name are all set to values that make calls in other
    // groups, so an empty list here comes from the group itself.
    for (int group : {1, 8, 9, 12, 13})
        cases.push_back({"group without rows", kTocr, group, 4, L"Name", 0x400, 0x1, L"PASS_USA_1", L"",
                         false, L"3S", Calls{}});
    // The engines of neither flag run no row, not even the MRZ line.
    for (int engine : {2, 4, 5, 7}) {
        // State 4 with 0x400 and the option word would give the space adjustment, the Californian
        // fixer and the shape tests under TOCR; here the engine alone keeps them away.
        cases.push_back(
            {"engine without rows, US", engine, 0, 4, L"Name", 0x400, 0x1, L"", L"", false, L"3S", Calls{}});
        cases.push_back(
            {"engine without rows, MRZ", engine, 11, 0, L"InfoLine1", 0, 0, L"", L"", false, L"P<", Calls{}});
    }
    runCases(cases);
}

// The calls are checked for order, not just presence: many countries run the tag pass first and
// the fixer after it, but some differ, and a table row changed to the common order would fail
// here.
TEST(CountryDispatchTest, EuropeanStatesRunTheirPassAndFixers) {
    struct Country {
        int state;
        Calls calls;
    };
    // Pairs of states such as 10 and 34 or 32 and 37 share their calls. State 9 has one fixer
    // before its pass and another after it, state 41 runs its fixer before the pass, state 11 has
    // no pass, and states 12 and 54 have no fixer.
    const Country countries[] = {
        {0, {"fnQuindle_AddAlbaniaChars_2_Results", "fnQuindle_FixAlbania_Results"}},
        {2, {"fnQuindle_AddAustriaTags_2_Results", "fnQuindle_FixAustria_Results"}},
        {4, {"fnQuindle_AddBelgicTags_2_Results", "fnQuindle_FixBelgic_Results"}},
        {5, {"fnQuindle_AddBosniaTags_2_Results", "fnQuindle_FixBosnia_Results"}},
        {9,
         {"fnQuindle_FixCzech_Results1", "fnQuindle_AddCzechTags_2_Results", "fnQuindle_FixCzech_Results"}},
        {10, {"fnQuindle_AddNorwayChars_2_Results", "fnQuindle_FixNorway_Results"}},
        {34, {"fnQuindle_AddNorwayChars_2_Results", "fnQuindle_FixNorway_Results"}},
        {11, {"fnQuindle_FixEngland_Results"}},
        {12, {"fnQuindle_AddEstoniaTags_2_Results"}},
        {13, {"fnQuindle_AddSwidenTags_2_Results", "fnQuindle_FixSweden_OcrResults"}},
        {43, {"fnQuindle_AddSwidenTags_2_Results", "fnQuindle_FixSweden_OcrResults"}},
        {14, {"fnQuindle_AddFranceTags_2_Results", "fnQuindle_FixFrance_Results"}},
        {15, {"fnQuindle_AddGETags_2_Results", "fnQuindle_FixGermany_Results"}},
        {18, {"fnQuindle_AddHollandTags_2_Results", "fnQuindle_FixHolland_OcrResults"}},
        {19, {"fnQuindle_AddHungaryTags_2_Results", "fnQuindle_FixHungary_Results"}},
        {21, {"fnQuindle_AddIslandTags_2_Results", "fnQuindle_FixIsland_OcrResults"}},
        {24, {"fnQuindle_AddItalyTags_2_Results", "fnQuindle_FixItaly_OcrResults"}},
        {25, {"fnQuindle_AddKosovoTags_2_Results", "fnQuindle_FixKosovo_OcrResults"}},
        {28, {"fnQuindle_AddLithuaniaTags_2_Results", "fnQuindle_FixLithuania_OcrResults"}},
        {32, {"fnQuindle_AddRomaniaTags_2_Results", "fnQuindle_FixRomania_OcrResults"}},
        {37, {"fnQuindle_AddRomaniaTags_2_Results", "fnQuindle_FixRomania_OcrResults"}},
        {35, {"fnQuindle_AddPolandTags_2_Results", "fnQuindle_FixPoland_OcrResults"}},
        {36, {"fnQuindle_AddPortugalTags_2_Results", "fnQuindle_FixPortugal_OcrResults"}},
        {40, {"fnQuindle_AddSlovakiaTags_2_Results", "fnQuindle_FixSlovakia_Results"}},
        {41, {"fnQuindle_FixSlovenia_Results", "fnQuindle_AddSloveniaTags_2_Results"}},
        {42, {"fnQuindle_AddSpainTags_2_Results", "fnQuindle_FixSpain_OcrResults"}},
        {44, {"fnQuindle_AddSwissTags_2_Results", "fnQuindle_FixSwiss_Results"}},
        {54, {"fnQuindle_AddGeneralTags_2_Results"}},
        {8,
         {"fnQuindle_AddTurkeyTags_2_Results", "fnQuindle_FixTurkey_OcrResults",
          "fnQuindle_FixTurkey_MeritalStatus", "fnQuindle_FixTurkey_SexStatus"}},
        {45,
         {"fnQuindle_AddTurkeyTags_2_Results", "fnQuindle_FixTurkey_OcrResults",
          "fnQuindle_FixTurkey_MeritalStatus", "fnQuindle_FixTurkey_SexStatus"}},
    };
    std::vector<RowCase> cases;
    for (const Country& c : countries) {
        // Mask 0x2000 holds neither the shape bit 0x400 nor the split bit 0x20000, so nothing is
        // added to the calls of the table.
        cases.push_back(
            {"identity card", kTocr, 3, c.state, L"Name", 0x2000, 0, L"", L"", false, L"AB", c.calls});
        // A card whose last passport template name holds "USA" and more tests the US fixer first.
        cases.push_back({"identity card, US passport name", kTocr, 3, c.state, L"Name", 0x2000, 0,
                         L"PASS_USA_2", L"", false, L"AB", join({Calls{kUsa}, c.calls})});
    }
    // On a card the fixer runs before the pass. A passport of the same country runs the pass
    // without the fixer, as the passport test shows.
    const Calls croatiaCard{"fnQuindle_FixCroatia_Results", "fnQuindle_AddCroatiaTags_2_Results"};
    for (int state : {7, 33, 39})
        cases.push_back(
            {"Croatian card", kTocr, 3, state, L"Name", 0, 0, L"", L"", false, L"AB", croatiaCard});
    // These states have numbers inside the range of the table but no row under TOCR, so they must
    // give an empty list and not the calls of a neighbour.
    for (int state : {1, 3, 6, 16, 17, 20, 22, 23, 27, 29, 30, 31, 38, 46, 50, 53})
        cases.push_back({"a state of nothing more", kTocr, 3, state, L"Name", 0x2000, 0, L"", L"", false,
                         L"AB", Calls{}});
    cases.push_back({"state 26 card ends with the Croatian fixer", kTocr, 3, 26, L"Name", 0, 0, L"", L"",
                     false, L"AB",
                     Calls{"fnQuindle_AddLatviaTags_2_Results", "fnQuindle_FixCroatia_Results"}});
    // State 23 has the Israeli row under the other two engines. Under TOCR neither that fixer nor
    // the space adjustment runs, even with the option word set.
    cases.push_back({"state 23 under TOCR", kTocr, 3, 23, L"Name", 0, 0x1, L"", L"", false, L"AB", Calls{}});
    cases.push_back({"state above 54", kTocr, 3, 55, L"Name", 0, 0, L"", L"", false, L"AB", Calls{}});
    // The US test looks at the passport name and not at the state, so it also runs for states
    // beyond both ends of the range, 99 and -1.
    cases.push_back(
        {"state above 54, US name", kTocr, 3, 99, L"Name", 0, 0, L"xUSAy", L"", false, L"AB", Calls{kUsa}});
    cases.push_back(
        {"negative state, US name", kTocr, 3, -1, L"Name", 0, 0, L"xUSAy", L"", false, L"AB", Calls{kUsa}});
    // The match needs at least one character after "USA": "xUSAy" has one, "PASS_USA" has none, so
    // just the English fixer is left.
    cases.push_back({"a name ending with USA holds no USA", kTocr, 3, 11, L"Name", 0, 0, L"PASS_USA", L"",
                     false, L"AB", Calls{"fnQuindle_FixEngland_Results"}});
    // Shape tests before the German and Romanian passes, one per glyph; the Turkish split of a ruled field.
    cases.push_back({"German shapes", kTocr, 3, 15, L"Name", 0x400, 0, L"", L"", false, L"3Z",
                     join({perGlyph(2, {"Fix3_AsJor1"}),
                           Calls{"fnQuindle_AddGETags_2_Results", "fnQuindle_FixGermany_Results"}})});
    // The same mask bit as in the German case leads to a different shape test here, again once per
    // glyph and before the pass.
    for (int state : {32, 37})
        cases.push_back(
            {"Romanian shapes", kTocr, 3, state, L"Name", 0x400, 0, L"", L"", false, L"3Z",
             join({perGlyph(2, {"Fix3_Z_ByLowerHalf"}),
                   Calls{"fnQuindle_AddRomaniaTags_2_Results", "fnQuindle_FixRomania_OcrResults"}})});
    // Bit 0x20000 puts the split in front; the four calls after it are the ones state 45 has
    // without the bit.
    cases.push_back(
        {"Turkish split first", kTocr, 3, 45, L"Name", 0x20000, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_SplitTopBot", "fnQuindle_AddTurkeyTags_2_Results", "fnQuindle_FixTurkey_OcrResults",
               "fnQuindle_FixTurkey_MeritalStatus", "fnQuindle_FixTurkey_SexStatus"}});
    runCases(cases);
}

// In group 10 the template name gives the country and g_docState does not: state 7 with an Angolan
// name runs the Portuguese calls, although state 7 of group 3 is Croatian, and state 15 with an
// unknown name runs nothing German. In group 11 the MRZ fixer runs alone under TOCR, whatever the
// state or the passport name.
TEST(CountryDispatchTest, PassportsDispatchByTheirTemplateCountry) {
    runCases({
        {"Latvian passport ends with the Latvian fixer", kTocr, 10, 0, L"Name", 0, 0, L"PASS_LATVIA_1", L"",
         false, L"AB", Calls{"fnQuindle_AddLatviaTags_2_Results", "fnQuindle_FixLatvia_Results"}},
        {"Croatian passport runs the pass only", kTocr, 10, 0, L"Name", 0, 0, L"PASS_CROATIA_1", L"", false,
         L"AB", Calls{"fnQuindle_AddCroatiaTags_2_Results"}},
        {"Serbian passport", kTocr, 10, 0, L"Name", 0, 0, L"PASS_SERBIA_1", L"", false, L"AB",
         Calls{"fnQuindle_AddCroatiaTags_2_Results"}},
        {"Angolan passport is Portuguese", kTocr, 10, 7, L"Name", 0, 0, L"PASS_ANGOLA_1", L"", false, L"AB",
         Calls{"fnQuindle_AddPortugalTags_2_Results", "fnQuindle_FixPortugal_OcrResults"}},
        {"no country: the USA test only", kTocr, 10, 15, L"Name", 0x400, 0x1, L"PASS_XYZ_1", L"", false,
         L"AB", Calls{}},
        {"US passport", kTocr, 10, 15, L"Name", 0, 0, L"PASS_USA_1", L"", false, L"AB", Calls{kUsa}},
        {"US passport name at the very end", kTocr, 10, 15, L"Name", 0, 0, L"PASS_USA", L"", false, L"AB",
         Calls{}},
        // The second line of a passport gets mask bit 0x400: the German shape tests run on it.
        {"German passport second line", kTocr, 10, 0, L"InfoLine2", 0, 0, L"PASS_GERMANY_1", L"", false,
         L"P3",
         join({perGlyph(2, {"Fix3_AsJor1"}),
               Calls{"fnQuindle_AddGETags_2_Results", "fnQuindle_FixGermany_Results"}})},
        {"MRZ line, any state", kTocr, 11, 0, L"InfoLine1", 0, 0, L"", L"", false, L"ID",
         Calls{"fnQuindle_FixMRZ_Results"}},
        {"MRZ line, state 40", kTocr, 11, 40, L"Name", 0, 0, L"PASS_USA_1", L"", false, L"ID",
         Calls{"fnQuindle_FixMRZ_Results"}},
        {"MRZ line under Tesseract", kTesseract, 11, 0, L"InfoLine1", 0, 0, L"", L"", false, L"ID", Calls{}},
    });
}

// Some rows ask for more than group and state. China needs mask bit 0x400, Thailand takes 0x400 or
// 0x800, and Qatar goes by the field name with its exact capitals, so "expires" is not "Expires".
// Each condition is tested once met and once not met.
TEST(CountryDispatchTest, AsianRowsAndTheirConditions) {
    std::vector<RowCase> cases = {
        {"China without 0x400", kTocr, 5, 2, L"Name", 0x800, 0, L"", L"", false, L"tl", Calls{}},
        {"China with 0x400", kTocr, 5, 2, L"Name", 0x400, 0, L"", L"", false, L"tl",
         Calls{"fnQuindle_FixChina_Results"}},
        {"Indonesia", kTocr, 5, 4, L"Name", 0, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixIndonesia_Results"}},
        {"Malaysia", kTocr, 5, 27, L"Name", 0, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixMalaysia_Results"}},
        {"Singapore", kTocr, 5, 33, L"Name", 0, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixSingapore_Results"}},
        {"Maldives", kTocr, 5, 48, L"Name", 0, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixMaldives_Results"}},
        {"Thailand without 0x400 or 0x800", kTocr, 5, 34, L"Name", 0x2000, 0, L"", L"", false, L"AB",
         Calls{}},
        {"Thailand with 0x400", kTocr, 5, 34, L"Name", 0x400, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixThailand_Results"}},
        {"Thailand with 0x800", kTocr, 5, 34, L"Name", 0x800, 0, L"", L"", false, L"AB",
         Calls{"fnQuindle_FixThailand_Results"}},
        {"Qatar other field", kTocr, 5, 31, L"Name", 0, 0, L"", L"", false, L"17", Calls{}},
        {"Qatar field names compare exactly", kTocr, 5, 31, L"expires", 0, 0, L"", L"", false, L"17",
         Calls{}},
        {"an Asian state without a row", kTocr, 5, 3, L"Name", 0x400, 0, L"", L"", false, L"AB", Calls{}},
        {"Israeli state under TOCR", kTocr, 5, 6, L"Name", 0x400, 0x1, L"", L"", false, L"AB", Calls{}},
    };
    // The four names that open the Qatari row, all without a mask bit, so the name alone is
    // enough.
    for (const wchar_t* name : {L"Expires", L"Licence", L"License", L"ID_Number"})
        cases.push_back(
            {"Qatar", kTocr, 5, 31, name, 0, 0, L"", L"", false, L"17", Calls{"fnQuindle_FixQatar_Results"}});
    runCases(cases);
}

// The tag pass runs in each case; what follows depends on two questions. The licence fixer needs
// the first device property, a template name with "_DL_" and something after it, and a field named
// exactly "License"; it then ignores the shape bits. When any of these fails, the field fixer runs
// instead, but only with 0x400 or 0x800 in the mask.
TEST(CountryDispatchTest, PhilippineLicenceNumberOrFieldFixer) {
    const char* pass = "fnQuindle_AddPhilippinesTags_2_Results";
    const char* licence = "fnQuindle_Fix_DL_Philippines_Results";
    const char* field = "fnQuindle_FixPhilippines_Results";
    runCases({
        {"licence template, in memory, \"License\"", kTocr, 5, 30, L"License", 0, 0, L"", L"PHL_DL_2019",
         true, L"N01", Calls{pass, licence}},
        {"licence number with the shape bits too", kTocr, 5, 30, L"License", 0xC00, 0, L"", L"PHL_DL_2019",
         true, L"N01", Calls{pass, licence}},
        {"licence case, another field with 0x400", kTocr, 5, 30, L"Name", 0x400, 0, L"", L"PHL_DL_2019", true,
         L"AB", Calls{pass, field}},
        {"licence case, another field without shape bits", kTocr, 5, 30, L"Name", 0x2000, 0, L"",
         L"PHL_DL_2019", true, L"AB", Calls{pass}},
        {"not in memory: the field fixer with 0x800", kTocr, 5, 30, L"License", 0x800, 0, L"", L"PHL_DL_2019",
         false, L"N01", Calls{pass, field}},
        {"not in memory, no shape bits", kTocr, 5, 30, L"License", 0, 0, L"", L"PHL_DL_2019", false, L"N01",
         Calls{pass}},
        {"no licence template", kTocr, 5, 30, L"License", 0x400, 0, L"", L"PHL_ID_2019", true, L"N01",
         Calls{pass, field}},
        {"\"_DL_\" must be followed by a character", kTocr, 5, 30, L"License", 0, 0, L"", L"PHL_DL_", true,
         L"N01", Calls{pass}},
        {"field names compare exactly", kTocr, 5, 30, L"license", 0x400, 0, L"", L"PHL_DL_2019", true, L"N01",
         Calls{pass, field}},
    });
}

// The rows share the dispatcher's mask variable: a bit set by an earlier row is read by the Philippine
// row's test after its mark pass.
TEST(CountryDispatchTest, AMaskBitSetByAnEarlierRowIsReadByALaterOne) {
    RowScope s;
    // A copy of the whole table, taken before the change. The next line takes a reference to the
    // dispatcher's own table, so the inserted row would stay for the tests after this one if the
    // copy were not put back at the end.
    const std::vector<CountryDispatchRow> rows = CountryDispatchRows();
    std::vector<CountryDispatchRow>& table = CountryDispatchRows();
    // Looks the row up by its exact group and state lists, not by a fixed index, so rows added
    // elsewhere do not disturb the test. A row that gained a second state would no longer be
    // found.
    auto philippine = table.begin();
    while (philippine != table.end() &&
           !(philippine->groups == std::vector<int>{5} && philippine->states == std::vector<int>{30}))
        ++philippine;
    // Stops the test while the table is still unchanged. After the insertion there are only EXPECT
    // checks, which do not leave the function, so the restoring line is reached.
    ASSERT_NE(philippine, table.end());
    // Inserted in front of the Philippine row, so its change to the mask is made first. The
    // insertion can move the vector's storage, so the iterator must not be used after it.
    table.insert(philippine,
                 CountryDispatchRow{DispatchEngine::Tocr, {5}, {30}, nullptr, [](FieldUnderCorrection& f) {
                                        recordCall("digit shapes on");
                                        f.mask |= 0x800;
                                        // With this result the dispatcher goes on to the rows
                                        // after this one, as the expected calls show.
                                        return -1;
                                    }});
    s.useEngine(kTocr);
    g_docGroup = 5;
    g_docState = 30;
    SetLastPassportTemplateName(L"");
    // A name without "_DL_" keeps the licence fixer out, so the mask alone decides whether the
    // field fixer runs.
    g_LastTemplateInfo.name = L"PHL_ID_2019";
    DrawnField f(L"AB");
    // The mask passed in is 0, with which the Philippine row would run its pass alone; the field
    // fixer in the expected calls can come only from the bit 0x800 that the inserted row sets.
    f.correct(s, L"Name", 0, 0);
    EXPECT_EQ(g_calls, (Calls{"digit shapes on", "fnQuindle_AddPhilippinesTags_2_Results",
                              "fnQuindle_FixPhilippines_Results"}));
    table = rows;
}

// Under ABBYY or Tesseract the Israeli fixer runs for its states; the dispatcher's second space
// adjustment follows when the option word is set and the fixer was not called or answered true.
TEST(CountryDispatchTest, IsraeliFixerAndTheSecondSpaceAdjustment) {
    const char* israel = "fnQuindle_FixIsrael_Results";
    const char* adjust = "fnQuindle_AdjustSpace_Results";
    // The cases go through the combinations. Option word 0 gives no adjustment, whether the fixer
    // ran or not. With the word set, a fixer that answers true is followed by the adjustment, the
    // starred nationality answers false and is not, and card 22 or a passport never reaches the
    // fixer and gets the adjustment alone.
    std::vector<RowCase> cases = {
        {"card 23, option word 0", kTesseract, 3, 23, L"Name", 0, 0, L"", L"", false, L"AB", Calls{israel}},
        {"card 23, fixer true", kTesseract, 3, 23, L"Name", 0, 0x1, L"", L"", false, L"AB",
         Calls{israel, adjust}},
        {"card 23 under ABBYY", kAbbyy, 3, 23, L"Name", 0, 0x1, L"", L"", false, L"AB",
         Calls{israel, adjust}},
        {"starred nationality: fixer false", kTesseract, 3, 23, L"Nationality", 0, 0x1, L"", L"", false,
         L"**", Calls{israel}},
        {"card 22: not called", kTesseract, 3, 22, L"Name", 0, 0x1, L"", L"", false, L"AB", Calls{adjust}},
        {"card 22, option word 0", kTesseract, 3, 22, L"Name", 0, 0, L"", L"", false, L"AB", Calls{}},
        {"passport: no Israeli row", kTesseract, 10, 23, L"Name", 0, 0x1, L"PASS_ISRAEL_1", L"", false, L"AB",
         Calls{adjust}},
        {"TOCR: no second adjustment", kTocr, 3, 22, L"Name", 0, 0x1, L"", L"", false, L"AB", Calls{}},
    };
    for (int state : {6, 8, 11, 13, 17, 19, 25})
        cases.push_back({"Asian Israeli state", kTesseract, 5, state, L"Name", 0, 0x1, L"", L"", false, L"AB",
                         Calls{israel, adjust}});
    // Each of these is a direct neighbour of an Israeli state, such as 5 and 7 beside 6, so a row
    // that used a range in place of the list would fail.
    for (int state : {5, 7, 12, 18, 26})
        cases.push_back({"Asian state outside the Israeli rows", kTesseract, 5, state, L"Name", 0, 0x1, L"",
                         L"", false, L"AB", Calls{adjust}});
    runCases(cases);
}

// The Turkish sex field is decided from its colour image beside the field image: a blue "C" field read as
// "F" becomes "M"; a red one, or one whose colour image is missing, "F".
TEST(CountryDispatchTest, TurkishSexFieldReadsItsColourImage) {
    struct Case {
        const char* name;
        int state;
        bool writeColour;
        // Blue and red level of the colour image; green is the same in each case, so the decision
        // rests on which of these two is higher.
        BYTE blue, red;
        const wchar_t* sex;
    } cases[] = {
        {"blue Turkish card", 45, true, 200, 40, L"M"},
        {"blue Cypriot card", 8, true, 200, 40, L"M"},
        {"red card", 45, true, 40, 200, L"F"},
        {"no colour image", 45, false, 0, 0, L"F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scope for each case brings a new scratch directory, so the case without a colour
        // image cannot find the one of the case before.
        RowScope s;
        s.useEngine(kTocr);
        g_docGroup = 3;
        g_docState = c.state;
        SetLastPassportTemplateName(L"");
        if (c.writeColour) {
            // The image is 30 columns wide while the drawn field has 12 * 1 + 4 = 16, so the two
            // need not have the same size.
            CImage colour(30, 24, 24);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 30; ++x) {
                    BYTE* p = colour.GetPtrXY(x, y);
                    // A 24-bit pixel is stored as blue, green, red.
                    p[0] = c.blue;
                    p[1] = 60;
                    p[2] = c.red;
                }
            // The file is found by the field's name with "_color.bmp" after it, in the results
            // folder, here the scratch directory; the field is called "C", hence the name.
            ASSERT_TRUE(colour.ExportFile(s.dir.path("C_color.bmp")));
        }
        DrawnField f(L"F");
        f.correct(s, L"C", 0, 0);
        EXPECT_EQ(f.str(), std::wstring(c.sex));
        ASSERT_EQ(f.count, 1);
        // Text and record have to change together, since a caller may read the letter from either.
        EXPECT_EQ(f.glyphs[0].code, c.sex[0]);
        EXPECT_EQ(f.glyphs[0].left, 2) << "the box is kept";
    }
}

// The rows change the field the host gets back: text, records and count, through the fixers' own rules.
TEST(CountryDispatchTest, RowsCorrectTheFieldTheyRun) {
    RowScope s;
    s.useEngine(kTocr);
    SetLastPassportTemplateName(L"");
    // A Turkish marital status read with a misprint becomes the word, its 'I' dotted in the record.
    g_docGroup = 3;
    // State 45 runs the Turkish rows, and the empty passport name above keeps the US fixer out.
    g_docState = 45;
    DrawnField status(L"EVL1");
    status.correct(s, L"MeritalStatus", 0, 0);
    EXPECT_EQ(status.str(), L"EVLI");
    // Text and record differ on purpose here: the text holds the plain I, the record the dotted
    // capital U+0130.
    EXPECT_EQ(status.glyphs[3].code, 0x0130);
    // The recorded linked field is the corrected one.
    const LINKED_FIELD_ENTRY* entry = LinkedFieldAt(LinkedFieldCount() - 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::wstring(entry->text.GetString()), L"EVLI");
    // No recorder installed: the rows run the same and nothing is recorded.
    SetCountryDispatchRecorder(nullptr);
    // The names from the first field are removed, so an empty list at the end can be put down to
    // the second field.
    g_calls.clear();
    DrawnField single(L"BEKAF");
    single.correct(s, L"MeritalStatus", 0, 0);
    EXPECT_EQ(single.str(), L"BEKAR");
    EXPECT_TRUE(g_calls.empty());
}

// The exceptions of the argument passing reach their fixers: the Maldivian fixer gets the field's set as
// its last argument (a capital after a small letter is lowered only when the set holds the small letter),
// the Danish and Norwegian one the dispatch state (a passport's country: only a Danish K may be an AE).
TEST(CountryDispatchTest, FixersGetTheSetAndTheStateTheyAskFor) {
    RowScope s;
    s.useEngine(kTocr);
    SetLastPassportTemplateName(L"");
    g_docGroup = 5;
    g_docState = 48;
    // The two sets differ only in their last letter. The fourth character of the first is 'b'; for
    // the second, index 3 is the terminating zero, so set[3] is also the test for "the set holds
    // b" in the checks below.
    for (const wchar_t* set : {L"ABab", L"ABa"}) {
        SCOPED_TRACE(CString(set).ToUtf8());
        DrawnField f(L"aB");
        f.correct(s, L"Name", 0, 0, nullptr, set);
        // With 'b' in the set, "aB" becomes "ab" in text and record; without it the capital stays
        // in both.
        EXPECT_EQ(f.str(), set[3] ? L"ab" : L"aB");
        EXPECT_EQ(f.glyphs[1].code, set[3] ? L'b' : L'B');
    }

    // Placed after the Maldivian part, so that part is checked even where the font is not
    // installed; just the rendered fields need it.
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The state stays at 48 from the part above, which does not matter: in this group the country
    // comes from the passport name.
    g_docGroup = 10;
    struct Case {
        const wchar_t* passport;
        const wchar_t* want;
    } cases[] = {{L"PASS_DENMARK_1", L"L\u00c6T"}, {L"PASS_NORWAY_1", L"LKT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.passport).ToUtf8());
        SetLastPassportTemplateName(c.passport);
        rendered_field::Field f;
        // Real letter shapes are needed here, as the choice between K and the joined AE is made
        // from the image; the filled blocks of a DrawnField would show neither.
        ASSERT_TRUE(f.render(L"L\u00c6T"));
        // The record of the middle glyph now says K while the image still shows the joined letter,
        // as after a misreading.
        f.misread(1, L'K');
        g_calls.clear();
        correctThrough(s, f.image, L"Name", f.text, f.glyphs.data(), f.count, kAoiOpMarksAbove, 0, nullptr,
                       kCapitals);
        EXPECT_EQ(f.str(), std::wstring(c.want));
        // Both passports run the same two functions, so the different texts can come only from the
        // state the fixer is given.
        EXPECT_EQ(g_calls, (Calls{"fnQuindle_AddNorwayChars_2_Results", "fnQuindle_FixNorway_Results"}));
    }
}

// The Thai row hands the fixer the field's colour image from the results folder: an "rn" whose top band
// is joined in the grey image becomes 'm' unless the colour image shows the light gap between the two
// letters.
TEST(CountryDispatchTest, ThaiFixerSeesTheColourImageOfTheField) {
    // r: stem 10..13 and arm to 20; n: legs 24..27 and 30..33; one joined band over rows 5..12 in grey.
    CImage grey(44, 42, 8);
    grey.Set(255);
    // Fills a black rectangle; all four limits are inclusive, so columns 10 to 13 are a stem 4
    // columns wide.
    auto paint = [&grey](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                *grey.GetPtrXY(x, y) = 0;
    };
    // The first rectangle joins both letters over rows 5 to 12; the other three are the stem of
    // the r and the two legs of the n, which go on down to row 36.
    paint(10, 33, 5, 12);
    paint(10, 13, 13, 36);
    paint(24, 27, 13, 36);
    paint(30, 33, 13, 36);
    // The colour image: the grey one, with the light gap (grey 150) at columns 21..23 of the band and the
    // uneven ink of a print (grey 40 at columns 12 and 31).
    CImage colour(44, 42, 24);
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 44; ++x) {
            // Changes are made inside the band alone. The gap at columns 21 to 23 lies between the
            // arm of the r, which ends at 20, and the first leg of the n, which begins at 24;
            // elsewhere the pixel keeps its grey value.
            const bool band = y >= 5 && y <= 12;
            BYTE v = *grey.GetPtrXY(x, y);
            if (band && x >= 21 && x <= 23)
                v = 150;
            else if (band && (x == 12 || x == 31))
                v = 40;
            BYTE* p = colour.GetPtrXY(x, y);
            // Three equal bytes give a grey pixel in a 24-bit image.
            p[0] = p[1] = p[2] = v;
        }
    // The case without the image comes first, and each pass has its own scope and scratch
    // directory, so the exported file belongs to the second pass alone.
    for (bool withColour : {false, true}) {
        SCOPED_TRACE(withColour ? "colour image with the gap" : "no colour image");
        RowScope s;
        s.useEngine(kTocr);
        g_docGroup = 5;
        g_docState = 34;
        SetLastPassportTemplateName(L"");
        if (withColour) {
            ASSERT_TRUE(colour.ExportFile(s.dir.path("Name_color.bmp")));
        }
        CString text(L"rn");
        // The two boxes touch, 10 to 20 and 21 to 33, and share the rows 5 to 36, so the records
        // themselves show no gap between the letters.
        OCR_RES glyphs[512] = {ScriptedGlyph('r', 10, 20, 0.8f, 5, 36),
                               ScriptedGlyph('n', 21, 33, 0.8f, 5, 36)};
        int count = 2;
        // Bit 0x400 is what opens the Thai row, and the set contains 'm' beside 'r' and 'n'.
        correctThrough(s, grey, L"Name", text, glyphs, count, 0x400, 0, nullptr, L"mnrt");
        // The fixer runs in both passes, so the different results are its own decision and not
        // that of the dispatcher.
        EXPECT_EQ(g_calls, Calls{"fnQuindle_FixThailand_Results"});
        if (withColour) {
            EXPECT_EQ(std::wstring(text.GetString()), L"rn");
            EXPECT_EQ(count, 2);
        } else {
            EXPECT_EQ(std::wstring(text.GetString()), L"m");
            ASSERT_EQ(count, 1);
            // The one record left reaches to column 33, the right edge of the n, so it covers the
            // joined letter and not just the former r.
            EXPECT_EQ(glyphs[0].right, 33);
        }
    }
}
