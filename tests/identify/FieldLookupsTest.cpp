// Fields asked for by name: the field-name table, the character set and linked-field pass of a field's
// area, and a field of the vehicle-document results.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "correction/LinkedFieldList.h"
#include "identify/AoiTable.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <set>
#include <vector>

using namespace template_fixtures;

namespace {

int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (std::wcscmp(g_fieldNames[i], name) == 0)
            return i;
    return -1;
}

// The images are passed in memory and no file is written at the path, so a test that needs the
// file to exist creates it itself.
void addArea(const CString& path, const wchar_t* fieldName, const wchar_t* charSet, RECT rect) {
    CImage field(4, 4, 8), colour(4, 4, 24);
    fnQuindle_Add_AOI(rect, 0, kAoiOpPlane0, path, fieldName, charSet, 0, 0, 1.0f, field, colour, 1.0f, 0,
                      nullptr);
}

// The area table and the list of pending linked fields are both global. They are cleared before
// each test as well as after, so that neither leftovers from another suite nor an aborted test can
// change a lookup.
class FieldLookupsTest : public testing::Test {
protected:
    void SetUp() override {
        fnQuindle_Init_AOIs();
        fnQuindle_ClearLinkedFields();
    }
    void TearDown() override {
        fnQuindle_Init_AOIs();
        fnQuindle_ClearLinkedFields();
    }
    ScratchDir m_dir;
};

} // namespace

TEST(FieldNamesTest, TheTableOf369Names) {
    EXPECT_EQ(std::wstring(g_fieldNames[0]), L"File:");
    EXPECT_EQ(std::wstring(g_fieldNames[1]), L"18th_Date");
    EXPECT_EQ(std::wstring(g_fieldNames[368]), L"ID_Type");
    EXPECT_EQ(std::wstring(g_fieldNames[367]), L"Frame Rect");
    EXPECT_GE(fieldIndex(L"PObox/App"), 0);
    // A set drops duplicates, so 369 entries prove both the table's length and that no name occurs
    // twice. A repeated name could never be reached by fieldIndex, which stops at the first match.
    std::set<std::wstring> distinct(g_fieldNames, g_fieldNames + kFieldNameCount);
    EXPECT_EQ(distinct.size(), 369u);
}

TEST_F(FieldLookupsTest, TheCharacterSetOfTheFirstAreaOfTheField) {
    // This area takes position 0, so the lookup of Name has to pass over an area of another field
    // before it finds its own.
    addArea(m_dir.path("Address1.bmp"), L"Address1", L"0123456789", RECT{1, 2, 3, 4});
    addArea(m_dir.path("NAME.bmp"), L"Name", L"ABC", RECT{5, 6, 7, 8}); // the base name, case ignored
    addArea(m_dir.path("name.tif"), L"Name", L"XYZ", RECT{9, 9, 9, 9}); // a second area of the field
    addArea(m_dir.path("Name_ReDo.bmp"), L"Name", L"QQ", RECT{0, 0, 0, 0});
    CString chars(L"kept");
    EXPECT_EQ(fnQuindle_GetFieldEnableChars(fieldIndex(L"Name"), chars), 1);
    EXPECT_EQ(chars, CString(L"ABC"));
    EXPECT_EQ(fnQuindle_GetFieldEnableChars(fieldIndex(L"Address1"), chars), 1);
    EXPECT_EQ(chars, CString(L"0123456789"));
    chars = L"kept";
    // Sex is a valid name without an area; 369 is one past the last index, 368. All four must
    // leave the set found earlier by the caller untouched.
    for (int field : {fieldIndex(L"Sex"), 369, -1, 100000}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(fnQuindle_GetFieldEnableChars(field, chars), 0);
        EXPECT_EQ(chars, CString(L"kept"));
    }
}

