// The wide string: formatting in the framework's conventions, searches, substrings and edits at and past
// the ends of the string.
#include "CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Taking the arguments by value turns string literals into pointers, which is what a variadic call
// expects.
template <class... Args> CString fmt(const wchar_t* format, Args... args) {
    CString s;
    s.Format(format, args...);
    return s;
}

// The result under test is computed while the table is built, so every call in a table has run
// before the first comparison.
struct TextCase {
    const char* name;
    CString got;
    const wchar_t* want;
};

void expectAll(const std::initializer_list<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.str(), std::wstring(c.want));
    }
}

} // namespace

TEST(CStringTest, FormatFollowsFrameworkConventions) {
    int untouched = 77;
    // There is no terminator, so the %.3s case is valid only if the formatter stops after three
    // characters and does not look for the end first.
    const wchar_t unterminated[3] = {L'x', L'y', L'z'};
    // Plain %s means wide text here and %S narrow, whereas standard C reads %s as narrow. For the
    // cut integers, 65537 is 65536 + 1 and 257 is 256 + 1, so both leave 1. The value 2.25 lies
    // exactly halfway and rounds to the even digit, 2.2.
    expectAll({
        {"%s takes a wide string", fmt(L"[%s]", L"wide"), L"[wide]"},
        {"%S takes a narrow string", fmt(L"[%S]", "narrow"), L"[narrow]"},
        {"%S decodes UTF-8 whatever the locale", fmt(L"%S", "Z\xC3\xBCrich"), L"Z\u00FCrich"},
        {"%hs and %ls say narrow and wide", fmt(L"%hs|%ls|%ws", "n", L"w", L"v"), L"n|w|v"},
        {"%c takes a wide character", fmt(L"%c%c", L'\u05D0', L'b'), L"\u05D0b"},
        {"%C takes a narrow character", fmt(L"%C", 'A'), L"A"},
        {"%d with width and flags", fmt(L"%d|%5d|%-5d|%05d|%+d", -42, 7, 7, 7, 3),
         L"-42|    7|7    |00007|+3"},
        {"%5.2f", fmt(L"[%5.2f]", 3.14159), L"[ 3.14]"},
        {"timing trace", fmt(L"Total Time %8.3f\n\n", 12.3456), L"Total Time   12.346\n\n"},
        {"%x %X %#x", fmt(L"%x %X %#x %o", 255, 255, 255, 8), L"ff FF 0xff 10"},
        {"%%", fmt(L"100%% %d%%", 5), L"100% 5%"},
        {"64-bit integers", fmt(L"%I64d %lld %llu", 1LL << 40, -(1LL << 40), ~0ULL),
         L"1099511627776 -1099511627776 18446744073709551615"},
        {"%u and %zu", fmt(L"%u %zu", 4294967295u, size_t(12)), L"4294967295 12"},
        {"%hd and %hhu cut to their type", fmt(L"%hd %hhu", 65537, 257), L"1 1"},
        {"star width and precision", fmt(L"[%*d|%-*d|%.*f]", 4, 1, 3, 2, 1, 2.25), L"[   1|2  |2.2]"},
        {"precision reads no further than it says", fmt(L"%.3s", unterminated), L"xyz"},
        {"padded strings", fmt(L"[%6s|%-6S|%.2s]", L"ab", "cd", L"efgh"), L"[    ab|cd    |ef]"},
        {"null string",
         fmt(L"%s|%S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
         L"(null)|(null)"},
        {"%e and %g", fmt(L"%.2e %g", 12345.678, 0.5), L"1.23e+04 0.5"},
        {"%n writes nothing", fmt(L"ab%ncd", &untouched), L"abcd"},
        {"unknown conversion is copied", fmt(L"a%yb %d", 3), L"a%yb 3"},
        {"trailing percent is kept", fmt(L"abc%"), L"abc%"},
        {"exception trace",
         fmt(L"Exception On File:%S   Line:%d   Modify:%S   Description:%s\n", "Quindle.cpp", 120,
             "Mon Jan  5 10:00:00 2026", L"USA_DL_Mem"),
         L"Exception On File:Quindle.cpp   Line:120   Modify:Mon Jan  5 10:00:00 2026   "
         L"Description:USA_DL_Mem\n"},
    });
    // The argument of %n must be neither written through nor allowed to disturb the text around
    // it.
    EXPECT_EQ(untouched, 77);
}

TEST(CStringTest, FormatHasNoLengthLimit) {
    const std::wstring longText(300, L'x');
    CString s;
    s.Format(L"%s-%d", longText.c_str(), 5);
    EXPECT_EQ(s.str(), longText + L"-5");

    // The padding alone is 999 characters, so a formatter with a small fixed buffer would cut the
    // result.
    s.Format(L"%1000d", 1);
    ASSERT_EQ(s.GetLength(), 1000);
    EXPECT_EQ(s.Right(2), L" 1");

    // Appends to the 1000 characters already there and does not replace them.
    s.AppendFormat(L"%S", "!");
    EXPECT_EQ(s.GetLength(), 1001);

    // A null format clears the string; the earlier text does not stay.
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, TranslateWideFormatRewritesStringConversions) {
    // Pairs a format in the framework's spelling with the one the C library's wide functions need.
    // Flags, width and precision pass through unchanged, and so do %% and conversions that mean
    // the same in both.
    const struct {
        const wchar_t* in;
        const wchar_t* want;
    } cases[] = {
        {L"%s", L"%ls"},          {L"%S", L"%s"},       {L"%-5hs", L"%-5s"}, {L"%ws %wc", L"%ls %lc"},
        {L"%c %C", L"%lc %c"},    {L"%I64d", L"%lld"},  {L"%I32u", L"%u"},   {L"%5.2f%%", L"%5.2f%%"},
        {L"%lu %zd", L"%lu %zd"}, {L"plain", L"plain"},
    };
    for (const auto& c : cases) {
        // The trace message is a narrow stream, so the wide format is converted first.
        SCOPED_TRACE(testing::Message() << CString(c.in).ToUtf8());
        EXPECT_EQ(TranslateWideFormat(c.in), std::wstring(c.want));
    }
    EXPECT_EQ(TranslateWideFormat(nullptr), L"");
}

TEST(CStringTest, SubstringsClampOutOfRangeArguments) {
    // Six characters, so 6 is the first position past the end and 5 the last valid one.
    const CString s(L"abcabc");
    // Arguments are clamped and never rejected: a negative start counts as 0 and a negative count
    // as nothing. With Mid(1, INT_MAX) the sum of start and count does not fit an int, so the
    // count has to be compared with what is left of the string.
    expectAll({
        {"Left negative", s.Left(-1), L""},
        {"Left past end", s.Left(100), L"abcabc"},
        {"Right negative", s.Right(-5), L""},
        {"Right 2", s.Right(2), L"bc"},
        {"Right past end", s.Right(99), L"abcabc"},
        {"Mid negative start", s.Mid(-3), L"abcabc"},
        {"Mid 4", s.Mid(4), L"bc"},
        {"Mid at end", s.Mid(6), L""},
        {"Mid past end", s.Mid(7), L""},
        {"Mid negative count", s.Mid(2, -1), L""},
        {"Mid count past end", s.Mid(2, 100), L"cabc"},
        {"Mid huge start", s.Mid(INT_MAX, 5), L""},
        {"Mid huge count", s.Mid(1, INT_MAX), L"bcabc"},
        {"SpanIncluding", s.SpanIncluding(L"ab"), L"ab"},
        {"SpanExcluding", s.SpanExcluding(L"c"), L"ab"},
        {"SpanIncluding null set", s.SpanIncluding(nullptr), L""},
    });
    EXPECT_EQ(s.GetAt(-1), L'\0');
    EXPECT_EQ(s.GetAt(6), L'\0');
    CString t(s);
    // Writes outside the string are ignored; in particular, position 6 does not append.
    t.SetAt(6, L'x');
    t.SetAt(-1, L'x');
    EXPECT_EQ(t, s);
}

TEST(CStringTest, SearchesGiveMinusOneOutsideTheString) {
    // The letters repeat at distance three, so a search that ignores its start position or runs in
    // the wrong direction returns a different index.
    const CString s(L"abcabc");
    const struct {
        const char* name;
        int got;
        int want;
    } cases[] = {
        {"char", s.Find(L'c'), 2},
        {"char from 3", s.Find(L'c', 3), 5},
        {"char from end", s.Find(L'c', 6), -1},
        {"char from negative", s.Find(L'c', -1), -1},
        {"text", s.Find(L"ca"), 2},
        {"text from 2", s.Find(L"bc", 2), 4},
        {"text from end", s.Find(L"bc", 6), -1},
        {"text past end", s.Find(L"bc", 7), -1},
        {"text longer than string", s.Find(L"abcabcabc"), -1},
        {"null text", s.Find(static_cast<const wchar_t*>(nullptr)), -1},
        {"reverse", s.ReverseFind(L'a'), 3},
        {"reverse missing", s.ReverseFind(L'z'), -1},
        {"one of", s.FindOneOf(L"xc"), 2},
        {"one of empty set", s.FindOneOf(L""), -1},
        {"empty string", CString().Find(L'a'), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CStringTest, EditsCountWhatTheyChange) {
    struct Case {
        const char* name;
        const wchar_t* start;
        // The lambdas capture nothing and so convert to a plain function pointer, which lets each
        // row carry its own edit.
        int (*edit)(CString&);
        // The meaning depends on the edit: Replace and Remove return the number of changes, Insert
        // and Delete the new length.
        int wantResult;
        const wchar_t* want;
    };
    // Replacement goes on behind the text it has put in: aaaa with aa turned into a takes two
    // steps and gives aa, which is not examined again. In Delete(-2, 3) the start moves to 0 but
    // the count stays 3, so abc goes and def is left.
    const Case cases[] = {
        {"replace text", L"ababab", [](CString& s) { return s.Replace(L"ab", L"X"); }, 3, L"XXX"},
        {"replace does not rescan", L"aaaa", [](CString& s) { return s.Replace(L"aa", L"a"); }, 2, L"aa"},
        {"replace growing text", L"aXa", [](CString& s) { return s.Replace(L"a", L"aa"); }, 2, L"aaXaa"},
        {"replace with null removes", L"banana", [](CString& s) { return s.Replace(L"a", nullptr); }, 3,
         L"bnn"},
        {"replace empty text", L"abc", [](CString& s) { return s.Replace(L"", L"x"); }, 0, L"abc"},
        {"replace char", L"a.b.c", [](CString& s) { return s.Replace(L'.', L'/'); }, 2, L"a/b/c"},
        {"replace char by itself", L"aaa", [](CString& s) { return s.Replace(L'a', L'a'); }, 0, L"aaa"},
        {"remove", L"a-b-c", [](CString& s) { return s.Remove(L'-'); }, 2, L"abc"},
        {"insert before start", L"bc", [](CString& s) { return s.Insert(-5, L'a'); }, 3, L"abc"},
        {"insert past end", L"ab", [](CString& s) { return s.Insert(100, L"yz"); }, 4, L"abyz"},
        {"delete from negative", L"abcdef", [](CString& s) { return s.Delete(-2, 3); }, 3, L"def"},
        {"delete past end", L"abcdef", [](CString& s) { return s.Delete(4, 100); }, 4, L"abcd"},
        {"delete outside", L"abc", [](CString& s) { return s.Delete(10, 1); }, 3, L"abc"},
        {"delete negative count", L"abc", [](CString& s) { return s.Delete(1, -1); }, 3, L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString s(c.start);
        // The edit must run before the text is compared, since it changes s in place.
        EXPECT_EQ(c.edit(s), c.wantResult);
        EXPECT_EQ(s.str(), std::wstring(c.want));
    }
}

TEST(CStringTest, TrimRemovesOnlyTheGivenCharactersAtTheEnds) {
    // The argument is a set of characters and not a piece of text, so yx strips a leading xy as
    // well. Matching characters between others stay, and an empty or null set removes nothing.
    expectAll({
        {"whitespace", CString(L"  \t a b \r\n").Trim(), L"a b"},
        {"only whitespace", CString(L" \t\n ").Trim(), L""},
        {"char", CString(L"xxaxbxx").Trim(L'x'), L"axb"},
        {"set", CString(L"xyaxy").TrimRight(L"xy"), L"xya"},
        {"left set", CString(L"xyaxy").TrimLeft(L"yx"), L"axy"},
        {"empty set", CString(L" a ").Trim(L""), L" a "},
        {"null set", CString(L" a ").Trim(static_cast<const wchar_t*>(nullptr)), L" a "},
        {"empty string", CString().Trim(), L""},
    });
}

TEST(CStringTest, TokenizeSkipsEmptyTokensAndEndsWithMinusOne) {
    const CString s(L"  a, b,,c  ");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // The bound turns a position that never becomes negative into a failed comparison instead of
    // an endless loop.
    for (int guard = 0; guard < 10; ++guard) {
        const CString t = s.Tokenize(L", ", pos);
        // The position turns negative only on the call that finds no token. The call that returns
        // c still leaves it at 0 or above, so the last token is not lost.
        if (pos < 0)
            break;
        tokens.push_back(t.str());
    }
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(pos, -1);

    // The string has 11 characters, so 11 is exactly its end, 100 lies far past it and -3 before
    // it. Each start ends the walk at once.
    for (int start : {100, 11, -3}) {
        SCOPED_TRACE(start);
        pos = start;
        EXPECT_TRUE(s.Tokenize(L",", pos).IsEmpty());
        EXPECT_EQ(pos, -1);
    }

    // With no separators the rest is one token, and the next call ends: no endless loop.
    pos = 2;
    EXPECT_EQ(s.Tokenize(L"", pos), L"a, b,,c  ");
    s.Tokenize(L"", pos);
    EXPECT_EQ(pos, -1);
}

TEST(CStringTest, ReleaseBufferTakesLengthFromZeroOrArgument) {
    CString s;
    // The buffer is written directly, behind the object's back, so the length is unknown until
    // ReleaseBuffer is called.
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hello");
    // Without an argument the length is found from the terminator that wcscpy wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"hello");

    s.GetBuffer();
    // An explicit length cuts the text, and one beyond the current length, as in the 100 below,
    // changes nothing.
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, L"hel");
    s.ReleaseBuffer(100);
    EXPECT_EQ(s, L"hel");

    // The length is fixed at 2 by this call, so the two characters need neither a terminator nor a
    // release.
    p = s.GetBufferSetLength(2);
    p[0] = L'o';
    p[1] = L'k';
    EXPECT_EQ(s, L"ok");
}

TEST(CStringTest, NarrowTextIsUtf8AndComparisons) {
    // The bytes C3 BC form one character, U+00FC, and D7 90 form U+05D0, so the wide text is
    // shorter than the narrow one. Converting back must give the same bytes.
    const CString s("Z\xC3\xBCrich \xD7\x90");
    EXPECT_EQ(s.str(), L"Z\u00FCrich \u05D0");
    EXPECT_EQ(s.ToUtf8(), "Z\xC3\xBCrich \xD7\x90");
    // The casts choose between the narrow and wide constructors, since a bare null would fit both.
    // Either one gives an empty string.
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(CString(L'-', 3), L"---");
    // A negative repeat count is treated as zero.
    EXPECT_EQ(CString(L'-', -1), L"");

    EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
    // With case set aside the strings differ only in the last letter, so c before d decides the
    // sign.
    EXPECT_LT(CString(L"ABC").CompareNoCase(L"abd"), 0);
    EXPECT_GT(CString(L"abc").Compare(L"ab"), 0);
    // A null argument is accepted and sorts before any text that is not empty.
    EXPECT_GT(CString(L"abc").Compare(nullptr), 0);
    EXPECT_EQ(CString(L"ab") + L'c' + CString(L"d") + L"e", L"abcde");
}
