// The linear decoders on bar lines drawn in modules, at module widths of 2 to 4 pixels with bars spread
// by 0.3 pixel either way.
#include "CBarCode1D.h"

#include "barcodes/LinearBarLines.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace bar_lines;

// Code 128 symbol values that open a symbol in set A, B or C. Each hand-written value list begins
// with one of them, and what the following values mean depends on it.
constexpr int kStartA = 103, kStartB = 104, kStartC = 105;

// Code 128 values of a text in set B.
std::vector<int> setB(const std::string& text) {
    // The start value leads the list, so the result can go straight to code128() and
    // code128Check().
    std::vector<int> v{kStartB};
    // Set B value 0 is the space, character 32, so 'Q' (81) becomes 49. The text must stay within
    // characters 32 to 127, as a lower one would give a negative value.
    for (char c : text)
        v.push_back(c - 32);
    return v;
}

// What a decoding must leave in the reader. For a row with ok false, text, type, quality and
// reversed are not compared, and flags only when the row goes through the whole dispatch.
struct Outcome {
    bool ok;
    std::wstring text;
    std::wstring type;
    int flags;
    int quality;
    bool reversed;
};

// The bars to decode come from load(), not from these pixels; the image is there because the
// reader's constructor takes one.
CImage smallImage() {
    return CImage(32, 32, 8);
}

// A check symbol read best as another value, with the right check value second within 0.45: a blend of
// the two patterns. Found by search over the patterns.
Modules blendedCheck(CBarCode1D& reader, int check, int* wrongValue) {
    // t is the share of the wrong pattern. It starts just above one half so that the wrong value
    // can win while the right one stays close behind, and the smallest share that works is taken.
    for (float t : {0.55f, 0.6f, 0.65f, 0.7f}) {
        // Only values 0 to 102 are tried, the range a check value can have, since the check is a
        // remainder modulo 103.
        for (int x = 0; x < 103; ++x) {
            if (x == check)
                continue;
            float w[6];
            float sum = 0;
            for (int k = 0; k < 6; ++k) {
                // The table holds element widths as digit characters, hence the '0' taken off.
                // With t = 0.6, an element 3 modules wide in x and 1 wide in check becomes 0.6 * 3
                // + 0.4 * 1 = 2.2.
                w[k] = t * float(quindle::linear_tables::kCode128[x][k] - '0') +
                       (1 - t) * float(quindle::linear_tables::kCode128[check][k] - '0');
                sum += w[k];
            }
            // A Code 128 symbol is 11 modules wide, so the six widths are scaled to add up to 11
            // before they are matched.
            for (float& v : w)
                v = v * 11 / sum;
            // Set anew for each candidate, so that the margin and second value tested after the
            // match cannot be left over from an earlier one.
            reader.m_fMargin = 10000;
            reader.m_iSecondValue = -1;
            reader.m_iCodeSet = -1;
            if (reader.Match128Symbol(w) == x && reader.m_iSecondValue == check && reader.m_fMargin < 0.45f) {
                *wrongValue = x;
                // Six widths, bar first, ready to be copied over a drawn check symbol. wrongValue
                // is written only when a blend is found.
                return Modules(w, w + 6);
            }
        }
    }
    // No blend met the conditions. The caller has to test for an empty result, because copying it
    // would leave the drawn check symbol as it was.
    return {};
}

} // namespace