TEST_F(FieldLookupsTest, TheLinkedFieldPassRunsOnAnAreaWithACharacterSetAndAnImageFile) {
    // One byte of text is no image, yet the pass runs on it below: for this call it is enough that
    // the file exists.
    std::ofstream(WideToUtf8(m_dir.path("Name.bmp").str())) << "x";
    addArea(m_dir.path("Name.bmp"), L"Name", L"ABC", RECT{10, 20, 30, 40});
    addArea(m_dir.path("Sex.bmp"), L"Sex", L"", RECT{1, 1, 2, 2}); // no file, no character set
    OCR_RES chars[4] = {};
    // The rectangle is filled in as soon as an area is found, even when the pass then does not
    // run; just the case without an area keeps the -7 values. The character set of the call makes
    // up for an empty one in the area, but not for an absent file.
    struct Case {
        const char* name;
        const wchar_t* field;
        const wchar_t* charSet;
        bool runs;
        RECT rect;
    } cases[] = {
        {"area's own characters", L"Name", L"", true, {10, 20, 30, 40}},
        {"characters of the call", L"Name", L"XY", true, {10, 20, 30, 40}},
        {"no characters at all", L"Sex", L"", false, {1, 1, 2, 2}},
        {"no image file", L"Sex", L"MF", false, {1, 1, 2, 2}},
        {"no area", L"Address1", L"A", false, {-7, -7, -7, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass answers 0 whether it runs or not, so the line text of the area is the evidence:
        // it turns from "old" into the caller's text when the pass has run.
        for (int i = 0; i < g_nAoiCount; ++i)
            g_aoiTable[i].lineText = L"old";
        CRect rect(-7, -7, -7, -7);
        CString text(L"JOHN");
        // No pending reading of the field and no Israeli document: the pass answers 0 and keeps the
        // caller's reading.
        EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(c.field), text, chars, 4, CString(c.charSet), rect),
                  0);
        EXPECT_EQ(text, CString(L"JOHN"));
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
        // Name is at position 0 and Sex at 1. Address1 has no area, so its case checks that the
        // area of Sex was not touched instead.
        const int area = std::wcscmp(c.field, L"Name") == 0 ? 0 : 1;
        EXPECT_EQ(g_aoiTable[area].lineText, CString(c.runs ? L"JOHN" : L"old"));
    }
    CRect rect(-7, -7, -7, -7);
    CString text;
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(369, text, chars, 4, CString(), rect), 0);
    EXPECT_EQ(rect.left, -7);
}

TEST_F(FieldLookupsTest, APendingReadingComesBackOnceWithinTheCallersRoom) {
    std::ofstream(WideToUtf8(m_dir.path("Name.bmp").str())) << "x";
    addArea(m_dir.path("Name.bmp"), L"Name", L"ABC", RECT{10, 20, 30, 40});
    std::vector<OCR_RES> stored(10);
    // Record i has the code 'A' + i and spans columns 10i to 10i + 8, so record 3 is 'D' at 30..38
    // and a shifted or swapped copy would be noticed.
    for (int i = 0; i < 10; ++i)
        stored[size_t(i)] = OCR_RES{uint16_t('A' + i), 0.9f, int16_t(10 * i), 0, int16_t(10 * i + 8), 20};
    RecordLinkedField(L"Name", CString(L"ABCDEFGHIJ"), stored.data(), 10);
    // Room for four records, guarded by four more the pass must not reach.
    OCR_RES chars[8];
    for (OCR_RES& c : chars)
        c = OCR_RES{'#', 0.0f, -1, -1, -1, -1};
    CRect rect;
    CString text(L"JOHN");
    // The answer is 0 although a reading was delivered, so a caller cannot tell from it that the
    // text was replaced. The room of four limits the records but not the text, which comes back
    // with all ten letters.
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(L"Name"), text, chars, 4, CString(), rect), 0);
    EXPECT_EQ(text, CString(L"ABCDEFGHIJ"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chars[i].code, 'A' + i);
        EXPECT_EQ(chars[i].left, 10 * i);
    }
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(chars[i].code, '#') << i;
    EXPECT_EQ(g_aoiTable[0].lineText, CString(L"ABCDEFGHIJ"));
    // Delivery removes the entry from the list, which is what makes the next request come back
    // without a reading.
    EXPECT_EQ(LinkedFieldCount(), 0);
    // The second request finds nothing: the caller's text and records stay.
    text = L"JOHN";
    chars[0].code = '#';
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(L"Name"), text, chars, 4, CString(), rect), 0);
    EXPECT_EQ(text, CString(L"JOHN"));
    EXPECT_EQ(chars[0].code, '#');
    // No records at all: the text still comes back.
    RecordLinkedField(L"Name", CString(L"ANA"), stored.data(), 3);
    // With a null record array the room of 4 must be ignored; writing records on the strength of
    // that number would go through the null pointer.
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(fieldIndex(L"Name"), text, nullptr, 4, CString(), rect), 0);
    EXPECT_EQ(text, CString(L"ANA"));
}

