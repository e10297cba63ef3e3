#include "correction/CIsraelFixer.h"

#include "QuindleCorrection.h"
#include "correction/HebrewDates.h"
#include "correction/IsraeliText.h"
#include "support/IsraeliDataWriters.h"
#include "support/TraceLog.h"

#include <gtest/gtest.h>

using namespace israeli_data;

namespace {

// One field as read: one record per character, boxes 10 pixels apart.
struct Field {
    CString text;
    std::vector<OCR_RES> res = std::vector<OCR_RES>(kIsraeliFieldRecords);
    int n = 0;
    explicit Field(const CString& visual) : text(visual), n(visual.GetLength()) {
        for (int i = 0; i < n; ++i)
            res[size_t(i)] =
                OCR_RES{static_cast<uint16_t>(visual[i]), 0.8f, int16_t(10 * i), 3, int16_t(10 * i + 8), 25};
    }
};

bool fix(CIsraelFixer& fixer, const wchar_t* name, Field& f) {
    CImage image;
    return fixer.FixIsrael_Results(0, image, name, L"", f.text, f.res.data(), f.n, 0);
}

bool linked(CIsraelFixer& fixer, const wchar_t* name, Field& f) {
    return fixer.FixIsrael_LinkedFieldsResults(name, L"", f.text, f.res.data(), f.n, 0);
}

CString rev(const wchar_t* s) {
    return ReverseText(CString(s));
}

const wchar_t* const kCohen = L"\x05DB\x05D4\x05DF"; // כהן
const wchar_t* const kDavid = L"\x05D3\x05D5\x05D3"; // דוד
const wchar_t* const kLevi = L"\x05DC\x05D5\x05D9";  // לוי
const wchar_t* const kMoshe = L"\x05DE\x05E9\x05D4"; // משה

} // namespace

TEST(CIsraelFixerTest, ListFieldsByName) {
    CIsraelFixer fixer;
    {
        SCOPED_TRACE("two asterisks in Nationality: eight, with defined boxes");
        Field f(L"*\x05D9*");
        EXPECT_FALSE(fix(fixer, L"Nationality", f));
        EXPECT_STREQ(f.text.GetString(), L"********");
        ASSERT_EQ(f.n, 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(f.res[size_t(i)].code, '*');
            EXPECT_LE(f.res[size_t(i)].left, f.res[size_t(i)].right);
        }
        EXPECT_EQ(f.res[7].left, 20); // the last record read
        EXPECT_EQ(f.res[7].bottom, 25);
    }
    {
        SCOPED_TRACE("one asterisk: the list match runs");
        Field f(CString(L"*") + rev(L"\x05D9\x05D4\x05D5\x05D3\x05D9"));
        EXPECT_FALSE(fix(fixer, L"Nationality", f));
        EXPECT_STREQ(f.text.GetString(), rev(L"\x05D9\x05D4\x05D5\x05D3\x05D9").GetString());
    }
    {
        SCOPED_TRACE("a near miss of the male sex gets the entry; the result stays true");
        Field f(rev(L"\x05D6\x05DB\x05D5")); // זכו
        EXPECT_TRUE(fix(fixer, L"Sex", f));
        EXPECT_STREQ(f.text.GetString(), rev(L"\x05D6\x05DB\x05E8").GetString());
        EXPECT_EQ(f.n, 3);
    }
    {
        SCOPED_TRACE("place of issue");
        Field f(rev(L"\x05D7\x05D9\x05E4\x05D0"));
        EXPECT_FALSE(fix(fixer, L"IssuedPlace", f));
        EXPECT_STREQ(f.text.GetString(), rev(L"\x05D7\x05D9\x05E4\x05D4").GetString());
    }
    {
        SCOPED_TRACE("names compare exactly");
        Field f(rev(L"\x05D6\x05DB\x05D5"));
        EXPECT_TRUE(fix(fixer, L"sex", f));
        EXPECT_STREQ(f.text.GetString(), (rev(L"\x05D6\x05DB\x05D5") + L"\r").GetString());
    }
    {
        SCOPED_TRACE("the exported fixer and its comparison");
        Field f(rev(L"\x05E0\x05E7\x05D1\x05D4"));
        CImage image;
        EXPECT_TRUE(fnQuindle_FixIsrael_Results(0, image, L"Sex", L"", f.text, f.res.data(), f.n, 0));
        EXPECT_STREQ(f.text.GetString(), rev(L"\x05E0\x05E7\x05D1\x05D4").GetString());
        CString a = L"XABC", b = L"ABC";
        int hits = -1, misses = -1, extras = -1;
        DoCompareCStrings1(a, b, hits, misses, extras);
        EXPECT_EQ(hits, 3);
        EXPECT_EQ(misses, 0);
        EXPECT_EQ(extras, 1);
    }
}

