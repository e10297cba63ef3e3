#include "correction/HebrewDates.h"

#include "correction/IsraeliText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
const CString kNisan = L"\x05E0\x05D9\x05E1\x05DF";
const CString kYear5735 = L"\x05EA\x05E9\x05DC\x05F4\x05D4"; // תשל״ה
} // namespace

TEST(HebrewDatesTest, Numerals) {
    struct Case {
        int value;
        const wchar_t* text;
    } days[] = {{0, L""},
                {1, L"\x05D0"},
                {10, L"\x05D9"},
                {15, L"\x05D8\x05D5"},
                {16, L"\x05D8\x05D6"},
                {21, L"\x05DB\x05D0"},
                {30, L"\x05DC"},
                {-3, L""},
                {123, L"\x05D2"}},
      years[] = {{5700, L"\x05EA\x05F4\x05E9"},
                 {5715, L"\x05EA\x05E9\x05D8\x05F4\x05D5"},
                 {5716, L"\x05EA\x05E9\x05D8\x05F4\x05D6"},
                 {5735, L"\x05EA\x05E9\x05DC\x05F4\x05D4"},
                 {5740, L"\x05EA\x05E9\x05F4\x05DD"},
                 {5750, L"\x05EA\x05E9\x05F4\x05DF"},
                 {5775, L"\x05EA\x05E9\x05E2\x05F4\x05D4"},
                 {5780, L"\x05EA\x05E9\x05F4\x05E3"},
                 {5790, L"\x05EA\x05E9\x05F4\x05E5"},
                 {5805, L"\x05EA\x05E9\x05F4\x05D4"},
                 {5699, L"\x05EA\x05F4\x05E9"}};
    for (const Case& c : days) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(HebrewDayNumeral(c.value).GetString(), c.text);
    }
    for (const Case& c : years) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(HebrewYearNumeral(c.value).GetString(), c.text);
    }
    EXPECT_STREQ(HebrewMonthName(7).GetString(), kNisan.GetString());
    EXPECT_STREQ(HebrewMonthName(13).GetString(), L"\x05D0\x05D3\x05E8 \x05D0");
    EXPECT_TRUE(HebrewMonthName(0).IsEmpty());
    EXPECT_TRUE(HebrewMonthName(15).IsEmpty());
}

TEST(HebrewDatesTest, ParseDMY) {
    struct Case {
        const wchar_t* text;
        bool ok;
        int day, month, year;
    } cases[] = {{L"14.03.1975", true, 14, 3, 1975}, {L"14/3/75", true, 14, 3, 1975},
                 {L" 1 2 3 4", true, 1, 2, 3},       {L"12.05.", true, 12, 5, 0},
                 {L"1975", false, -1, -1, 1975},     {L"", false, -1, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        int d = 0, m = 0, y = 0;
        EXPECT_EQ(ParseDMY(c.text, d, m, y), c.ok);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(y, c.year);
    }
}

TEST(HebrewDatesTest, VariantsFromTheCalendar) {
    std::vector<CString> v;
    HebrewDateVariants(v, 14, 3, 1975); // 2 Nisan 5735
    ASSERT_EQ(v.size(), 4u);
    EXPECT_STREQ(v[0].GetString(), (CString(L"\x05D1 ") + kNisan + L" " + kYear5735).GetString());
    EXPECT_STREQ(v[1].GetString(), (CString(L"\x05D1 \x05D1") + kNisan + L" " + kYear5735).GetString());
    EXPECT_STREQ(v[2].GetString(), (CString(L"\x05D1\x05F3 ") + kNisan + L" " + kYear5735).GetString());
    EXPECT_STREQ(v[3].GetString(), (CString(L"\x05D1\x05F3 \x05D1") + kNisan + L" " + kYear5735).GetString());

    v.clear();
    HebrewDateVariants(v, 16, 2, 1976); // 15 Adar I 5736
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].Find(L"\x05D8\x05D5 \x05D0\x05D3\x05E8 \x05D0 "), 0);
    EXPECT_EQ(v[2].Find(L"\x05D8\x05F4\x05D5 "), 0);
    v.clear();
    HebrewDateVariants(v, 18, 3, 1976); // 16 Adar II 5736
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].Find(L"\x05D8\x05D6 \x05D0\x05D3\x05E8 \x05D1 "), 0);
    EXPECT_EQ(v[3].Find(L"\x05D8\x05F4\x05D6 \x05D1\x05D0\x05D3\x05E8 \x05D1"), 0);

    // A day the month does not have is not handed to the calendar (it would read as today).
    for (auto [d, m] : {std::pair{0, 3}, {31, 4}, {29, 2}, {5, 0}, {5, 13}}) {
        v.clear();
        HebrewDateVariants(v, d, m, 1975);
        EXPECT_TRUE(v.empty()) << d << "/" << m;
    }
    v.clear();
    HebrewDateVariants(v, 29, 2, 1976);
    EXPECT_EQ(v.size(), 4u);
}

TEST(HebrewDatesTest, FieldRewrittenFromTheGregorianDate) {
    std::vector<OCR_RES> res(64);
    // Read as the third variant with one letter wrong, in visual order.
    const CString variant3 = CString(L"\x05D1\x05F3 ") + kNisan + L" " + kYear5735;
    CString text = ReverseText(variant3);
    text.SetAt(3, L'\x05D5');
    text += L"\r";
    int n = text.GetLength();
    for (int i = 0; i < n; ++i)
        res[size_t(i)] =
            OCR_RES{static_cast<uint16_t>(text[i]), 1.f, int16_t(i * 9), 0, int16_t(i * 9 + 7), 12};
    CString field = text;
    int count = n;
    EXPECT_TRUE(FixHebrewDateField(L"14/03/75", field, res.data(), count));
    EXPECT_STREQ(field.GetString(), ReverseText(variant3).GetString());
    EXPECT_EQ(count, variant3.GetLength());

    field = text;
    count = n;
    EXPECT_FALSE(FixHebrewDateField(L"14/03/1939", field, res.data(), count));
    EXPECT_STREQ(field.GetString(), text.GetString());
    EXPECT_FALSE(FixHebrewDateField(L"00/00/1975", field, res.data(), count));
    EXPECT_STREQ(field.GetString(), text.GetString());
}
