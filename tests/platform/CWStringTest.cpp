// Fuzzy wide-string matching: pair counts of the matcher against a plainly correct dynamic programme,
// the pieces of strings cut at their anchor, and the word-array string's substrings.
#include "CWString.h"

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

namespace {

// The longest common subsequence, without a window.
int commonSubsequence(const std::wstring& a, const std::wstring& b) {
    std::vector<std::vector<int>> best(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            best[i][j] =
                a[i - 1] == b[j - 1] ? best[i - 1][j - 1] + 1 : std::max(best[i - 1][j], best[i][j - 1]);
    return best[a.size()][b.size()];
}

// windowedPairs for long strings: only the band |i - j| <= 10 of the table is kept.
int bandedPairs(const std::wstring& a, const std::wstring& b) {
    constexpr int kBand = 10;
    const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
    auto index = [](int i, int j) { return j - i + kBand; };
    std::vector<std::vector<int>> best(static_cast<size_t>(la) + 1, std::vector<int>(2 * kBand + 1, 0));
    auto at = [&](int i, int j) {
        if (i < 0 || j < 0)
            return 0;
        // Past the band nothing more pairs: the count is that of the band's edge.
        if (j > i + kBand)
            j = i + kBand;
        if (j < i - kBand)
            i = j + kBand;
        return best[static_cast<size_t>(i)][static_cast<size_t>(index(i, j))];
    };
    for (int i = 0; i <= la; ++i)
        for (int j = std::max(0, i - kBand); j <= std::min(lb, i + kBand); ++j) {
            int v = 0;
            if (i > 0 && j > 0) {
                v = std::max(at(i - 1, j), at(i, j - 1));
                if (a[i - 1] == b[j - 1])
                    v = std::max(v, at(i - 1, j - 1) + 1);
            } else if (i > 0) {
                v = at(i - 1, j);
            } else if (j > 0) {
                v = at(i, j - 1);
            }
            best[static_cast<size_t>(i)][static_cast<size_t>(index(i, j))] = v;
        }
    return at(la, lb);
}

} // namespace

TEST(CWStringTest, EveryCandidateOfTheWindowIsListed) {
    // In a string of one repeated letter every row lists all 21 places of its window (plus the closing
    // -1); strings of 21, 25 and 40 letters, and one whose 11th letter differs, pair in full.
    for (int n : {21, 25, 40}) {
        SCOPED_TRACE(n);
        const std::wstring a(static_cast<size_t>(n), L'A');
        const CMatchRank r = match(a, a);
        EXPECT_EQ(r.hits, n);
        EXPECT_EQ(r.extra, 0);
        std::wstring b = a;
        b[10] = L'B';
        const CMatchRank s = match(a, b);
        EXPECT_EQ(s.hits, n - 1);
        EXPECT_EQ(s.hits, windowedPairs(a, b));
    }
}

TEST(CWStringTest, LongTextsMatchWithoutDeepRecursionAndNeverBeatTheBandedCount) {
    // Texts of thousands of characters: all alike, or of four letters with edits, where no anchor cuts
    // them; the search then runs over every row without exhausting the stack, and its count never exceeds
    // the most pairs the window allows.
    const std::wstring same(5000, L'A');
    EXPECT_EQ(match(same, same).hits, 5000);
    EXPECT_EQ(match(same, same.substr(0, 4990)).hits, 4990);
    std::mt19937 rng(17);
    for (int round = 0; round < 4; ++round) {
        std::wstring a;
        const int len = 900 + static_cast<int>(rng() % 1400);
        for (int i = 0; i < len; ++i)
            a += static_cast<wchar_t>(L'A' + rng() % 4);
        std::wstring b = a;
        for (int e = 0; e < len / 50; ++e)
            b.erase(rng() % b.size(), 1);
        SCOPED_TRACE(testing::Message() << "length " << len);
        const CMatchRank r = match(a, b);
        const int bound = bandedPairs(a, b);
        EXPECT_LE(r.hits, bound);
        EXPECT_GE(r.hits, bound * 9 / 10);
        EXPECT_EQ(r.misses, len - r.hits);
    }
    // Random texts of up to 30 characters never beat the banded count. Longer ones are pruned, cut at
    // anchors or searched whole; the pieces after an anchor take their window from the anchor's own
    // offset, so they may pair beyond the band, but never more than a common subsequence holds.
    for (int round = 0; round < 1000; ++round) {
        const int la = 1 + static_cast<int>(rng() % 80), lb = 1 + static_cast<int>(rng() % 80);
        std::wstring a, b;
        for (int i = 0; i < la; ++i)
            a += static_cast<wchar_t>(L'A' + rng() % 5);
        for (int i = 0; i < lb; ++i)
            b += static_cast<wchar_t>(L'A' + rng() % 5);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_EQ(bandedPairs(a, b), windowedPairs(a, b));
        const int hits = match(a, b).hits;
        if (la <= 30) {
            ASSERT_LE(hits, windowedPairs(a, b));
        }
        ASSERT_LE(hits, commonSubsequence(a, b));
    }
}