TEST(CIsraelFixerTest, StoredTexts) {
    CIsraelFixer fixer;
    Field b1(L"14.03.1975"), b2(L"01.01.1980");
    fix(fixer, L"Birthdate", b1);
    fix(fixer, L"Birthdate2", b2);
    EXPECT_STREQ(fixer.StoredBirthDate().GetString(), L"14.03.1975\r");
    Field n1(rev(kCohen)), n2(rev(kLevi)), latin(L"COHEN");
    fix(fixer, L"Name", n1);
    fix(fixer, L"Name2", n2);
    fix(fixer, L"Name", latin);
    EXPECT_STREQ(fixer.StoredName().GetString(), (rev(kLevi) + L"\r").GetString());
    // A field without records keeps its text as given (no carriage return).
    Field empty(rev(kMoshe));
    empty.n = 0;
    fix(fixer, L"Name", empty);
    EXPECT_STREQ(fixer.StoredName().GetString(), rev(kMoshe).GetString());
    fixer.ClearLinkedFields();
    EXPECT_TRUE(fixer.StoredBirthDate().IsEmpty());
    fix(fixer, L"Birthdate", b2);
    EXPECT_STREQ(fixer.StoredBirthDate().GetString(), L"01.01.1980\r");
}

TEST(CIsraelFixerTest, IdNumberChecks) {
    struct Case {
        const wchar_t* id;
        bool valid;
    } cases[] = {{L"123456782", true}, {L"123456789", false}, {L"12-345-678-2", true},
                 {L"000000000", true}, {L"12345678", false},  {L"1234567820", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.id)));
        EXPECT_EQ(IsValidIsraeliID(c.id), c.valid);
    }
    EXPECT_STREQ(PadID9(L"12345678").GetString(), L"012345678");
    EXPECT_STREQ(PadID9(L"1234567890").GetString(), L"1234567890");
}

