// Splitting texts into tokens between separator characters, as the version-text parsers do.
#include "Tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The array starts with a stale entry, so the results are right only if SplitToTokens clears it
// first. The returned count must match the number of tokens, also when there are none.
std::vector<std::wstring> split(const wchar_t* text, const wchar_t* separators) {
    CStringArray tokens;
    tokens.Add(L"left over");
    const int n = SplitToTokens(text, tokens, separators);
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
        out.push_back(tokens[i].str());
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

} // namespace

TEST(TokensTest, TokensLieBetweenAnySeparators) {
    using V = std::vector<std::wstring>;
    // The separators are a set of single characters, not one string, so L",." splits at either.
    // Blanks outside the set stay in the token: "1, 2" gives "1" and " 2". With a null or empty
    // set the whole text is one token, while a null text gives none.
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* separators;
        V want;
    } cases[] = {
        {"version with blanks", L"1, 2, 3, 4", L",.", V{L"1", L" 2", L" 3", L" 4"}},
        {"version with points", L"1.0.0.0", L",.", V{L"1", L"0", L"0", L"0"}},
        {"mixed separators", L"1,2.3,4", L",.", V{L"1", L"2", L"3", L"4"}},
        {"empty tokens are dropped", L"1,,2,3", L",.", V{L"1", L"2", L"3"}},
        {"separators at both ends", L",a,", L",", V{L"a"}},
        {"only separators", L",.,", L",.", V{}},
        {"empty text", L"", L",", V{}},
        {"null text", nullptr, L",", V{}},
        {"no separator set", L"a,b", L"", V{L"a,b"}},
        {"null separator set", L"a,b", nullptr, V{L"a,b"}},
        {"wide characters", L"\u05D0 \u05D1", L" ", V{L"\u05D0", L"\u05D1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.text, c.separators), c.want);
    }
}
