// PDF417 text decoding of the contour-store reader: the compaction modes, ECI escapes, the text limit and
// the copy-out.
#include "barcodes/CPdf417.h"

#include "Pdf417Grids.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring textOf(const CPdf417& d) {
    std::wstring s;
    for (int i = 0; i < d.m_iTextLen; ++i)
        s.push_back(static_cast<wchar_t>(d.m_Text.data[i]));
    return s;
}

std::wstring decode(CPdf417& d, std::vector<INT32> codewords) {
    d.Decode_Codewords(codewords.data(), static_cast<int>(codewords.size()));
    return textOf(d);
}

// A grid of rows x (data columns + 2) cells holding the given data codewords in reading order, the
// indicator columns left unread.
struct DrawnGrid {
    CSafeArray<CSafeArray<BARCODE_CW_ITEM*>> cells;
    std::vector<std::unique_ptr<BARCODE_CW_ITEM>> owned;
    DrawnGrid(int rows, int columns, const std::vector<INT32>& data, bool reversed) {
        cells.init(rows);
        for (int r = 0; r < rows; ++r) {
            cells.data[r].init(columns);
            for (int c = 0; c < columns; ++c) {
                owned.push_back(std::make_unique<BARCODE_CW_ITEM>());
                owned.back()->codeword = -1;
                cells.data[r].data[c] = owned.back().get();
            }
        }
        size_t i = 0;
        for (int k = 0; k < rows; ++k)
            for (int j = 1; j <= columns - 2; ++j, ++i) {
                const int r = reversed ? rows - 1 - k : k;
                const int c = reversed ? columns - 1 - j : j;
                cells.data[r].data[c]->codeword = static_cast<INT16>(i < data.size() ? data[i] : 900);
            }
    }
};

} // namespace

TEST(Pdf417TextDecodeTest, CompactionModesGiveTheirText) {
    struct Case {
        const char* name;
        std::vector<INT32> codewords;
        std::wstring text;
    };
    const Case cases[] = {
        {"text", {3, 1, 89}, std::wstring(L"ABC\r\n") + L'\0'},
        {"numeric", {4, 902, 1, 624}, std::wstring(L"524\r\n") + L'\0'},
        {"bytes", {4, 901, 65, 66}, std::wstring(L"AB\r\n") + L'\0'},
        {"byte zero is the NUL replacement", {3, 901, 0}, std::wstring(L"\n\r\n") + L'\0'},
        {"six bytes from five codewords",
         {7, 924, 109, 326, 368, 127, 330},
         std::wstring(L"ABCDEF\r\n") + L'\0'},
        {"code page 437 upper half", {3, 901, 0x80}, std::wstring(L"\u00C7\r\n") + L'\0'},
        // Under 901 the byte count is no multiple of six: a run of ten codewords is one group of six
        // bytes and five single bytes, and a run of five is five bytes.
        {"901 group then five bytes",
         {12, 901, 109, 326, 368, 127, 330, 'a', 'b', 'c', 'd', 'e'},
         std::wstring(L"ABCDEFabcde\r\n") + L'\0'},
        {"901 five bytes", {7, 901, 'v', 'w', 'x', 'y', 'z'}, std::wstring(L"vwxyz\r\n") + L'\0'},
        // Five codewords above 255 are no bytes: a group of six.
        {"901 five above 255", {7, 901, 109, 326, 368, 127, 330}, std::wstring(L"ABCDEF\r\n") + L'\0'},
        // An ECI changes the interpretation, not the mode: the byte and numeric runs go on after it.
        {"bytes go on after an ECI",
         {8, 901, 'a', 927, 3, 'b', 900, 1},
         std::wstring(L"a\\000003bAB\r\n") + L'\0'},
        {"digits go on after an ECI",
         {8, 902, 1, 624, 927, 3, 1, 624},
         std::wstring(L"524\\000003524\r\n") + L'\0'},
        // Lower latch, Mixed latch, a digit, Punctuation shift, '!' then back to Mixed.
        {"sub-modes",
         {5, 27 * 30 + 0, 28 * 30 + 1, 29 * 30 + 10, 2 * 30 + 29},
         std::wstring(L"a1!2\r\n") + L'\0'},
        {"alpha shift from lower", {3, 27 * 30 + 1, 27 * 30 + 2}, std::wstring(L"bC\r\n") + L'\0'},
        {"unread codeword stops", {4, 1, -1, 1}, std::wstring(L"AB\r\n") + L'\0'},
    };
    CPdf417 d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(d, c.codewords), c.text);
    }
}