TEST(CIsraelFixerTest, IdFieldRepairAndLookup) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes({{L"123456782", kCohen, kDavid, L"14/3/1975"}}));
    CIsraelFixer fixer;
    {
        SCOPED_TRACE("11 digits starting 1 0: a misread label");
        Field f(L"10123456782");
        EXPECT_TRUE(fix(fixer, L"ID_Number", f));
        EXPECT_STREQ(f.text.GetString(), L"ID 123456782\r\r");
        EXPECT_EQ(f.n, f.text.GetLength());
        ASSERT_EQ(fixer.IdMatches().size(), 1u);
        EXPECT_STREQ(fixer.IdMatches()[0].name1.GetString(), kCohen);
        EXPECT_EQ(fixer.IdMatches()[0].year, 1975);
        EXPECT_EQ(fixer.IdMatches()[0].month, 3);
        EXPECT_EQ(fixer.IdMatches()[0].day, 14);
    }
    {
        SCOPED_TRACE("dashes go, the number is looked up directly");
        Field f(L"12-345-678-2");
        fix(fixer, L"IdNum", f);
        EXPECT_STREQ(f.text.GetString(), L"123456782\r\r");
        ASSERT_EQ(fixer.IdMatches().size(), 1u);
        EXPECT_STREQ(fixer.IdMatches()[0].idNumber.GetString(), L"123456782");
    }
    {
        SCOPED_TRACE("eight digits: padded, then insertion and substitution candidates");
        Field f(L"12345678");
        fix(fixer, L"IDnum", f);
        const auto& candidates = fixer.IdCandidates();
        ASSERT_FALSE(candidates.empty());
        for (const CString& c : candidates) {
            EXPECT_EQ(c.GetLength(), 9);
            EXPECT_TRUE(IsValidIsraeliID(c)) << c.ToUtf8();
        }
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), CString(L"123456782")), candidates.end());
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), CString(L"012345674")), candidates.end());
        // The earlier field's match stays; the candidate found adds one.
        ASSERT_EQ(fixer.IdMatches().size(), 2u);
        EXPECT_STREQ(fixer.IdMatches()[1].idNumber.GetString(), L"123456782");
    }
    {
        SCOPED_TRACE("more than nine digits: the first nine, records untouched");
        Field f(L"123456789012");
        fix(fixer, L"ID_Number", f);
        EXPECT_STREQ(f.text.GetString(), L"123456789");
        EXPECT_EQ(f.n, 9);
    }
}

namespace {

// A document read field by field into fixer.
void readDocument(CIsraelFixer& fixer, const wchar_t* id, const CString& name, const CString& firstName,
                  const CString& birthDate) {
    Field i(id), n(name), fn(firstName), b(birthDate);
    fix(fixer, L"Name", n);
    fix(fixer, L"fName", fn);
    fix(fixer, L"Birthdate", b);
    fix(fixer, L"ID_Number", i);
}

} // namespace

TEST(CIsraelFixerTest, LinkedFieldsFromTheAcceptedMatch) {
    DataFolder folder;
    // 12345678 read for 123456782: both candidates below are in the database with passing names.
    folder.registerIdCsv(csvBytes({{L"123456782", kCohen, kDavid, L"14/3/1975"},
                                   {L"012345674", kCohen, kDavid, L"14/3/1975"},
                                   {L"234567899", kLevi, kMoshe, L"1/1/1950"}}));
    CIsraelFixer fixer;
    readDocument(fixer, L"ID 12345678", rev(L"\x05DB\x05D4"), rev(kDavid), L"14.03.1975");
    // Insertion candidates come first; the substitution candidate is produced, and found, twice.
    ASSERT_EQ(fixer.IdMatches().size(), 3u);
    EXPECT_STREQ(fixer.IdMatches()[0].idNumber.GetString(), L"123456782");
    EXPECT_STREQ(fixer.IdMatches()[1].idNumber.GetString(), L"012345674");
    Field id(L"ID 12345678\r\r");
    EXPECT_TRUE(linked(fixer, L"ID_Number", id));
    ASSERT_TRUE(fixer.MatchAccepted());
    EXPECT_EQ(fixer.ChosenMatch(), 0);
    EXPECT_STREQ(id.text.GetString(), (CString(L"ID ") + fixer.IdMatches()[0].idNumber).GetString());

    Field name(rev(L"\x05DB\x05D4"));
    EXPECT_TRUE(linked(fixer, L"Name", name));
    EXPECT_STREQ(name.text.GetString(), rev(kCohen).GetString());
    Field date(L"14.03.1976");
    EXPECT_FALSE(linked(fixer, L"Birthdate", date)) << "the stored date equals the match's";

    fixer.ClearLinkedFields();
    Field again(rev(L"\x05DB\x05D4"));
    EXPECT_FALSE(linked(fixer, L"Name", again));
    EXPECT_STREQ(again.text.GetString(), rev(L"\x05DB\x05D4").GetString());
}

