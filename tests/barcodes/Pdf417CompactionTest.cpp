#include "barcodes/Pdf417Compaction.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

std::wstring decode(const std::vector<UINT16>& cw) {
    Pdf417TextDecoder d;
    d.DecodeCodewords(cw, 0);
    return std::wstring(d.m_Text.GetString());
}

// Five codewords of base 900 holding six bytes.
std::vector<UINT16> sixBytes(const std::string& b) {
    unsigned long long v = 0;
    for (unsigned char c : b)
        v = v * 256 + c;
    std::vector<UINT16> out(5);
    for (int i = 4; i >= 0; --i, v /= 900)
        out[size_t(i)] = UINT16(v % 900);
    return out;
}

TEST(Pdf417CompactionTest, DecodesTheCompactionModes) {
    const std::vector<UINT16> six = sixBytes("Quindl");
    std::vector<UINT16> by924 = {924};
    by924.insert(by924.end(), six.begin(), six.end());
    std::vector<UINT16> by901 = {901};
    by901.insert(by901.end(), six.begin(), six.end());
    by901.push_back(900);
    std::vector<UINT16> by901Long = {901};
    by901Long.insert(by901Long.end(), six.begin(), six.end());
    for (UINT16 b : {'a', 'b', 'c', 'd', 'e'})
        by901Long.push_back(b);
    // 902 and 16 codewords: 44 digits in a group of 15, then "05" (105) in a group of one.
    std::vector<UINT16> numeric = {902, 491, 81,  137, 450, 302, 67,  15, 174,
                                   492, 862, 667, 475, 869, 12,  434, 105};
    const struct {
        const char* name;
        std::vector<UINT16> cw;
        std::wstring text;
    } cases[] = {
        {"alpha pair", {1}, L"AB"},
        {"latch to lower", {27 * 30 + 0}, L"a"},
        {"shift to alpha in lower", {27 * 30 + 0, 27 * 30 + 1, 2 * 30 + 26}, L"aBc "},
        {"mixed and punctuation", {28 * 30 + 1, 25 * 30 + 10}, L"1!"},
        {"924 gives six bytes a group", by924, L"Quindl"},
        // Under 901 a last group of five codewords is five single bytes; five that cannot be bytes (a
        // codeword above 255) are a group of six.
        {"901 last five are bytes", {901, 'a', 'b', 'c', 'd', 'e', 900, 1}, L"abcdeAB"},
        {"901 last five above 255 are six bytes", by901, L"Quindl"},
        {"901 group then five bytes", by901Long, L"Quindlabcde"},
        {"byte 0 becomes a line feed", {913, 0, 1}, L"\nAB"},
        {"cp437 bytes", {913, 0x82, 913, 0xE1}, L"\u00E9\u00DF"},
        {"unsupported codeword skipped", {922, 1}, L"AB"},
        {"unread cell ends", {1, 0xFFFF, 1}, L"AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.cw), c.text);
    }
    EXPECT_EQ(decode(numeric), L"1234567890123456789012345678901234567890123405");
}

// An ECI designator's number codewords are no data, and a standard ECI of a character set decodes the byte
// runs after it in that set; "AB" (codeword 1) in text compaction is the same in every set.
TEST(Pdf417CompactionTest, EciDesignatorsSetTheCharacterSetOfTheBytes) {
    struct Case {
        const char* name;
        std::vector<UINT16> cw;
        std::wstring text;
        const char* converter = nullptr; // the system converter the case needs
    };
    const Case cases[] = {
        {"no ECI: code page 437", {901, 0x82}, L"\u00E9"},
        {"ECI 3, ISO/IEC 8859-1", {927, 3, 901, 0xE9, 900, 1}, L"\u00E9AB"},
        {"ECI 4, ISO/IEC 8859-2", {927, 4, 901, 0xA3}, L"\u0141", "ISO-8859-2"},
        {"ECI 9, ISO/IEC 8859-7", {927, 9, 901, 0xE1}, L"\u03B1", "ISO-8859-7"},
        {"ECI 26, UTF-8", {927, 26, 901, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, L"\u00E9\u20AC"},
        {"a later ECI changes the set", {927, 26, 901, 0xC3, 0xA9, 927, 3, 901, 0xE9}, L"\u00E9\u00E9"},
        {"a broken Shift JIS sequence keeps code page 437", {927, 20, 901, 0x82}, L"\u00E9"},
        {"ECI 926 and its two codewords are no text", {926, 5, 7, 1}, L"AB"},
        {"ECI 925 and its codeword are no text", {925, 12, 1}, L"AB"},
        {"an ECI at the end of the data", {1, 927}, L"AB"},
        // An ECI changes the interpretation, not the mode: the byte run goes on after it, and its five
        // codewords before the designator are a group of six bytes (a codeword above 255 is no byte).
        {"byte compaction goes on after an ECI",
         {927, 3, 901, 0xE9, 927, 9, 0xE1, 900, 1},
         L"\u00E9\u03B1AB",
         "ISO-8859-7"},
        {"numeric compaction goes on after an ECI", {902, 1, 624, 927, 3, 1, 624}, L"524524"},
        {"a run of five cut by an ECI is six bytes",
         [] {
             std::vector<UINT16> v = {927, 3, 901};
             const std::vector<UINT16> six = sixBytes("\xE9t\xE9 ab");
             v.insert(v.end(), six.begin(), six.end());
             v.insert(v.end(), {927, 9, 0xE1});
             return v;
         }(),
         L"\u00E9t\u00E9 ab\u03B1", "ISO-8859-7"},
        {"ECI 20, Shift JIS", {927, 20, 901, 0x83, 0x65}, L"\u30C6", "SHIFT_JIS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.converter) {
            iconv_t cd = iconv_open("UTF-32LE", c.converter);
            if (cd == (iconv_t)-1)
                continue; // no such converter on this system
            iconv_close(cd);
        }
        EXPECT_EQ(decode(c.cw), c.text);
    }
}

TEST(Pdf417CompactionTest, Cp437TableMatchesIconv) {
    iconv_t cd = iconv_open("WCHAR_T", "CP437");
    if (cd == (iconv_t)-1)
        GTEST_SKIP() << "no CP437 converter";
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        wchar_t out = 0;
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(&out);
        size_t inLeft = 1, outLeft = sizeof(out);
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), size_t(-1)) << b;
        EXPECT_EQ(out, g_Cp437ToUnicode[b]) << "byte " << b;
    }
    iconv_close(cd);
}

} // namespace
