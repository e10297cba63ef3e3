// The linked-field hand-back: a pending reading comes back once and leaves the list in order, counts the
// list keeps no records for come back bare, Israeli documents (and only they) go through the Israeli
// linked-field pass, and clearing empties the list and the Israeli store.
#include "QuindleCorrection.h"

#include "DocumentGlobals.h"
#include "correction/CIsraelFixer.h"
#include "correction/HebrewDates.h"
#include "correction/IsraeliText.h"
#include "correction/LinkedFieldList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records whose codes and boxes say which reading they belong to.
std::vector<OCR_RES> records(int n, uint16_t code, int16_t left0) {
    std::vector<OCR_RES> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = OCR_RES{code, 0.5f, int16_t(left0 + 10 * i), 4, int16_t(left0 + 10 * i + 7), 30};
    return out;
}

// The pending list, the Israeli store and the document globals, put back after each test.
struct LinkedScope {
    int group = g_docGroup, state = g_docState;
    LinkedScope() {
        fnQuindle_ClearLinkedFields();
        g_docGroup = 0;
        g_docState = 4;
    }
    ~LinkedScope() {
        fnQuindle_ClearLinkedFields();
        g_docGroup = group;
        g_docState = state;
    }
};

// One request as a host makes it: the caller's own text, records and count go in.
struct Request {
    CString text{L"caller"};
    std::vector<OCR_RES> glyphs = records(LINKED_FIELD_ENTRY::kMaxGlyphs, 'c', 500);
    int count = 6;
    bool result = false;
    explicit Request(const wchar_t* name) {
        std::wstring n(name);
        result = fnQuindle_FixLinkedFields(3, n.data(), text, L"ABC", glyphs.data(), count, RECT{1, 2, 3, 4},
                                           0x400, 0x1, nullptr);
    }
    bool callerKept() const {
        return text == CString(L"caller") && count == 6 && glyphs[0].code == 'c' && glyphs[0].left == 500;
    }
};

std::vector<std::wstring> pendingNames() {
    std::vector<std::wstring> out;
    for (int i = 0; i < LinkedFieldCount(); ++i)
        out.emplace_back(LinkedFieldAt(i)->name.GetString());
    return out;
}

// A Hebrew rendering of 14 March 1975, as read with its first letter wrong.
CString misreadHebrewDate() {
    std::vector<CString> variants;
    HebrewDateVariants(variants, 14, 3, 1975);
    CString read = ReverseText(variants[0]);
    read.SetAt(0, L'\x05D7');
    return read;
}

CString hebrewDate() {
    std::vector<CString> variants;
    HebrewDateVariants(variants, 14, 3, 1975);
    return ReverseText(variants[0]);
}

void storeBirthDate() {
    CString text(L"14.03.1975");
    std::vector<OCR_RES> res = records(10, '1', 0);
    int n = 0; // the text is stored as given
    CImage none;
    fnQuindle_FixIsrael_Results(0, none, L"Birthdate", L"", text, res.data(), n, 0);
    ASSERT_STREQ(IsraelFixer().StoredBirthDate().GetString(), L"14.03.1975");
}

} // namespace

TEST(LinkedFieldsTest, AReadingComesBackOnceAndTheOthersKeepTheirOrder) {
    LinkedScope scope;
    const auto city = records(4, 'C', 0), name = records(3, 'N', 100), sex = records(1, 'S', 200);
    RecordLinkedField(L"City", CString(L"ROMA"), city.data(), 4);
    RecordLinkedField(L"Name", CString(L"ANA"), name.data(), 3);
    RecordLinkedField(L"Sex", CString(L"F"), sex.data(), 1);

    Request first(L"Name");
    EXPECT_FALSE(first.result) << "no Israeli document";
    EXPECT_STREQ(first.text.GetString(), L"ANA");
    EXPECT_EQ(first.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first.glyphs[size_t(i)].code, 'N');
        EXPECT_EQ(first.glyphs[size_t(i)].left, 100 + 10 * i);
        EXPECT_EQ(first.glyphs[size_t(i)].bottom, 30);
    }
    EXPECT_EQ(first.glyphs[3].code, 'c') << "records past the count stay the caller's";
    EXPECT_EQ(pendingNames(), (std::vector<std::wstring>{L"City", L"Sex"}));

    Request second(L"Name");
    EXPECT_FALSE(second.result);
    EXPECT_TRUE(second.callerKept());
    EXPECT_EQ(pendingNames(), (std::vector<std::wstring>{L"City", L"Sex"}));

    // Names are compared exactly: neither a case variant nor a prefix takes an entry.
    for (const wchar_t* other : {L"city", L"Cit", L"City "}) {
        Request r(other);
        EXPECT_TRUE(r.callerKept());
    }
    Request last(L"Sex");
    EXPECT_STREQ(last.text.GetString(), L"F");
    EXPECT_EQ(pendingNames(), (std::vector<std::wstring>{L"City"}));
    // A request without a name finds nothing and changes nothing.
    CString text(L"caller");
    int count = 6;
    EXPECT_FALSE(fnQuindle_FixLinkedFields(0, nullptr, text, nullptr, nullptr, count, RECT{}, 0, 0, nullptr));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(LinkedFieldCount(), 1);
}

