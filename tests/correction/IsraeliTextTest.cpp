/*
 * Checks the text helpers for Israeli fields, the replacement of a field's text together with its
 * records, and the fixer's matching of a reading against a list. The replacement and matching
 * tests build a synthetic field whose boxes and confidences follow from each character's place, so
 * expected values can be worked out by hand. List entries are in reading order and field texts in
 * visual order, which is why the matching tests reverse entries before and after the call.
 */
#include "correction/IsraeliText.h"

#include "correction/CIsraelFixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A field of one glyph per character, boxes 10 pixels wide from x = 100.
struct Field {
    CString text;
    // The 8 spare records past the limit stay zeroed, so a write beyond the limit can be noticed.
    std::vector<OCR_RES> res = std::vector<OCR_RES>(kIsraeliFieldRecords + 8);
    int n = 0;
    explicit Field(const CString& t) : text(t), n(t.GetLength()) {
        // Character 3, for example, gets columns 130 to 139 and confidence 0.53.
        for (int i = 0; i < n; ++i)
            res[size_t(i)] = OCR_RES{static_cast<uint16_t>(t[i]), 0.5f + 0.01f * i,
                                     int16_t(100 + 10 * i),       7,
                                     int16_t(109 + 10 * i),       30};
    }
};

// The carriage return counts as a character in the match percentages, so a reading without it
// would score differently.
CString withCr(const CString& s) {
    return s + L"\r";
}

} // namespace

TEST(IsraeliTextTest, StringFunctions) {
    EXPECT_STREQ(DigitsOnly(L"a1-2 3x").GetString(), L"123");
    EXPECT_STREQ(RemoveDashes(L"12-345-6").GetString(), L"123456");
    EXPECT_STREQ(ReverseText(L"abc").GetString(), L"cba");
    EXPECT_STREQ(FirstWord(L"ab cd").GetString(), L"ab");
    EXPECT_STREQ(FirstWord(L"abcd").GetString(), L"abcd");
    // The gershayim mark U+05F4 is punctuation, not a letter, and is dropped along with the Latin
    // x.
    EXPECT_STREQ(HebrewLettersOnly(L"\x05D0x\x05EA\x05F4").GetString(), L"\x05D0\x05EA");
    EXPECT_TRUE(HasHebrewLetter(L"1\x05D0"));
    EXPECT_FALSE(HasHebrewLetter(L"12\x05F3"));
    EXPECT_TRUE(HasLatinLetter(L"\x05D0z"));
    EXPECT_FALSE(HasLatinLetter(L"\x05D0 12"));
}

TEST(IsraeliTextTest, ReplacementSpreadsBoxesOverTheOldSpanAndKeepsTheRest) {
    Field f(L"abcd");
    ReplaceFieldText(L"xyzuvw", f.text, f.res.data(), f.n);
    EXPECT_STREQ(f.text.GetString(), L"xyzuvw");
    ASSERT_EQ(f.n, 6);
    // One less than the old left edge, so the first box may start at 100 but no earlier.
    int previousRight = 99;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const OCR_RES& r = f.res[size_t(i)];
        EXPECT_EQ(r.code, L"xyzuvw"[i]);
        // Strictly greater, so neighbouring boxes never share a column: six of them must fit in
        // the 40 columns from 100 to 139.
        EXPECT_GT(r.left, previousRight);
        EXPECT_GE(r.right, r.left);
        EXPECT_LE(r.right, 139);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.bottom, 30);
        previousRight = r.right;
    }
    EXPECT_EQ(f.res[0].left, 100);
    EXPECT_EQ(f.res[5].right, 139);
    EXPECT_FLOAT_EQ(f.res[1].confidence, 0.51f);
    EXPECT_FLOAT_EQ(f.res[5].confidence, 0.53f); // beyond the old count: the last old record's

    Field e(L"abc");
    ReplaceFieldText(L"", e.text, e.res.data(), e.n);
    EXPECT_TRUE(e.text.IsEmpty());
    EXPECT_EQ(e.n, 0);
    // Emptying a field resets only the count and text; the old record stays behind, so n alone
    // tells which records are valid.
    EXPECT_EQ(e.res[0].code, L'a');

    // A text longer than the caller's records is cut there.
    Field g(L"ab");
    ReplaceFieldText(CString(L'q', kIsraeliFieldRecords + 5), g.text, g.res.data(), g.n);
    EXPECT_EQ(g.n, kIsraeliFieldRecords);
    EXPECT_EQ(g.text.GetLength(), kIsraeliFieldRecords);
    // The first spare record is still zero, so the cut applies to the records as well as to the
    // text.
    EXPECT_EQ(g.res[size_t(kIsraeliFieldRecords)].code, 0);
}