TEST(CBarCode1D_DecodeTest, DecodersOnDrawnBarLines) {
    struct Case {
        const char* name;
        // A function rather than a finished line, because the second-best row needs the reader
        // itself to search for its blend.
        std::function<Modules(CBarCode1D&)> line;
        std::function<void(CBarCode1D&)> setup; // settings before the decoding
        bool (CBarCode1D::*decoder)();          // null: the whole dispatch
        Outcome expected;
    };
    // Does nothing, so the loop can call setup for every row; calling an empty std::function would
    // throw.
    const auto none = [](CBarCode1D&) {};
    // Rows expect flags 1 for an accepted reading and 8, with quality -1, for one returned despite
    // a failed check. Checksum status 1 is the exception: the failed check still gives 1 there.
    const Case cases[] = {
        {"Code 128, good check",
         [](CBarCode1D&) { return code128(setB("Quindle-64")); },
         none,
         nullptr,
         {true, L"Quindle-64", L"Code 128", 1, 0, false}},
        {"Code 128, bad check",
         [](CBarCode1D&) { return code128(setB("Quindle-64"), 7); },
         none,
         nullptr,
         {true, L"Quindle-64", L"Code 128", 8, -1, false}},
        {"Code 128, set C and a change to set B",
         [](CBarCode1D&) {
             // In set C a value is a pair of digits, so 12, 34, 56 give "123456". There 100 means
             // a change to set B, after which 'A' - 32 is read as a letter.
             return code128({kStartC, 12, 34, 56, 100, 'A' - 32, 'b' - 32});
         },
         none,
         nullptr,
         {true, L"123456Ab", L"Code 128", 1, 0, false}},
        {"Code 128, set A controls as their printable partners",
         [](CBarCode1D&) {
             // Set A values from 64 up are control characters: 65 is character 1, expected as 'A'
             // (1 + 64), and 93 is character 29, expected as ']' (29 + 64).
             return code128({kStartA, 'X' - 32, 64 + 1, 64 + 29, 'Y' - 32});
         },
         none,
         nullptr,
         {true, L"XA]Y", L"Code 128", 1, 0, false}},
        {"Code 128, check matched only by its second-best reading",
         [](CBarCode1D& r) {
             // The line ends with the check symbol's six elements and the stop's seven, so the
             // blend goes in 13 elements before the end. The data symbols stay as drawn, and only
             // the second-best value of the check agrees with them.
             const std::vector<int> values = setB("Second best");
             int wrong = -1;
             Modules check = blendedCheck(r, code128Check(values), &wrong);
             EXPECT_FALSE(check.empty());
             Modules m = code128(values, 0);
             std::copy(check.begin(), check.end(), m.end() - 13);
             return m;
         },
         none,
         nullptr,
         {true, L"Second best", L"Code 128", 1, 0, false}},
        {"Code 128, checksum status 1 keeps a failed check clean and the quality as it was",
         [](CBarCode1D&) { return code128(setB("Status one"), 5); },
         [](CBarCode1D& r) {
             // Quality starts at 3, a value no other row expects, so finding 3 afterwards shows
             // that this path did not write it.
             r.m_iChecksumStatus = 1;
             r.m_iQuality = 3;
         },
         &CBarCode1D::Decode128,
         {true, L"Status one", L"Code 128", 1, 3, false}},
        {"Code 128 without the start/stop check",
         [](CBarCode1D&) { return code128(setB("Quindle-64")); },
         [](CBarCode1D& r) { r.m_bCheckStartStop = false; },
         &CBarCode1D::Decode128,
         {false, L"", L"None", 0, 0, false}},
        {"Interleaved 2 of 5",
         [](CBarCode1D&) { return itf("0123456789"); },
         none,
         nullptr,
         {true, L"0123456789", L"Code 2of5", 1, 0, false}},
        {"Interleaved 2 of 5 whose wide elements are 1.7 narrow ones (the stop's bar by the symbol's own)",
         [](CBarCode1D&) { return wideAs(itf("0053611912"), 1.7f); },
         none,
         &CBarCode1D::Decode2of5,
         {true, L"0053611912", L"Code 2of5", 1, 0, false}},
        {"2 of 5 without the start/stop check",
         [](CBarCode1D&) { return itf("0123456789"); },
         [](CBarCode1D& r) { r.m_bCheckStartStop = false; },
         &CBarCode1D::Decode2of5,
         {false, L"", L"None", 0, 0, false}},
        {"2 of 5 of six digits, the fewest read",
         [](CBarCode1D&) { return itf("470123"); },
         none,
         &CBarCode1D::Decode2of5,
         {true, L"470123", L"Code 2of5", 1, 0, false}},
        {"2 of 5 with a digit of three wide bars (a run of another symbol's elements) is no reading",
         [](CBarCode1D&) {
             // A 2 of 5 digit has exactly two wide elements among its five. Three clearly wide
             // bars therefore match no digit, and this one bad digit must refuse the whole line
             // though the others are good.
             Modules m = itf("00536119");
             // The first pair's bars (elements 4, 6, ... 12) as 2.2, 2, 1.9, 1, 1 narrow ones.
             const float bars[5] = {2.2f, 2.0f, 1.9f, 1.0f, 1.0f};
             // Elements 0 to 3 are the start pattern. From there the even elements are bars and
             // carry the pair's first digit; the spaces between them carry the second and are left
             // alone.
             for (int k = 0; k < 5; ++k)
                 m[size_t(4 + 2 * k)] = bars[k];
             return m;
         },
         none,
         &CBarCode1D::Decode2of5,
         {false, L"", L"None", 0, 0, false}},
        {"2 of 5 of 17 elements, a lone pair of digits, is no reading",
         [](CBarCode1D&) { return itf("47"); },
         none,
         &CBarCode1D::Decode2of5,
         {false, L"", L"None", 0, 0, false}},
        {"2 of 5 of four digits is no reading",
         [](CBarCode1D&) { return itf("4701"); },
         none,
         &CBarCode1D::Decode2of5,
         {false, L"", L"None", 0, 0, false}},
        {"16 elements are never 2 of 5",
         [](CBarCode1D&) {
             // One pair makes 4 start, 10 data and 3 stop elements, 17 in all. Dropping the last
             // bar leaves 16, a line that ends on a space.
             Modules m = itf("47");
             m.pop_back();
             return m;
         },
         none,
         &CBarCode1D::Decode2of5,
         {false, L"", L"None", 0, 0, false}},
        {"Code 39",
         [](CBarCode1D&) { return code39("*QUINDLE 64*"); },
         none,
         nullptr,
         {true, L"QUINDLE 64", L"Code 39", 1, 0, false}},
        {"Code 39 without the start/stop check keeps start and stop",
         [](CBarCode1D&) { return code39("*CODE39*"); },
         [](CBarCode1D& r) { r.m_bCheckStartStop = false; },
         &CBarCode1D::Decode39,
         {true, L"*CODE39*", L"Code 39", 1, 0, false}},
        {"Code 39 check character verified",
         [](CBarCode1D&) { return code39("*CODE39W*"); },
         [](CBarCode1D& r) { r.m_iChecksumStatus = 0; },
         &CBarCode1D::Decode39,
         {true, L"CODE39W", L"Code 39", 1, 1, false}},
        {"Code 39 check character wrong",
         [](CBarCode1D&) { return code39("*CODE39X*"); },
         [](CBarCode1D& r) { r.m_iChecksumStatus = 0; },
         &CBarCode1D::Decode39,
         {true, L"CODE39X", L"Code39", 8, -1, false}},
        {"EAN-13",
         [](CBarCode1D&) { return ean13("4006381333931"); },
         none,
         nullptr,
         {true, L"4006381333931 ", L"EAN13", 1, 1, false}},
        {"EAN-13 with a wrong check digit",
         [](CBarCode1D&) { return ean13("4006381333932"); },
         none,
         &CBarCode1D::DecodeEAN13,
         {true, L"4006381333932 ", L"EAN13", 8, -1, false}},
        {"parity 000000 is UPC-A",
         [](CBarCode1D&) { return ean13("0036000291452"); },
         none,
         nullptr,
         {true, L" 036000291452 ", L"UPC-A", 1, 1, false}},
        {"a reversed line is read and flagged",
         [](CBarCode1D&) { return reversed(ean13("9780140013993")); },
         none,
         nullptr,
         {true, L"9780140013993 ", L"EAN13", 1, 1, true}},
        {"Codabar writes its stop as t, n, * or e",
         [](CBarCode1D&) { return codabar("a123d"); },
         none,
         nullptr,
         {true, L"a123e", L"Codabar", 1, 0, false}},
        {"Codabar with every stop",
         [](CBarCode1D&) { return codabar("b-$:/.+c"); },
         none,
         &CBarCode1D::DecodeCodabar,
         {true, L"b-$:/.+*", L"Codabar", 1, 0, false}},
        {"Codabar whose elements alias a third of a module either way, wide ones 2.7 narrow ones",
         [](CBarCode1D&) { return aliased(codabar("a123456789012a"), 0.33f, 2.7f); },
         none,
         &CBarCode1D::DecodeCodabar,
         {true, L"a123456789012t", L"Codabar", 1, 0, false}},
        {"preference 3 runs only Code 39 forward",
         [](CBarCode1D&) { return code128(setB("Quindle-64")); },
         [](CBarCode1D& r) { r.m_iSymbology = 3; },
         nullptr,
         {false, L"", L"None", 4, 0, false}},
        {"preference 3 still runs every decoder in reverse",
         [](CBarCode1D&) { return reversed(code128(setB("Quindle-64"))); },
         [](CBarCode1D& r) { r.m_iSymbology = 3; },
         nullptr,
         {true, L"Quindle-64", L"Code 128", 1, 0, true}},
    };
    for (const Case& c : cases) {
        // Each row runs six times, at three module widths with two spreads. The narrowest is the
        // hardest: 0.3 pixel is 15 percent of a 2 pixel module but 7.5 percent of a 4 pixel one.
        for (float module : {2.0f, 3.0f, 4.0f}) {
            for (float spread : {0.3f, -0.3f}) {
                SCOPED_TRACE(std::string(c.name) + ", module " + std::to_string(module) + " px, spread " +
                             std::to_string(spread));
                const CImage img = smallImage();
                CBarCode1D r(img);
                load(r, c.line(r), module, spread);
                r.m_iFlags = kBarcode1DNotRead; // as the read leaves it before decoding a group
                // Comes after load() and the flag, so the row's own settings are the ones in force
                // when decoding starts.
                c.setup(r);
                // Rows that expect a reversed reading or test the symbology preference leave the
                // decoder null, since trying directions and choosing decoders belongs to the
                // dispatch. The parentheses around r.*c.decoder are required, as a call binds
                // tighter than .* does.
                const bool ok = c.decoder ? (r.*c.decoder)() : r.DecodeBarLine(0);
                EXPECT_EQ(ok, c.expected.ok);
                if (!c.expected.ok) {
                    // A single decoder that fails is judged by its return value alone; the flags
                    // of a failed line are checked for the dispatch, where 4 is expected.
                    if (!c.decoder) {
                        EXPECT_EQ(r.m_iFlags, c.expected.flags);
                    }
                    continue;
                }
                // Compared exactly, spaces included: EAN-13 text ends in a space, and UPC-A text
                // also has a space where the leading zero was.
                EXPECT_EQ(r.m_Text.str(), c.expected.text);
                EXPECT_EQ(r.m_Type.str(), c.expected.type);
                EXPECT_EQ(r.m_iFlags, c.expected.flags);
                EXPECT_EQ(r.m_iQuality, c.expected.quality);
                EXPECT_EQ(r.m_bReversedRead, c.expected.reversed);
            }
        }
    }
}