TEST(FieldLookupsDvlaTest, AFieldOfTheVehicleDocumentResults) {
    OCR_SEG_RESULTS segments[3];
    segments[0].fieldName = L"Make";
    segments[0].text = L"FORD";
    segments[1].fieldName = L"regno"; // names match with case ignored
    segments[1].text = L"AB-C 123";
    // Five glyphs for a text of eight characters: the number answered follows the glyph records,
    // not the length of the text.
    segments[1].nGlyphs = 5;
    segments[1].pGlyphs = new OCR_RES[5];
    for (int i = 0; i < 5; ++i)
        segments[1].pGlyphs[i] =
            OCR_RES{static_cast<uint16_t>('A' + i), 0.9f, int16_t(i), 0, int16_t(i + 1), 9};
    segments[1].left = 11;
    segments[1].top = 12;
    segments[1].right = 13;
    segments[1].bottom = 14;
    // A second segment of the same name, spelled exactly like the table. The earlier one still
    // wins, because the order of the segments decides and not the closer spelling.
    segments[2].fieldName = L"RegNo";
    segments[2].text = L"second";

    const int regNo = fieldIndex(L"RegNo");
    ASSERT_GE(regNo, 0);
    // The number copied is the smaller of room and glyph count, and never below zero: 3 of 5, 5 of
    // 10, and 0 for -4. Text and rectangle are delivered even when no record fits.
    struct Case {
        int capacity;
        int copied;
    } cases[] = {{3, 3}, {5, 5}, {10, 5}, {0, 0}, {-4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        OCR_RES out[12] = {};
        CString text;
        CRect rect;
        EXPECT_EQ(fnQuindle_Analyse_DVLAField(regNo, text, out, c.capacity, 3, segments, rect), c.copied);
        EXPECT_EQ(text, CString(L"AB-C 123"));
        EXPECT_EQ(rect.left, 11);
        EXPECT_EQ(rect.bottom, 14);
        // The array is longer than the largest copy, so the zeros behind it show that nothing was
        // written past the last record.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(out[i].code, i < c.copied ? 'A' + i : 0);
    }
    OCR_RES out[8] = {};
    CString text(L"kept");
    EXPECT_EQ(fnQuindle_Analyse_DVLAField(regNo, text, out, 8, 3, segments), 5);
    // Set once for the four failing calls that follow; the single check at the end covers them
    // together, since none may write the text.
    text = L"kept";
    EXPECT_EQ(fnQuindle_Analyse_DVLAField(fieldIndex(L"Color"), text, out, 8, 3, segments), 0);
    EXPECT_EQ(fnQuindle_Analyse_DVLAField(regNo, text, out, 8, 1, segments), 0); // only "Make" looked at
    EXPECT_EQ(fnQuindle_Analyse_DVLAField(regNo, text, out, 8, 3, nullptr), 0);
    EXPECT_EQ(fnQuindle_Analyse_DVLAField(369, text, out, 8, 3, segments), 0);
    EXPECT_EQ(text, CString(L"kept"));
}
