// The ANSI code page of stored strings: Windows-1252 at load, the Hebrew page on request, one byte per
// character both ways, '?' for what a page lacks.
#include "AnsiCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores the code page of the test run.
class CodePageScope {
public:
    CodePageScope() : m_old(GetAnsiCodePage()) {}
    ~CodePageScope() { SetAnsiCodePage(m_old); }

private:
    unsigned m_old;
};

} // namespace

TEST(AnsiCodePageTest, Windows1252IsTheDefault) {
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
    struct Case {
        const char* name;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {"ASCII", L"Name 123", "Name 123"},
        {"Latin-1 letters", L"\u00E9\u00FC\u00DF", "\xE9\xFC\xDF"},
        {"the 0x80 row", L"\u20AC\u201E\u0160\u017D", "\x80\x84\x8A\x8E"},
        {"undefined bytes stay C1 controls", L"\u0081\u008D", "\x81\x8D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToAnsi(c.text.data(), c.text.size()), c.bytes);
        EXPECT_EQ(AnsiToWide(c.bytes.data(), c.bytes.size()), c.text);
    }
    const std::wstring foreign = L"\u0416\u05D0\U0001F600";
    EXPECT_EQ(WideToAnsi(foreign.data(), foreign.size()), "???");
}

TEST(AnsiCodePageTest, TheHebrewCodePage) {
    CodePageScope scope;
    ASSERT_TRUE(SetAnsiCodePage(1255));
    const std::wstring hebrew = L"\u05D0\u05D1\u05EA \u20AA";
    const std::string bytes = "\xE0\xE1\xFA \xA4";
    EXPECT_EQ(WideToAnsi(hebrew.data(), hebrew.size()), bytes);
    EXPECT_EQ(AnsiToWide(bytes.data(), bytes.size()), hebrew);
    // Every byte decodes to one character, and back.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::wstring c = AnsiToWide(&byte, 1);
        ASSERT_EQ(c.size(), 1u) << b;
        EXPECT_EQ(WideToAnsi(c.data(), 1), std::string(1, byte)) << b;
    }
    const std::wstring latin = L"\u00E9";
    EXPECT_EQ(WideToAnsi(latin.data(), latin.size()), "?"); // e acute is not in the Hebrew page
}

TEST(AnsiCodePageTest, OnlySingleByteWindowsPagesAreTaken) {
    CodePageScope scope;
    for (unsigned page : {65001u, 1200u, 437u, 1249u, 1259u, 0u}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(SetAnsiCodePage(page));
        EXPECT_EQ(GetAnsiCodePage(), 1252u);
    }
    EXPECT_TRUE(SetAnsiCodePage(1251));
    const std::wstring cyrillic = L"\u0416";
    EXPECT_EQ(WideToAnsi(cyrillic.data(), 1), "\xC6");
    EXPECT_EQ(WideToAnsi(nullptr, 4), "");
    EXPECT_EQ(AnsiToWide(nullptr, 4), L"");
}