TEST(Pdf417TextDecodeTest, NumericGroupOfFifteenCodewordsKeepsAllDigits) {
    // 44 digits "1234...": 1 followed by the digits, in base 900, fifteen codewords.
    const std::string digits = "12345678901234567890123456789012345678901234";
    std::vector<unsigned> number = {1};
    for (char ch : digits) { // number = number * 10 + digit, base 900 limbs, most significant first
        unsigned carry = static_cast<unsigned>(ch - '0');
        for (size_t k = number.size(); k-- > 0;) {
            const unsigned v = number[k] * 10 + carry;
            number[k] = v % 900;
            carry = v / 900;
        }
        while (carry) {
            number.insert(number.begin(), carry % 900);
            carry /= 900;
        }
    }
    ASSERT_EQ(number.size(), 15u);
    std::vector<INT32> codewords = {static_cast<INT32>(number.size() + 2), 902};
    codewords.insert(codewords.end(), number.begin(), number.end());
    CPdf417 d;
    const std::wstring text = decode(d, codewords);
    EXPECT_EQ(text.substr(0, digits.size()), std::wstring(digits.begin(), digits.end()));
}

TEST(Pdf417TextDecodeTest, EciEscapesAndBackslashDoubling) {
    CPdf417 d;
    EXPECT_EQ(decode(d, {4, 927, 3, 1}), std::wstring(L"\\000003AB\r\n") + L'\0');
    EXPECT_EQ(d.m_iEci, 3);
    // The ECI value outlives its symbol: a later symbol's backslash is doubled.
    EXPECT_EQ(decode(d, {3, 901, '\\'}), std::wstring(L"\\\\\r\n") + L'\0');
    CPdf417 fresh;
    EXPECT_EQ(decode(fresh, {3, 901, '\\'}), std::wstring(L"\\\r\n") + L'\0');
    EXPECT_EQ(decode(fresh, {4, 926, 0, 5}), std::wstring(L"\\000905\r\n") + L'\0');
    CPdf417 general;
    EXPECT_EQ(decode(general, {3, 925, 7}), std::wstring(L"\\810907\r\n") + L'\0');
}

TEST(Pdf417TextDecodeTest, UnsupportedCodewordIsTracedAndSkipped) {
    pdf417_grids::TraceCapture trace;
    CPdf417 d;
    const std::wstring text = decode(d, {4, 1, 928, 1});
    EXPECT_EQ(text, std::wstring(L"ABAB\r\n") + L'\0');
    EXPECT_NE(trace.text.find("??? Use of an unsupported codeword 928\n"), std::string::npos);
}

TEST(Pdf417TextDecodeTest, TextKeepsToItsEntries) {
    // 2046 text codewords give 4092 letters; three of four single bytes fit; an ECI escape that does
    // not fit is left out, and the closing CR, LF, NUL stop at the 4096th entry.
    std::vector<INT32> cw = {0};
    for (int i = 0; i < 2046; ++i)
        cw.push_back(1);
    cw.push_back(901);
    for (int i = 0; i < 4; ++i)
        cw.push_back('x');
    cw.push_back(927);
    cw.push_back(3);
    cw[0] = static_cast<INT32>(cw.size());
    CPdf417 d;
    const std::wstring text = decode(d, cw);
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.substr(4092, 3), L"xxx");
    EXPECT_EQ(text[4095], L'\r');
    EXPECT_EQ(d.m_iEci, 3);
}

TEST(Pdf417TextDecodeTest, DescriptorOutsideTheListDecodesNothing) {
    CPdf417 d;
    for (const std::vector<INT32>& cw : {std::vector<INT32>{0, 1}, std::vector<INT32>{-3, 1},
                                         std::vector<INT32>{5, 1}, std::vector<INT32>{}}) {
        EXPECT_EQ(decode(d, cw), L"");
    }
}

TEST(Pdf417TextDecodeTest, GridIsWalkedInReadingOrder) {
    const std::vector<INT32> data = {5, 1, 2, 3, 4};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "upright");
        DrawnGrid grid(3, 4, data, reversed);
        CPdf417 d;
        d.m_bReversed = reversed;
        d.Decode_Text(3, 4, grid.cells);
        EXPECT_EQ(textOf(d), std::wstring(L"ABACADAE\r\n") + L'\0');
        EXPECT_EQ(d.m_iDataCount, 5);
    }
    // A descriptor pointing past the grid gives an empty text.
    DrawnGrid shortGrid(2, 3, {9, 1}, false);
    CPdf417 d;
    d.Decode_Text(2, 3, shortGrid.cells);
    EXPECT_EQ(d.m_iTextLen, 0);
}

TEST(Pdf417TextDecodeTest, CopyOutDropsTheClosingAndKeepsToTheBuffer) {
    CPdf417 d;
    decode(d, {3, 1, 89});
    wchar_t buffer[8] = {};
    int length = 8;
    d.Get_Result_Text(buffer, length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::wstring(buffer, 3), L"ABC");
    length = 2;
    d.Get_Result_Text(buffer, length);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::wstring(buffer, 2), L"AB");
    length = -1;
    d.Get_Result_Text(buffer, length);
    EXPECT_EQ(length, 0);
}
