// UTF-8 and UTF-16LE conversions of wide text, with characters beyond the basic plane and bad input.
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed explicitly, so a zero inside the text does not end it.
std::vector<uint8_t> utf16(const std::wstring& text) {
    std::vector<uint8_t> out;
    WideToUtf16LE(text.data(), text.size(), out);
    return out;
}

// The converter counts 16-bit units, hence the halved byte count; an odd last byte would be
// ignored.
std::wstring fromUtf16(const std::vector<uint8_t>& bytes) {
    return Utf16LEToWide(bytes.data(), bytes.size() / 2);
}

} // namespace

TEST(TextCodecTest, RoundTripsGiveExactBytes) {
    // Beyond U+FFFF a character takes two UTF-16 units. For U+1F600, subtracting 0x10000 leaves
    // 0xF600; its upper ten bits 0x3D give D83D and its lower ten 0x200 give DE00, stored low byte
    // first as 3D D8 00 DE. The case with an embedded zero needs explicit lengths, as a plain
    // literal would stop at the zero.
    const struct {
        const char* name;
        std::wstring text;
        std::string utf8;
        std::vector<uint8_t> utf16;
    } cases[] = {
        {"ascii", L"Ab1", "Ab1", {0x41, 0, 0x62, 0, 0x31, 0}},
        {"two-byte latin", L"\u00FC", "\xC3\xBC", {0xFC, 0x00}},
        {"hebrew", L"\u05D0", "\xD7\x90", {0xD0, 0x05}},
        {"three-byte euro", L"\u20AC", "\xE2\x82\xAC", {0xAC, 0x20}},
        {"beyond the basic plane", L"\U0001F600", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},
        {"last code point", L"\U0010FFFF", "\xF4\x8F\xBF\xBF", {0xFF, 0xDB, 0xFF, 0xDF}},
        {"embedded zero", std::wstring(L"a\0b", 3), std::string("a\0b", 3), {0x61, 0, 0, 0, 0x62, 0}},
        {"empty", L"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.text), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.text);
        EXPECT_EQ(utf16(c.text), c.utf16);
        EXPECT_EQ(fromUtf16(c.utf16), c.text);
    }
}

TEST(TextCodecTest, InvalidUtf8BecomesReplacementAndTextAroundSurvives) {
    const std::wstring R = L"\uFFFD";
    // A whole malformed sequence gives one replacement, not one per byte: F4 90 80 80 would be
    // 0x110000 and yields a single U+FFFD. C0 AF and E0 80 AF are longer spellings of '/', which
    // must not decode to it. After the lone lead C3 the z is kept, since it is no continuation
    // byte.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring want;
    } cases[] = {
        {"lone continuation", "a\x80z", L"a" + R + L"z"},
        {"byte never used", "a\xFFz", L"a" + R + L"z"},
        {"overlong slash", "a\xC0\xAFz", L"a" + R + L"z"},
        {"overlong three-byte", "\xE0\x80\xAF", R},
        {"encoded surrogate", "\xED\xA0\x80", R},
        {"above the last code point", "\xF4\x90\x80\x80", R},
        {"lead without continuation", "\xC3z", R + L"z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.bytes), c.want);
    }
    // A sequence cut by the end of the input reads nothing past it (the sanitizer build checks).
    for (const char* cut : {"\xF0\x9F\x98", "\xE2\x82", "\xF0"}) {
        const std::string s = std::string("ok") + cut;
        // The copy has no terminating zero, unlike the string, so reading even one byte too many
        // leaves the allocation and can be detected.
        std::vector<char> exact(s.begin(), s.end());
        const std::wstring w = Utf8ToWide(exact.data(), exact.size());
        // The number of replacements for a cut sequence is left open: at least one must follow
        // "ok", and nothing else may.
        ASSERT_GE(w.size(), 3u);
        EXPECT_EQ(w.substr(0, 2), L"ok");
        EXPECT_EQ(w.find_first_not_of(L'\uFFFD', 2), std::wstring::npos);
    }
    // A null pointer gives an empty text even with a length other than zero.
    EXPECT_EQ(Utf8ToWide(nullptr, 5), L"");
}

TEST(TextCodecTest, InvalidWideAndUtf16BecomeReplacement) {
    // Wide text holding surrogates or values past U+10FFFF cannot be encoded as they stand.
    const std::wstring bad{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'};
    // Each bad element gives its own replacement, EF BF BD in UTF-8. The literal is split because
    // a 'b' directly after \xBD would be read as another hex digit.
    EXPECT_EQ(WideToUtf8(bad), "a\xEF\xBF\xBD\xEF\xBF\xBD"
                               "b");
    EXPECT_EQ(utf16(bad), (std::vector<uint8_t>{0x61, 0, 0xFD, 0xFF, 0xFD, 0xFF, 0x62, 0}));

    // An unpaired surrogate uses up just its own unit. In D83D D83D DE00 the first is replaced and
    // the second still pairs with DE00; a letter after a lone high surrogate survives too.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::wstring want;
    } cases[] = {
        {"high surrogate at the end", {0x61, 0, 0x3D, 0xD8}, L"a\uFFFD"},
        {"high surrogate before a letter", {0x3D, 0xD8, 0x62, 0}, L"\uFFFDb"},
        {"two high surrogates then a low", {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, L"\uFFFD\U0001F600"},
        {"lone low surrogate", {0x00, 0xDE, 0x62, 0}, L"\uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromUtf16(c.bytes), c.want);
    }

    // The vector starts filled, so the check tells output left untouched from output that was
    // cleared.
    std::vector<uint8_t> out{1, 2};
    WideToUtf16LE(nullptr, 4, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Utf16LEToWide(nullptr, 3), L"");
    EXPECT_EQ(WideToUtf8(nullptr, 3), "");
}