// A symbol without a check of its own (or with one that a tree of close readings can meet by chance) is
// read only with its quiet zones: laid between bars with a margin of two modules on either side it is a
// run of elements inside another symbol and no reading; with margins of six modules, or at the ends of
// the bar line (a print cut at the symbol), it is read.
TEST(CBarCode1D_DecodeTest, SymbolsAreReadOnlyWithTheirQuietZones) {
    struct Case {
        const char* name;
        Modules symbol;
        bool (CBarCode1D::*decoder)();
        std::wstring text;
    };
    // The expected texts follow each decoder's own spelling, so the Codabar stop b appears as n.
    const Case cases[] = {
        {"2 of 5", itf("00536119"), &CBarCode1D::Decode2of5, L"00536119"},
        {"Codabar", codabar("a123456b"), &CBarCode1D::DecodeCodabar, L"a123456n"},
        {"Code 39", code39("*QZ-39*"), &CBarCode1D::Decode39, L"QZ-39"},
        {"EAN-13", ean13("4006381333931"), &CBarCode1D::DecodeEAN13, L"4006381333931 "},
    };
    struct Margins {
        float before, after; // light modules between the symbol and bars beside it, 0 for no bars there
        bool read;
    };
    // One narrow side is enough to refuse the symbol, even when the other is wide or at the end of
    // the line. The rows place the limit between 4 modules, refused, and 6, accepted, without
    // fixing it further.
    const Margins margins[] = {{0, 0, true},  {6, 6, true},  {6, 0, true},  {0, 6, true},
                               {2, 6, false}, {6, 2, false}, {2, 2, false}, {4, 0, false}};
    const CImage img = smallImage();
    for (const Case& c : cases)
        for (const Margins& m : margins) {
            SCOPED_TRACE(std::string(c.name) + ", margins " + std::to_string(m.before) + " and " +
                         std::to_string(m.after));
            Modules line;
            // Four elements go in front, an even number, so the symbol's first element still falls
            // on a bar position.
            if (m.before > 0)
                line = {1, 1, 2, m.before}; // bars, then the margin: the symbol starts on a bar
            line.insert(line.end(), c.symbol.begin(), c.symbol.end());
            // The symbol ends on a bar, so the margin comes next as a space, followed by a bar, a
            // space and a closing bar.
            if (m.after > 0)
                line.insert(line.end(), {m.after, 2, 1, 1});
            CBarCode1D r(img);
            load(r, line, 3, 0.3f);
            EXPECT_EQ((r.*c.decoder)(), m.read);
            if (m.read) {
                EXPECT_EQ(r.m_Text.str(), c.text);
            }
        }
}

