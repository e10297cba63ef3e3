// Visual to logical reordering: a table of texts, and the right-to-left cases of the Unicode
// reference test file (BidiTest.txt of Debian's unicode-data) that the library's class table can
// express.
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const wchar_t kAlef = 0x05D0, kBet = 0x05D1, kGimel = 0x05D2, kDalet = 0x05D3;

std::wstring reordered(std::wstring text) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    fnQuindle_BidiVisual2Logical(buffer.data());
    return std::wstring(buffer.data());
}

std::wstring hebrew(int n) {
    std::wstring s;
    for (int i = 0; i < n; ++i)
        s += static_cast<wchar_t>(kAlef + i % 27);
    return s;
}

} // namespace

TEST(BidiReorderTest, CasesOfTheTable) {
    const std::wstring abg = {kAlef, kBet, kGimel};
    const std::wstring long499 = hebrew(499);
    const std::wstring gba = {kGimel, kBet, kAlef};
    struct Case {
        const char* name;
        std::wstring in, out;
    } cases[] = {
        {"Latin and digits unchanged", L"AB 12 cd", L"AB 12 cd"},
        {"direction marks without Hebrew change nothing",
         L"AB\x13"
         L"CD\x12",
         L"AB\x13"
         L"CD\x12"},
        {"empty", L"", L""},
        {"a visual Hebrew word comes back reversed", abg, gba},
        {"digits keep their order", abg + L" 123", L"123 " + gba},
        {"a Latin word inside keeps its order", abg + L" CD", L"CD " + gba},
        {"a parenthesis inside Hebrew is mirrored", std::wstring{kAlef, L'(', kBet},
         std::wstring{kBet, L')', kAlef}},
        {"angle brackets are mirrored", std::wstring{kAlef, L'<', kBet}, std::wstring{kBet, L'>', kAlef}},
        {"square brackets act as explicit codes and are not mirrored", std::wstring{kAlef, L'[', kBet, L']'},
         std::wstring{L']', kBet, L'[', kAlef}},
        {"only the paragraph up to its line feed is reordered",
         std::wstring{kAlef, kBet, L'\n', kGimel, kDalet}, std::wstring{L'\n', kBet, kAlef, kGimel, kDalet}},
        {"U+0015 ends a line", std::wstring{kAlef, kBet, 0x15, kGimel, kDalet},
         std::wstring{0x15, kBet, kAlef, kDalet, kGimel}},
        {"499 letters are reordered", long499, std::wstring(long499.rbegin(), long499.rend())},
        {"500 letters are left as they are", hebrew(500), hebrew(500)},
        {"a left-to-right override keeps Hebrew in order", std::wstring{0x10, kAlef, kBet, 0x12},
         std::wstring{0x12, kAlef, kBet, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reordered(c.in), c.out);
    }
}

TEST(BidiReorderTest, StringFormReordersTheWholeString) {
    CString text(std::wstring{kAlef, kBet, L' ', L'1', L'2'});
    fnQuindle_BidiVisual2Logical(text);
    EXPECT_EQ(text.str(), (std::wstring{L'1', L'2', L' ', kBet, kAlef}));
    CString empty;
    fnQuindle_BidiVisual2Logical(empty);
    EXPECT_TRUE(empty.IsEmpty());
    fnQuindle_BidiVisual2Logical(static_cast<wchar_t*>(nullptr));
}

// The reference file lists class sequences with the paragraph directions they hold for (bit 4: right to
// left), the levels and the visual order of the characters that are not set aside. A case is taken when
// it is right to left, uses no isolate, no Arabic number (no character of the library's table is one)
// and no paragraph separator, and holds a character of the Hebrew block: a neutral or an Arabic letter
// here, since texts without one are left as they are.
TEST(BidiReorderTest, RightToLeftCasesOfTheReferenceFile) {
    std::ifstream in("/usr/share/unicode/BidiTest.txt");
    if (!in)
        GTEST_SKIP() << "BidiTest.txt of unicode-data is not installed";
    // Characters of each class in the library's table; positions take them in turn so that a wrong
    // order shows. Neutrals come from the Hebrew block.
    const std::map<std::string, std::wstring> pools = {
        {"L", L"ABCDEFGHIJKLMNOP"},
        {"R", L"\x0600\x0601\x0602\x0603\x0604\x0605\x0606\x0607"},
        {"AL", L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5\x05D6\x05D7"},
        {"EN", L"0123456789"},
        {"ES", L"+-/"},
        {"ET", L"#$%"},
        {"CS", L",.:"},
        {"NSM", L"`"},
        {"BN", L"\x01\x02\x03\x06\x07\x08\x0E\x0F\x7E"},
        {"S", L"\x09\x0B\x1F_"},
        {"WS", L" \x0C"},
        {"ON", L"\x05F3\x05F4\x05BE\x05C0\x05C3\x05C6\x05F0\x05F1"},
        {"LRE", L"\x11["},
        {"LRO", L"\x10{"},
        {"RLE", L"\x14]"},
        {"RLO", L"\x13}"},
        {"PDF", L"\x12^"},
    };
    std::vector<int> order;
    std::string line;
    int checked = 0, failed = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("@Reorder:", 0) == 0) {
            order.clear();
            std::istringstream s(line.substr(9));
            for (int i; s >> i;)
                order.push_back(i);
            continue;
        }
        if (line[0] == '@')
            continue;
        const size_t semi = line.find(';');
        if (semi == std::string::npos || (std::stoi(line.substr(semi + 1)) & 4) == 0)
            continue;
        std::istringstream s(line.substr(0, semi));
        std::vector<std::string> classes;
        for (std::string c; s >> c;)
            classes.push_back(c);
        bool usable = false, expressible = true;
        for (const std::string& c : classes) {
            expressible = expressible && pools.count(c);
            usable = usable || c == "ON" || c == "AL";
        }
        if (!expressible || !usable)
            continue;
        std::wstring text;
        std::map<std::string, size_t> next;
        for (const std::string& c : classes) {
            const std::wstring& pool = pools.at(c);
            text += pool[next[c]++ % pool.size()];
        }
        std::wstring expected;
        for (int i : order)
            expected += text[static_cast<size_t>(i)];
        // Set-aside characters (BN and the explicit codes) are not part of the reference order.
        std::wstring got;
        const std::wstring setAside = pools.at("BN") + pools.at("LRE") + pools.at("LRO") + pools.at("RLE") +
                                      pools.at("RLO") + pools.at("PDF");
        for (wchar_t ch : reordered(text))
            if (setAside.find(ch) == std::wstring::npos)
                got += ch;
        ++checked;
        if (got != expected && ++failed <= 10)
            ADD_FAILURE() << "classes: " << line.substr(0, semi);
    }
    EXPECT_EQ(failed, 0);
    EXPECT_GT(checked, 1000);
    RecordProperty("cases", checked);
}