TEST(CIsraelFixerTest, YearOnlyBirthDates) {
    DataFolder folder;
    folder.registerIdCsv(csvBytes({{L"123456782", kCohen, kDavid, L"5/6/1975"},
                                   {L"234567899", kCohen, kDavid, L"5/6/1976"},
                                   {L"345678908", kCohen, kDavid, L"1976"}}));
    struct Case {
        const wchar_t* id;
        const wchar_t* birthDate;
        bool accepted;
    } cases[] = {{L"123456782", L"00.00.1975", true},  // only the year known, and equal
                 {L"234567899", L"00.00.1975", false}, // another year and pd below 80
                 {L"345678908", L"00.00.1975", true},  // another year but pd 90
                 {L"234567899", L"1975", false},       // a year alone outside 1900 .. 1960, pd 75
                 {L"123456782", L"05.06.1975", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.id) + L" " + c.birthDate));
        CIsraelFixer fixer;
        readDocument(fixer, c.id, rev(kCohen), rev(kDavid), c.birthDate);
        ASSERT_EQ(fixer.IdMatches().size(), 1u);
        Field f(L"x");
        linked(fixer, L"Other", f);
        EXPECT_EQ(fixer.MatchAccepted(), c.accepted);
    }
}

TEST(CIsraelFixerTest, HebrewBirthDateIsWrittenWithoutAMatch) {
    DataFolder folder;
    CIsraelFixer fixer;
    Field b(L"14.03.1975");
    fix(fixer, L"Birthdate", b);
    std::vector<CString> variants;
    HebrewDateVariants(variants, 14, 3, 1975);
    CString read = ReverseText(variants[0]);
    read.SetAt(0, L'\x05D7');
    Field hebrew(read);
    EXPECT_TRUE(linked(fixer, L"Birthdate2", hebrew));
    EXPECT_STREQ(hebrew.text.GetString(), ReverseText(variants[0]).GetString());
    EXPECT_FALSE(fixer.MatchAccepted());
    // Without a stored Gregorian date nothing is written.
    fixer.ClearLinkedFields();
    Field other(read);
    EXPECT_FALSE(linked(fixer, L"Birthdate2", other));
    EXPECT_STREQ(other.text.GetString(), read.GetString());
}

TEST(CIsraelFixerTest, FullNameOrderAndFirstWordOfAName) {
    DataFolder folder;
    const CString twoWords = CString(kCohen) + L" " + kLevi; // כהן לוי
    folder.registerIdCsv(
        csvBytes({{L"123456782", std::wstring(twoWords.GetString()), kDavid, L"14/3/1975"}}));
    {
        SCOPED_TRACE("full name in the order name1 name2");
        CIsraelFixer fixer;
        Field full(ReverseText(twoWords + L" " + kDavid)), id(L"123456782");
        fix(fixer, L"FullName", full);
        fix(fixer, L"ID_Number", id);
        Field again(ReverseText(CString(kCohen) + L" " + kDavid));
        EXPECT_TRUE(linked(fixer, L"Name_fName", again));
        ASSERT_TRUE(fixer.MatchAccepted());
        EXPECT_STREQ(again.text.GetString(), ReverseText(twoWords + L" " + kDavid).GetString());
    }
    {
        SCOPED_TRACE("a name three letters short of name1 takes name1's first word");
        CIsraelFixer fixer;
        readDocument(fixer, L"123456782", rev(kCohen), rev(kDavid), L"14.03.1975");
        Field name(rev(L"\x05DB\x05D4\x05D5"));
        EXPECT_TRUE(linked(fixer, L"Name", name));
        EXPECT_STREQ(name.text.GetString(), rev(kCohen).GetString());
        Field latin(L"COHEN");
        EXPECT_FALSE(linked(fixer, L"Name", latin));
        EXPECT_STREQ(latin.text.GetString(), L"COHEN");
    }
}