// The digit preferences narrow what Code 128 sets A and B and Code 39 may read.
TEST(CBarCode1D_DecodeTest, DigitPreferences) {
    const CImage img = smallImage();
    struct Case {
        const char* name;
        Modules line;
        bool digitsOnly, noDigits;
        bool (CBarCode1D::*decoder)();
        bool ok;
        std::wstring text;
    };
    // "AB12" is refused under either preference, because one character of the barred kind fails
    // the whole reading. The asterisks around Code 39 text are start and stop and do not count as
    // non-digits.
    const Case cases[] = {
        {"digits only reads digits in set B", code128(setB("0123")), true, false, &CBarCode1D::Decode128,
         true, L"0123"},
        {"digits only refuses letters in set B", code128(setB("AB12")), true, false, &CBarCode1D::Decode128,
         false, L""},
        {"no digits refuses digits in set B", code128(setB("AB12")), false, true, &CBarCode1D::Decode128,
         false, L""},
        {"set C is not limited", code128({kStartC, 12, 34}), false, true, &CBarCode1D::Decode128, true,
         L"1234"},
        {"Code 39 digits only", code39("*0123*"), true, false, &CBarCode1D::Decode39, true, L"0123"},
        {"Code 39 digits only refuses letters", code39("*AB*"), true, false, &CBarCode1D::Decode39, false,
         L""},
        {"Code 39 no digits refuses digits", code39("*A1*"), false, true, &CBarCode1D::Decode39, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(img);
        load(r, c.line, 3, 0.2f);
        // Set after load() and before the decoder runs; a fresh reader for each case keeps one
        // case's preference out of the next.
        r.m_bDigitsOnly = c.digitsOnly;
        r.m_bNoDigits = c.noDigits;
        EXPECT_EQ((r.*c.decoder)(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.m_Text.str(), c.text);
        }
    }
}

// Shift reads one value of the other set, FNC4 raises characters to the upper half of Latin-1, and two
// FNC4 in a row do so until the next pair.
TEST(CBarCode1D_DecodeTest, Code128ShiftAndExtendedCharacters) {
    const CImage img = smallImage();
    // Shift has the same value in sets A and B, but FNC4 does not: 100 in set B and 101 in set A.
    // In the other set each of these numbers is a change of code set instead.
    constexpr int kShift = 98, kFnc4InB = 100, kFnc4InA = 101;
    struct Case {
        const char* name;
        std::vector<int> values;
        std::wstring text;
    };
    // FNC4 adds 128: 's' is 115 and becomes 243, U+00F3. While two FNC4 are latched a single one
    // works the other way, so the 'a' after it stays plain and the next 's' is raised again.
    // Shifted value 73 is the tab, expected as 'I' (9 + 64).
    const Case cases[] = {
        {"shift from B to A", {kStartB, 'a' - 32, kShift, 64 + 9, 'b' - 32}, L"aIb"},
        {"shift from A to B", {kStartA, 'A' - 32, kShift, 'z' - 32, 'B' - 32}, L"AzB"},
        {"one FNC4", {kStartB, kFnc4InB, 's' - 32, 's' - 32}, L"\u00F3s"},
        {"FNC4 in set A", {kStartA, kFnc4InA, 'A' - 32}, L"\u00C1"},
        {"two FNC4 latch until the next two",
         {kStartB, kFnc4InB, kFnc4InB, 's' - 32, 's' - 32, kFnc4InB, 'a' - 32, 's' - 32, kFnc4InB, kFnc4InB,
          'z' - 32},
         L"\u00F3\u00F3a\u00F3z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(img);
        load(r, code128(c.values), 3, 0.2f);
        // A failed decoding ends the test here, since flags and text would then say nothing about
        // the case; the remaining cases are not run.
        ASSERT_TRUE(r.Decode128());
        EXPECT_EQ(r.m_iFlags, 1);
        EXPECT_EQ(r.m_Text.str(), c.text);
    }
}

TEST(CBarCode1D_DecodeTest, FinalReadingIsTraced) {
    const CImage img = smallImage();
    CBarCode1D r(img);
    load(r, codabar("a40156b"), 3, 0.2f);
    // Must exist before DecodeBarLine() runs to catch its output. The traced text is the final
    // spelling, with stop b already written as n.
    TraceCapture trace;
    ASSERT_TRUE(r.DecodeBarLine(0));
    EXPECT_TRUE(trace.contains("*** FINAL: Type: Codabar. Code: a40156n\n"));
}