TEST(IsraeliTextTest, ListMatchRules) {
    CIsraelFixer fixer;
    const std::vector<CString> list{L"\x05D0\x05D1\x05D2\x05D3", L"\x05D4\x05D5\x05D6\x05D7\x05D8",
                                    L"\x05D0\x05D1\x05D2\x05D3"};
    {
        SCOPED_TRACE("exact reversed entry plus CR stops at 100 %");
        Field f(withCr(ReverseText(list[1])));
        // False means an entry was taken and written to the field; true means the text was left
        // alone.
        EXPECT_FALSE(fixer.MatchList(list, f.text, f.res.data(), f.n, 50));
        EXPECT_STREQ(f.text.GetString(), ReverseText(list[1]).GetString());
        // The field started with 6 characters; the carriage return is gone after the replacement.
        EXPECT_EQ(f.n, 5);
    }
    {
        SCOPED_TRACE("an empty list changes nothing");
        Field f(L"xyz\r");
        // Even a threshold of 0 yields no match here, and the carriage return stays.
        EXPECT_TRUE(fixer.MatchList({}, f.text, f.res.data(), f.n, 0));
        EXPECT_STREQ(f.text.GetString(), L"xyz\r");
    }
    {
        SCOPED_TRACE("a tie keeps the earlier entry");
        // Entries 0 and 2 equal in score; entry 2 is a different spelling stored later.
        const std::vector<CString> ties{L"\x05D0\x05D1\x05D2X", L"\x05D0\x05D1\x05D2Y"};
        Field f(withCr(ReverseText(L"\x05D0\x05D1\x05D2")));
        EXPECT_FALSE(fixer.MatchList(ties, f.text, f.res.data(), f.n, 50));
        EXPECT_STREQ(f.text.GetString(), ReverseText(ties[0]).GetString());
    }
    {
        SCOPED_TRACE("more extra characters never replace the best, even with a higher percentage");
        const std::vector<CString> entries{L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5", L"\x05D0\x05D1"};
        // The text is entry 0 with its last letter misread: 6 of 7 (85.7 %) with one extra character;
        // entry 1 is found whole (100 %) but leaves four extra characters.
        Field f(withCr(ReverseText(L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D9")));
        // Both entries pass the threshold of 50, so the number of extra characters decides, not
        // the percentage.
        EXPECT_FALSE(fixer.MatchList(entries, f.text, f.res.data(), f.n, 50));
        EXPECT_STREQ(f.text.GetString(), ReverseText(entries[0]).GetString());
    }
    {
        SCOPED_TRACE("exactly the threshold is not taken");
        // Candidate of 10 characters (9 letters and CR) of which 7 are found: 70.0 %.
        const std::vector<CString> entries{L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5\x05D6\x05D7\x05D8"};
        Field f(withCr(ReverseText(L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5")));
        // This call must come first: it leaves the field as it was, so the next one scores the
        // same 70 % against 69.9 and takes the entry.
        EXPECT_TRUE(fixer.MatchList(entries, f.text, f.res.data(), f.n, 70));
        EXPECT_FALSE(fixer.MatchList(entries, f.text, f.res.data(), f.n, 69.9));
    }
}
