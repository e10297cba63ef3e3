// Fuzzy wide-string matching: pair counts of the matcher against a plainly correct dynamic programme,
// the pieces of strings cut at their anchor, and the word-array string's substrings.
#include "correction/CWString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

CMatchRank match(const std::wstring& a, const std::wstring& b) {
    CMatchRank r;
    MatchWStrings(CWString(a.c_str()), CWString(b.c_str()), &r);
    return r;
}

// The most pairs (i, j) of equal characters, increasing in both strings, with |i - j| <= 10.
int windowedPairs(const std::wstring& a, const std::wstring& b) {
    const size_t la = a.size(), lb = b.size();
    std::vector<std::vector<int>> best(la + 1, std::vector<int>(lb + 1, 0));
    for (size_t i = 1; i <= la; ++i)
        for (size_t j = 1; j <= lb; ++j) {
            best[i][j] = std::max(best[i - 1][j], best[i][j - 1]);
            const int d = static_cast<int>(i) - static_cast<int>(j);
            if (a[i - 1] == b[j - 1] && std::abs(d) <= 10)
                best[i][j] = std::max(best[i][j], best[i - 1][j - 1] + 1);
        }
    return best[la][lb];
}

std::wstring alphabet40() {
    return L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
}

} // namespace

TEST(CWStringTest, MatchCounts) {
    std::wstring twelve = L"ABCDEFGHIJKL";
    std::wstring lessSixth = twelve;
    lessSixth.erase(5, 1);
    std::wstring far = std::wstring(11, L'x') + L"Q";
    std::wstring near = std::wstring(10, L'x') + L"Q";
    struct Case {
        const char* name;
        std::wstring a, b;
        int hits, misses, extra;
        double percent;
    } cases[] = {
        {"two empty strings", L"", L"", 0, 0, 0, 0.0},
        {"one place to the right", L"ABC", L"XABC", 3, 0, 1, 100.0},
        {"equal strings", L"HELLO", L"HELLO", 5, 0, 0, 100.0},
        {"the sixth of twelve left out", twelve, lessSixth, 11, 1, 0, 100.0 * 11 / 12},
        {"eleven places off is never paired", L"Q", far, 0, 1, 12, 0.0},
        {"ten places off is", L"Q", near, 1, 0, 10, 100.0},
        {"nothing in common", L"ABC", L"XYZ", 0, 3, 3, 0.0},
        {"empty second string", L"ABC", L"", 0, 3, 0, 0.0},
        {"order counts", L"ABC", L"CBA", 1, 2, 2, 100.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatchRank r = match(c.a, c.b);
        EXPECT_EQ(r.hits, c.hits);
        EXPECT_EQ(r.misses, c.misses);
        EXPECT_EQ(r.extra, c.extra);
        EXPECT_DOUBLE_EQ(r.GetPercent(), c.percent);
        EXPECT_EQ(r.first, -1);
        EXPECT_EQ(r.span, 0);
    }
}

TEST(CWStringTest, LongStringIsMatchedPieceByPieceAtItsAnchor) {
    // 40 different characters; the second string misreads two of them. The longest run of single,
    // consecutive candidates is rows 12 to 25 (row 25 has none): the head, the anchor and the tail are
    // matched apart and their counts add up.
    const std::wstring a = alphabet40();
    std::wstring b = a;
    b[10] = L'#';
    b[25] = L'#';
    const CMatchRank r = match(a, b);
    EXPECT_EQ(r.hits, 38);
    EXPECT_EQ(r.misses, 2);
    EXPECT_EQ(r.extra, 2);
    EXPECT_DOUBLE_EQ(r.GetPercent(), 95.0);
    // With a character dropped from the second string the pieces still pair everything else.
    std::wstring shorter = a;
    shorter.erase(20, 1);
    const CMatchRank s = match(a, shorter);
    EXPECT_EQ(s.hits, 39);
    EXPECT_EQ(s.misses, 1);
    EXPECT_EQ(s.extra, 0);
}

TEST(CWStringTest, EditedWordsPairAsManyAsTheWindowAllows) {
    // Against a slow, plainly correct count: words of different letters with a few characters dropped,
    // inserted or misread. Each character then has at most one equal in the other string, and the search
    // pairs every one it can.
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
        std::shuffle(letters.begin(), letters.end(), rng);
        const std::wstring a = letters.substr(0, rng() % 31);
        std::wstring b = a;
        for (int e = static_cast<int>(rng() % 6); e > 0 && !b.empty(); --e) {
            const size_t pos = rng() % b.size();
            switch (rng() % 3) {
            case 0:
                b.erase(pos, 1);
                break;
            case 1:
                b.insert(pos, 1, L'#');
                break;
            default:
                b[pos] = L'#';
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        const CMatchRank r = match(a, b);
        ASSERT_EQ(r.hits, windowedPairs(a, b));
        ASSERT_EQ(r.misses, static_cast<int>(a.size()) - r.hits);
        ASSERT_EQ(r.extra, static_cast<int>(b.size()) - r.hits);
    }
}

TEST(CWStringTest, StringsOfFewLettersNeverClaimTooManyPairsAndFinishFast) {
    // Strings of two or three letters give every character many candidates; the search takes the first
    // diagonal pairing it meets, so it may pair fewer than possible, never more, and it is memoised: 2,000
    // such pairs of up to 30 characters take milliseconds.
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; ++round) {
        const int la = static_cast<int>(rng() % 31), lb = static_cast<int>(rng() % 31);
        const int letters = 2 + static_cast<int>(rng() % 2);
        std::wstring a, b;
        for (int i = 0; i < la; ++i)
            a += static_cast<wchar_t>(L'0' + rng() % letters);
        for (int i = 0; i < lb; ++i)
            b += static_cast<wchar_t>(L'0' + rng() % letters);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const CMatchRank r = match(a, b);
        ASSERT_LE(r.hits, windowedPairs(a, b));
        ASSERT_GE(r.hits, 0);
    }
}

TEST(CWStringTest, Substrings) {
    const CWString s(L"ABCDEF");
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(s.GetSize(), 7);
    EXPECT_EQ(s.GetAt(6), 0);
    auto text = [](const CWString& w) {
        std::wstring t;
        for (int i = 0; i < w.GetLength(); ++i)
            t += static_cast<wchar_t>(w.GetAt(i));
        EXPECT_EQ(w.GetAt(w.GetSize() - 1), 0);
        return t;
    };
    EXPECT_EQ(text(s.Left(2)), L"AB");
    EXPECT_EQ(text(s.Left(10)), L"ABCDEF");
    EXPECT_EQ(text(s.Right(2)), L"EF");
    EXPECT_EQ(text(s.Right(-1)), L"");
    EXPECT_EQ(text(s.Mid(2, 3)), L"CDE");
    EXPECT_EQ(text(s.Mid(4, 9)), L"EF");
    EXPECT_EQ(text(s.Mid(9, 2)), L"");
    EXPECT_EQ(text(s.RemoveChars(CWString(L"BDX"))), L"ACEF");
    EXPECT_EQ(text(CWString(CString(L"xy"))), L"xy");
    EXPECT_EQ(CWString().GetLength(), 0);
    EXPECT_EQ(CWString().GetSize(), 1);
}