TEST(LinkedFieldsTest, StoredCountsWithoutRecordsComeBackBare) {
    LinkedScope scope;
    struct Case {
        const char* name;
        int stored;
        bool recordsCopied;
    } cases[] = {
        {"an empty reading", 0, false},
        {"one record", 1, true},
        {"the largest count with records", 4999, true},
        {"a count the entry holds no records for", 5000, false},
        {"an unfilled count", -1, false},
    };
    const auto stored = records(LINKED_FIELD_ENTRY::kMaxGlyphs, 'x', 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordLinkedField(L"Number", CString(L"12"), stored.data(), c.stored);
        Request r(L"Number");
        EXPECT_STREQ(r.text.GetString(), L"12");
        EXPECT_EQ(r.count, c.stored);
        EXPECT_EQ(r.glyphs[0].code, c.recordsCopied ? 'x' : 'c');
        if (c.stored == 4999) {
            EXPECT_EQ(r.glyphs[4998].code, 'x');
            EXPECT_EQ(r.glyphs[4999].code, 'c');
        }
        EXPECT_EQ(LinkedFieldCount(), 0);
    }
}

TEST(LinkedFieldsTest, IsraeliDocumentsGoThroughTheIsraeliPassEvenWithoutAnEntry) {
    struct Case {
        int group, state;
        bool israeli;
    } cases[] = {{5, 6, true},   {3, 6, true},   {3, 25, true},  {5, 23, true}, {3, 5, false},
                 {5, 26, false}, {3, 30, false}, {4, 10, false}, {0, 6, false}, {10, 15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " state " << c.state);
        LinkedScope scope;
        storeBirthDate();
        g_docGroup = c.group;
        g_docState = c.state;
        // A Hebrew date field is written from its stored Gregorian sibling by the Israeli pass.
        CString text = misreadHebrewDate();
        std::vector<OCR_RES> res = records(text.GetLength(), 'h', 0);
        int count = text.GetLength();
        std::wstring name(L"Birthdate2");
        const bool fixed =
            fnQuindle_FixLinkedFields(0, name.data(), text, L"", res.data(), count, RECT{}, 0, 0, nullptr);
        EXPECT_EQ(fixed, c.israeli);
        EXPECT_STREQ(text.GetString(), (c.israeli ? hebrewDate() : misreadHebrewDate()).GetString());
        if (c.israeli) {
            EXPECT_EQ(count, text.GetLength());
        }
    }
}

TEST(LinkedFieldsTest, AnIsraeliRequestGetsItsPendingReadingBeforeThePass) {
    LinkedScope scope;
    storeBirthDate();
    g_docGroup = 5;
    g_docState = 6;
    const CString read = misreadHebrewDate();
    const auto res = records(read.GetLength(), 'h', 0);
    RecordLinkedField(L"Birthdate2", read, res.data(), read.GetLength());
    // The caller's own text holds no Hebrew letter: only the pending reading lets the pass run.
    Request r(L"Birthdate2");
    EXPECT_TRUE(r.result);
    EXPECT_STREQ(r.text.GetString(), hebrewDate().GetString());
    EXPECT_EQ(LinkedFieldCount(), 0);
}

TEST(LinkedFieldsTest, ClearingEmptiesTheListAndTheIsraeliStore) {
    LinkedScope scope;
    storeBirthDate();
    const auto res = records(2, 'a', 0);
    RecordLinkedField(L"Name", CString(L"AB"), res.data(), 2);
    RecordLinkedField(L"fName", CString(L"CD"), res.data(), 2);
    fnQuindle_ClearLinkedFields();
    EXPECT_EQ(LinkedFieldCount(), 0);
    EXPECT_TRUE(IsraelFixer().StoredBirthDate().IsEmpty());
    g_docGroup = 3;
    g_docState = 23;
    // Nothing is left for a name or a Hebrew date to be completed from.
    Request name(L"Name");
    EXPECT_FALSE(name.result);
    EXPECT_TRUE(name.callerKept());
    CString text = misreadHebrewDate();
    int count = text.GetLength();
    std::vector<OCR_RES> glyphs = records(count, 'h', 0);
    std::wstring field(L"Birthdate2");
    EXPECT_FALSE(
        fnQuindle_FixLinkedFields(0, field.data(), text, L"", glyphs.data(), count, RECT{}, 0, 0, nullptr));
    EXPECT_STREQ(text.GetString(), misreadHebrewDate().GetString());
}

TEST(LinkedFieldsTest, TheDispatchersFinalReadingIsTheOneHandedBack) {
    LinkedScope scope;
    g_docGroup = 1; // a group without country rows, whatever the engine
    // Read twice: the second reading replaces the first.
    for (const wchar_t* read : {L"FIRST", L"SECOND"}) {
        CString text(read);
        std::vector<OCR_RES> glyphs = records(512, 'r', 0);
        for (int i = 0; read[i]; ++i)
            glyphs[size_t(i)].code = read[i];
        int count = text.GetLength();
        std::wstring name(L"Name");
        fnQuindle_FixFldText_AddDiacritics(-1, name.data(), text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                           glyphs.data(), count, RECT{0, 0, 100, 30}, 0, 0, nullptr);
    }
    ASSERT_EQ(LinkedFieldCount(), 1);
    Request r(L"Name");
    EXPECT_STREQ(r.text.GetString(), L"SECOND");
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(r.glyphs[0].code, 'S');
    EXPECT_EQ(r.glyphs[5].code, 'D');
    EXPECT_EQ(r.glyphs[6].code, 'c');
    EXPECT_EQ(LinkedFieldCount(), 0);
}
