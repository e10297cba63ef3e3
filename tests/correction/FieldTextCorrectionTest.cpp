// The field-correction dispatcher: engine flags choosing the country rows, the glyph scale, passport
// country names, the starred Israeli nationality, the pending linked-field list and the re-reading of a
// field from its three-copy image through a scripted engine.
#include "QuindleCorrection.h"

#include "DocumentGlobals.h"
#include "correction/CountryDispatch.h"
#include "correction/FieldTextCorrection.h"
#include "correction/LinkedFieldList.h"
#include "documents/PassportGlobals.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/StackedCopies.h"
#include "support/ImagePatterns.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using quindle::imaging::RowTable;

// The row lambdas capture nothing, so a row leaves its trace in this list and in g_rowState for
// the test body to read.
std::vector<std::string> g_ran;
// Starts at -2, a value no test expects, so a row that never ran cannot pass for one that saw the
// right state.
int g_rowState = -2;

// The dispatcher's globals, put back after each test. The library's country rows are set aside, so
// that only the rows a test adds run.
struct DispatchScope {
    // Members are destroyed only after the destructor body has run, so the globals are put back
    // while the folder and the engine still exist.
    ScratchDir dir;
    ScriptedOcrEngine engine;
    int group = g_docGroup, state = g_docState;
    CString folder = g_resultsFolder;
    // The initialisers of these members take their copies before the constructor body changes a
    // global; moving the copy of the rows behind the clear() would save an empty table.
    std::vector<CountryDispatchRow> rows = CountryDispatchRows();
    DispatchScope() {
        fnQuindle_Init_AOIs();
        // The tests count linked fields from zero and look them up by position, so entries of an
        // earlier test must not remain.
        ClearLinkedFieldList();
        CountryDispatchRows().clear();
        g_ran.clear();
        g_resultsFolder = dir.path("");
        SetLastPassportTemplateName(L"");
        // Tesseract is the starting engine, since the re-read tests script its answers; tests that
        // need the TOCR rows switch to type 1 themselves.
        useEngine(6);
    }
    ~DispatchScope() {
        fnQuindle_Init_AOIs();
        ClearLinkedFieldList();
        CountryDispatchRows() = rows;
        g_docGroup = group;
        g_docState = state;
        g_resultsFolder = folder;
        SetLastPassportTemplateName(L"");
        SetStateCode(L"");
        g_bTemplateProcess = false;
        // Emptied through its first character. The constructor body does not touch this name, so
        // one left here would reach the next test.
        g_lastReDoName[0] = 0;
    }
    void useEngine(int type) {
        fnQuindle_InitOcr(type, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
    // An area of the table whose field image is field; answers its index.
    int addArea(const char* file, const wchar_t* name, const CImage& field, AOI_OperationMasks mask) {
        // The colour image only has the size of the field and is not filled. The rectangle below
        // has inclusive edges: a field of 100 x 20 gives 0, 0, 99, 19.
        CImage img(field), colour(field.GetWidth(), field.GetHeight(), 24);
        fnQuindle_Add_AOI(RECT{0, 0, field.GetWidth() - 1, field.GetHeight() - 1}, 0, mask, dir.path(file),
                          name, L"ABC", 0, 0, 0.0f, img, colour, 1.0f, 0, nullptr);
        // The new area is taken to be the last of the table, so the index has to be fetched before
        // another area is added.
        return g_nAoiCount - 1;
    }
};

// One call of the dispatcher on a field of the given text (glyphs 10 pixels apart).
struct Reading {
    CString text;
    OCR_RES glyphs[512] = {};
    int count = 0;
    // Gives each character a box 8 columns wide: "AB" gets 0 to 7 and 10 to 17. The text must fit
    // the 512 records, as the loop has no bound of its own.
    explicit Reading(const wchar_t* t) : text(t) {
        count = text.GetLength();
        for (int i = 0; i < count; ++i)
            glyphs[i] = ScriptedGlyph(text.GetAt(i), 10 * i, 10 * i + 7);
    }
    // The tests pass area -1 when they need no field image. The mask is a copy, so a change the
    // dispatcher makes to it is not seen by the test; text, glyphs and count are members and do
    // keep their changes.
    void correct(int area, const wchar_t* name, unsigned short options = 0, AOI_OperationMasks mask = 0,
                 unsigned char* extra = nullptr) {
        // The dispatcher takes the name as a writable buffer, which a literal cannot give, hence
        // the local copy.
        std::wstring n(name);
        fnQuindle_FixFldText_AddDiacritics(area, n.data(), text, L"ABC", glyphs, count, RECT{0, 0, 99, 19},
                                           mask, options, extra);
    }
    std::wstring str() const { return text.GetString(); }
};

// Places a glyph in one of the three stacked copies of a field 20 rows high: band 0 spans rows 2
// to 17, band 1 rows 22 to 37 and band 2 rows 42 to 57.
OCR_RES banded(wchar_t c, int left, int right, int band, float confidence) {
    return ScriptedGlyph(c, left, right, confidence, 20 * band + 2, 20 * band + 17);
}

} // namespace

// Both rows are for group 0 and differ in the engine alone, so the name left in g_ran tells which
// engine flag the dispatcher derived. Their empty state list does not keep them from running in
// state 4.
TEST(FieldTextCorrectionTest, EngineFlagsChooseTheCountryRows) {
    DispatchScope s;
    CountryDispatchRows().push_back({DispatchEngine::Tocr, {0}, {}, nullptr, [](FieldUnderCorrection&) {
                                         g_ran.push_back("tocr");
                                         return -1;
                                     }});
    CountryDispatchRows().push_back(
        {DispatchEngine::AbbyyOrTesseract, {0}, {}, nullptr, [](FieldUnderCorrection&) {
             g_ran.push_back("abbyy");
             return -1;
         }});
    fnQuindle_SetGroupNo_stateNum(0, 4);
    // An empty ran means that neither row may run.
    struct Case {
        const char* name;
        int lastWorking, type;
        const char* ran;
    } cases[] = {
        {"type 0, last working TOCR", 1, 0, "tocr"},
        {"type 0, last working ABBYY", 3, 0, "abbyy"},
        {"TOCR server", 1, 1, "tocr"},
        {"ABBYY", 3, 3, "abbyy"},
        {"Tesseract", 6, 6, "abbyy"},
        {"type 0, last working Tesseract", 6, 0, ""},
        {"TOCR in process", 2, 2, ""},
        {"RTK", 4, 4, ""},
        {"Ligature", 5, 5, ""},
        {"VORN", 7, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.useEngine(c.lastWorking);
        // Type 0 names no engine itself, so it is started on top of a working one: 3 and then 0
        // has to run the ABBYY row, while 6 and then 0 runs none.
        if (c.type != c.lastWorking)
            s.useEngine(c.type);
        g_ran.clear();
        Reading r(L"AB");
        r.correct(-1, L"Name");
        // The empty case is tested first because element 0 of an empty vector must not be read.
        EXPECT_EQ(g_ran.empty() ? std::string() : g_ran[0], std::string(c.ran));
        EXPECT_LE(g_ran.size(), 1u);
        // The count stays at 1 over all passes because the same field name replaces its entry
        // instead of adding one.
        ASSERT_EQ(LinkedFieldCount(), 1) << "every engine records the field";
    }
    // Another group or state matches no row.
    s.useEngine(1);
    g_ran.clear();
    // Type 1 is active and the state is still 4, so the group alone, 2 instead of 0, keeps the
    // TOCR row from running.
    fnQuindle_SetGroupNo_stateNum(2, -1);
    Reading r(L"AB");
    r.correct(-1, L"Name");
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(g_docState, 4) << "a negative state leaves the state";
}

TEST(FieldTextCorrectionTest, ScaleFromTheOptionWordOrTheMask) {
    unsigned char extra[16] = {};
    // 40 sixteenths are 2.5, the scale of the first case. It differs from the 2.0 that the mask
    // bit alone gives, so the two sources cannot be mistaken for each other.
    extra[7] = 40;
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        unsigned short options;
        float scale;
        AOI_OperationMasks maskAfter;
    } cases[] = {
        {"option 0x80 takes byte 7 in sixteenths", 0, 0x80, 2.5f, 0x1000},
        {"mask bit 0x1000 alone", 0x1000, 0, 2.0f, 0x1000},
        {"neither", 0x400, 0, 1.0f, 0x400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask goes in and comes out: option 0x80 also sets bit 0x1000 in it. The constant
        // case therefore needs a working copy.
        AOI_OperationMasks mask = c.mask;
        EXPECT_FLOAT_EQ(FieldMarkScale(mask, c.options, extra), c.scale);
        EXPECT_EQ(mask, c.maskAfter);
    }
}

TEST(FieldTextCorrectionTest, PassportTemplateNamesGiveEuropeanCountries) {
    struct Case {
        const wchar_t* name;
        int index;
    } cases[] = {
        {L"PASS_ANGOLA_1", 36},
        {L"PORTUGAL_ID", 36},
        {L"MONTENEGRO_MOLDOVA_", 33},
        {L"MOLDOVA_MONTENEGRO_", 33},
        {L"P_DENEMARK_", 10},
        {L"XSWEEDEN2", 43},
        {L"ANGOLA", -1} /* a needle must be followed by a character */,
        {L"PASS_USA_1", -1},
        {L"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.name).ToUtf8());
        // The two names holding both MONTENEGRO and MOLDOVA give 33 in either order, so the
        // position within the name does not decide which country wins. -1 stands for no match.
        EXPECT_EQ(GetEuropeCountryIndex(c.name), c.index);
    }
    // What comes before the needle does not matter, only that something follows it: "USAy" matches
    // although the needle starts the text, while "xUSA" ends with it and fails. A null on either
    // side gives false.
    EXPECT_FALSE(bContainsWStr(L"xUSA", L"USA"));
    EXPECT_TRUE(bContainsWStr(L"xUSAy", L"USA"));
    EXPECT_TRUE(bContainsWStr(L"USAy", L"USA"));
    EXPECT_FALSE(bContainsWStr(L"USA", L"USA"));
    EXPECT_FALSE(bContainsWStr(nullptr, L"USA"));
    EXPECT_FALSE(bContainsWStr(L"USA", nullptr));
}

TEST(FieldTextCorrectionTest, PassportSecondLineGetsItsFixesAndTheCountryState) {
    DispatchScope s;
    s.useEngine(1);
    // The row asks for state 23 while the test sets state 3, so it can run only if the dispatcher
    // replaces the state for this passport line.
    CountryDispatchRows().push_back({DispatchEngine::Tocr, {10}, {23}, nullptr, [](FieldUnderCorrection& f) {
                                         g_rowState = f.state;
                                         return -1;
                                     }});
    g_rowState = -2;
    fnQuindle_SetGroupNo_stateNum(10, 3);
    SetLastPassportTemplateName(L"PASS_ISRAEL_2");
    SetStateCode(L"ISR");
    // Option word 0 as passed: the second line gets 0x8000 and mask bit 0x400, so the fixes run.
    Reading r(L"<<<<<<<<<<1SR<<<<<O0");
    r.correct(-1, L"InfoLine2");
    // Two fixes show here: the 1 of "1SR" becomes I, and the letter O before the final 0 becomes a
    // digit. The length stays at 20.
    EXPECT_EQ(r.str(), L"<<<<<<<<<<ISR<<<<<00");
    EXPECT_EQ(g_rowState, 23);
    // Another field of the group with option word 0 gets no generic fix.
    Reading other(L"1SR");
    other.correct(-1, L"Name", 0);
    EXPECT_EQ(other.str(), L"1SR");
}

TEST(FieldTextCorrectionTest, EmptyIsraeliNationalityBecomesStarsWithoutARead) {
    DispatchScope s;
    fnQuindle_SetGroupNo_stateNum(3, 23);
    const int area = s.addArea("Nationality.bmp", L"Nationality", image_patterns::makePattern(8, 60, 20),
                               kAoiOpReDoAllowed);
    // The area is marked for a re-read, so the empty list of reads further down shows that the
    // stars take the place of a read the area would otherwise allow.
    ASSERT_EQ(fnQuindle_SetReDo_Aoi(s.dir.path("Nationality.bmp"), 9), 1);
    Reading r(L"X");
    r.glyphs[0] = ScriptedGlyph('X', 4, 11, 0.3f, 2, 18);
    r.correct(area, L"Nationality");
    EXPECT_EQ(r.str(), L"********");
    // One record was read and eight are needed. Records 1 to 7 lie beyond the old count and have
    // to get the box of record 0, columns from 4 and rows to 18.
    EXPECT_EQ(r.count, 8);
    EXPECT_TRUE(s.engine.Reads().empty());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.glyphs[i].code, '*');
        EXPECT_EQ(r.glyphs[i].left, 4) << "records added beyond the count take the box read";
        EXPECT_EQ(r.glyphs[i].bottom, 18);
    }
    // With nothing read, the records span the field image.
    Reading empty(L"");
    // Slot 5 lies beyond the count of 0. The odd values make sure the box found there afterwards
    // was written by the call, and was not zero from the start.
    empty.glyphs[5] = OCR_RES{0, 0.0f, -999, -999, -999, -999};
    empty.correct(area, L"Nationality");
    EXPECT_EQ(empty.count, 8);
    EXPECT_EQ(empty.glyphs[5].left, 0);
    // The last column and row of the 60 x 20 field image, as the edges are inclusive.
    EXPECT_EQ(empty.glyphs[5].right, 59);
    EXPECT_EQ(empty.glyphs[5].bottom, 19);
}

TEST(FieldTextCorrectionTest, PendingListKeepsOneEntryPerName) {
    DispatchScope s;
    Reading first(L"AB"), second(L"CDE"), none(L"");
    first.correct(-1, L"Name");
    none.correct(-1, L"City");
    second.correct(-1, L"Name");
    // Name was recorded first, but its second reading drops the old entry and goes to the end, so
    // City now stands at 0 and Name at 1. City is listed although nothing was read for it.
    ASSERT_EQ(LinkedFieldCount(), 2);
    EXPECT_EQ(std::wstring(LinkedFieldAt(0)->name.GetString()), L"City");
    EXPECT_EQ(LinkedFieldAt(0)->count, 0);
    const LINKED_FIELD_ENTRY* name = LinkedFieldAt(1);
    EXPECT_EQ(std::wstring(name->name.GetString()), L"Name");
    EXPECT_EQ(std::wstring(name->text.GetString()), L"CDE");
    EXPECT_EQ(name->count, 3);
    EXPECT_EQ(name->glyphs[2].code, 'E');
    // An index equal to the count gives null.
    EXPECT_EQ(LinkedFieldAt(2), nullptr);

    // A count of 5000 or more is stored without records; names compare case-sensitively.
    std::vector<OCR_RES> many(5000, ScriptedGlyph('Z', 0, 1));
    RecordLinkedField(L"name", CString(L"Z"), many.data(), 5000);
    ASSERT_EQ(LinkedFieldCount(), 3);
    EXPECT_EQ(LinkedFieldAt(2)->count, 5000);
    // The count stays at 5000 though no record was copied, so the count of an entry alone does not
    // tell how many of its glyphs are filled.
    EXPECT_EQ(LinkedFieldAt(2)->glyphs[0].code, 0);
}

TEST(FieldTextCorrectionTest, ReReadFromTheThreeCopyImage) {
    DispatchScope s;
    const CImage field = image_patterns::makePattern(8, 100, 20);
    const int area = s.addArea("Name.bmp", L"Name", field, kAoiOpReDoAllowed);
    ASSERT_EQ(fnQuindle_SetReDo_Aoi(s.dir.path("Name.bmp"), 2), 1);
    const CString stacked = s.dir.path("Name_ReDoAll.bmp");
    // Tesseract reads the three bands; the most confident reading of each character is kept.
    s.engine.AnswerFile(stacked,
                        ScriptedReading::Of({banded('A', 2, 9, 0, 0.5f), banded('B', 12, 20, 0, 0.9f),
                                             banded('A', 2, 9, 1, 0.9f), banded('8', 12, 20, 1, 0.4f),
                                             banded('4', 2, 9, 2, 0.6f), banded('B', 12, 20, 2, 0.7f)}));
    // The two reads after it fail.
    s.engine.AnswerFile(stacked, ScriptedReading::Code(-5));
    // The answers for a file are handed out in order, one per read, so this one serves the third
    // call of the dispatcher.
    s.engine.AnswerFile(stacked, ScriptedReading::Throwing());
    // Starting from false separates the two moments checked below: the flag is still false while
    // the engine reads and is true only afterwards.
    g_bTemplateProcess = false;
    Reading r(L"X");
    r.correct(area, L"Name");
    const auto reads = s.engine.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(std::wstring(reads[0].file.GetString()), std::wstring(stacked.GetString()));
    EXPECT_EQ(reads[0].stackedCopies, 3);
    EXPECT_FALSE(reads[0].templateProcess);
    EXPECT_EQ(g_nStackedCopies, 1);
    EXPECT_TRUE(g_bTemplateProcess);
    // For the first character the bands offer A at 0.5, A at 0.9 and 4 at 0.6; for the second B at
    // 0.9, 8 at 0.4 and B at 0.7. The best of each make "AB".
    EXPECT_EQ(r.str(), L"AB");
    ASSERT_EQ(r.count, 2);
    EXPECT_FLOAT_EQ(r.glyphs[0].confidence, 0.9f);
    // The winning A came from the middle band with its top at row 22; taking off the band height
    // of 20 gives 2.
    EXPECT_EQ(r.glyphs[0].top, 2) << "moved into the top band";
    EXPECT_EQ(std::wstring(LinkedFieldAt(0)->text.GetString()), L"AB");

    CImage written;
    ASSERT_TRUE(written.ImportFile(stacked));
    ASSERT_EQ(written.GetWidth(), 100);
    ASSERT_EQ(written.GetHeight(), 60);
    const RowTable<const BYTE> in(field), out(written);
    // Rows 20 to 39 of the stacked image are the middle copy, which is the unchanged field.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(out[20 + y][x], in[y][x]);

    // A failing read keeps the reading; a throwing driver leaves both globals at their after-values.
    for (const char* failure : {"negative code", "throws"}) {
        SCOPED_TRACE(failure);
        // The call before has left the flag true, so it must be cleared again for the check after
        // this call to mean anything.
        g_bTemplateProcess = false;
        g_nStackedCopies = 1;
        Reading kept(L"KEPT");
        kept.correct(area, L"Name");
        EXPECT_EQ(s.engine.Reads().back().stackedCopies, 3);
        EXPECT_EQ(g_nStackedCopies, 1);
        EXPECT_TRUE(g_bTemplateProcess);
        EXPECT_EQ(kept.str(), L"KEPT");
        // A failed read must leave the count as well as the text, or the two would no longer
        // agree.
        EXPECT_EQ(kept.count, 4);
    }
}

TEST(FieldTextCorrectionTest, NothingReadFromGreyIsReadFromTheColourCopies) {
    DispatchScope s;
    const int area =
        s.addArea("Name.bmp", L"Name", image_patterns::makePattern(8, 100, 20), kAoiOpReDoAllowed);
    ASSERT_EQ(fnQuindle_SetReDo_Aoi(s.dir.path("Name.bmp"), 3), 1);
    // Larger than the 100 x 20 field on purpose: the colour source is cut to the field size before
    // stacking, which gives the 100 x 60 checked below.
    CImage colour(110, 26, 24);
    colour.Set(200);
    // The colour source is read from the file beside the field image, so it has to exist before
    // the dispatcher is called.
    ASSERT_TRUE(colour.ExportFile(s.dir.path("Name_ReDo.bmp")));
    s.engine.AnswerFile(s.dir.path("Name_ReDoAllCol.bmp"), ScriptedReading::Of({banded('C', 3, 9, 0, 0.8f)}));
    Reading r(L"X");
    r.correct(area, L"Name");
    const auto reads = s.engine.Reads();
    // Mode 3 reads twice here: first the grey copies, for which no answer is scripted, then the
    // colour copies.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(std::wstring(reads[1].file.GetString()),
              std::wstring(s.dir.path("Name_ReDoAllCol.bmp").GetString()));
    EXPECT_EQ(reads[1].stackedCopies, 3);
    // A character seen in just one of the three bands is still kept.
    EXPECT_EQ(r.str(), L"C");
    CImage written;
    ASSERT_TRUE(written.ImportFile(s.dir.path("Name_ReDoAllCol.bmp")));
    EXPECT_EQ(written.GetBitCount(), 24);
    EXPECT_EQ(written.GetWidth(), 100);
    EXPECT_EQ(written.GetHeight(), 60);

    // Under mode 2 nothing read from grey stays nothing.
    ASSERT_EQ(fnQuindle_SetReDo_Aoi(s.dir.path("Name.bmp"), 2), 1);
    Reading grey(L"X");
    grey.correct(area, L"Name");
    // Two reads came from mode 3 and one from this call, so the colour copies were not tried
    // again.
    EXPECT_EQ(s.engine.Reads().size(), 3u);
    // A read that succeeds but finds nothing clears the old X, unlike a failing read, which keeps
    // the text.
    EXPECT_EQ(grey.count, 0);
}

TEST(FieldTextCorrectionTest, StackedCopiesMergeLeavesOneBandAlone) {
    OCR_RES records[4] = {banded('A', 2, 9, 0, 0.5f), banded('B', 12, 20, 0, 0.9f)};
    // With a single copy, no records or a null array there is nothing to merge, and the count
    // passed in comes back unchanged.
    EXPECT_EQ(MergeStackedCopies(records, 2, 512, 60, 1), 2);
    EXPECT_EQ(MergeStackedCopies(records, 0, 512, 60, 3), 0);
    EXPECT_EQ(MergeStackedCopies(nullptr, 2, 512, 60, 3), 2);
}
