// The linear reader on whole images of symbols drawn from libzint's modules: every symbology at several
// module widths, clean, blurred and upside down, and symbols that hold every value, character and digit
// of their symbology.
#include "CBarCode1D.h"

#include "support/ZintSymbols.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <string>

// g++ 12 at -O3 warns that the strings of the brace-initialised case records may be used uninitialised
// where they are destroyed; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

using namespace zint_symbols;

struct Reading {
    int result;
    std::wstring text;
    std::wstring type;
    int flags;
};

Reading readImage(const CImage& img) {
    CBarCode1D reader(img);
    const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
    Reading r;
    r.result = reader.BarCode1D_exist(img, all, true);
    r.text = reader.m_Text.str();
    r.type = reader.m_Type.str();
    r.flags = reader.m_iFlags;
    return r;
}

std::wstring latin1(const std::string& bytes) {
    std::wstring w;
    for (unsigned char c : bytes)
        w += static_cast<wchar_t>(c);
    return w;
}

// Reads the symbol drawn so and expects a clean reading of exactly text.
void expectCleanRead(const Symbol& symbol, const Drawing& d, const std::wstring& text) {
    const Reading r = readImage(drawSymbol(symbol, d));
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, text);
}

// Reads the symbol at 3 px modules and expects exactly text.
void expectReadBack(const Symbol& symbol, const std::wstring& text, const wchar_t* type) {
    std::string error;
    Drawing d;
    d.modulePx = 3;
    const CImage img = drawSymbol(symbol, d, &error);
    ASSERT_GT(img.GetWidth(), 0) << error;
    const Reading r = readImage(img);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.type, type);
}

// A print of modulePx modules, blurred, its bars spread by spreadModules of a module, bars of grey ink
// on paper of grey paper, turned by quarterTurns.
Drawing greyPrint(float modulePx, float blur, float spreadModules, int ink, int paper, int quarterTurns) {
    Drawing d;
    d.modulePx = modulePx;
    d.blurSigma = blur;
    d.inkSpreadPx = spreadModules * modulePx;
    d.ink = ink;
    d.paper = paper;
    d.quarterTurns = quarterTurns;
    return d;
}

} // namespace

TEST(CBarCode1D_ZintTest, EverySymbologyCleanBlurredAndUpsideDown) {
    struct Case {
        const char* name;
        Symbol symbol;
        const wchar_t* text;
        const wchar_t* type;
    };
    const Case cases[] = {
        {"Code 128", {BARCODE_CODE128, "Quindle-64 0042"}, L"Quindle-64 0042", L"Code 128"},
        {"Interleaved 2 of 5", {BARCODE_C25INTER, "0123456789"}, L"0123456789", L"Code 2of5"},
        {"Code 39", {BARCODE_CODE39, "CODE39 TEST"}, L"CODE39 TEST", L"Code 39"},
        {"EAN-13", {BARCODE_EANX, "400638133393"}, L"4006381333931 ", L"EAN13"},
        {"UPC-A", {BARCODE_UPCA, "03600029145"}, L" 036000291452 ", L"UPC-A"},
        {"Codabar", {BARCODE_CODABAR, "A40156B"}, L"a40156n", L"Codabar"},
    };
    struct Variant {
        const char* name;
        float blur;
        int quarterTurns;
    };
    const Variant variants[] = {{"clean", 0, 0}, {"blurred", 0.8f, 0}, {"upside down", 0, 2}};
    for (const Case& c : cases) {
        for (float module : {3.0f, 4.0f}) {
            for (const Variant& v : variants) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(module) + " px, " + v.name);
                Drawing d;
                d.modulePx = module;
                d.blurSigma = v.blur;
                d.quarterTurns = v.quarterTurns;
                const CImage img = drawSymbol(c.symbol, d);
                ASSERT_GT(img.GetWidth(), 0);
                const Reading r = readImage(img);
                EXPECT_EQ(r.result, 2);
                EXPECT_EQ(r.flags, 1);
                EXPECT_EQ(r.text, c.text);
                EXPECT_EQ(r.type, c.type);
            }
        }
    }
}

// Bars turned a few degrees still line up along their fitted top and bottom lines.
TEST(CBarCode1D_ZintTest, SlightlyTurnedSymbols) {
    for (float deg : {-3.0f, 2.0f}) {
        SCOPED_TRACE(deg);
        Drawing d;
        d.modulePx = 4;
        d.marginPx = 40;
        d.turnDeg = deg;
        const Reading r = readImage(drawSymbol({BARCODE_CODE128, "TURNED 128"}, d));
        EXPECT_EQ(r.result, 2);
        EXPECT_EQ(r.text, L"TURNED 128");
    }
}

TEST(CBarCode1D_ZintTest, Code128EveryValue) {
    // Set B: every character from the space to DEL (read as '_'); set A: every control (read as its
    // partner '@' to '_') with the characters both sets share; set C: every digit pair; then the
    // function values zint writes: FNC1 (GS1), Shift and FNC4.
    std::string setB;
    for (int c = 32; c < 128; ++c)
        setB += char(c);
    struct Case {
        const char* name;
        Symbol symbol;
        std::wstring text;
    };
    std::vector<Case> cases;
    for (size_t from = 0; from < setB.size(); from += 24) {
        const std::string part = setB.substr(from, 24);
        std::wstring text = latin1(part);
        for (wchar_t& c : text)
            if (c == 127)
                c = L'_';
        cases.push_back({"set B", {BARCODE_CODE128, part}, text});
    }
    for (size_t from = 0; from < 32; from += 8) {
        // Controls interleaved with shared characters keep zint in set A.
        std::string part;
        std::wstring text;
        for (size_t i = from; i < from + 8; ++i) {
            part += char(i);
            part += char(32 + i + 32 * (from / 8 % 2));
            text += static_cast<wchar_t>(i + 64);
            text += static_cast<wchar_t>(32 + i + 32 * (from / 8 % 2));
        }
        cases.push_back({"set A", {BARCODE_CODE128, part}, text});
    }
    for (int from = 0; from < 100; from += 20) {
        std::string digits;
        for (int v = from; v < from + 20; ++v) {
            digits += char('0' + v / 10);
            digits += char('0' + v % 10);
        }
        cases.push_back({"set C", {BARCODE_CODE128, digits}, latin1(digits)});
    }
    cases.push_back(
        {"FNC1 of GS1 data", {BARCODE_GS1_128, "[01]09501101530003", 0, GS1_MODE}, L"0109501101530003"});
    cases.push_back({"a shifted control in set B",
                     {BARCODE_CODE128, "abcd\x09"
                                       "efgh"},
                     L"abcdIefgh"});
    cases.push_back({"Latin-1 through FNC4",
                     {BARCODE_CODE128, "\xF3\xF3\xF3\xF3"
                                       "1234\xF3\xF3"
                                       "ab\xF3zz"},
                     L"\u00F3\u00F3\u00F3\u00F31234\u00F3\u00F3ab\u00F3zz"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.symbol.data);
        expectReadBack(c.symbol, c.text, L"Code 128");
    }
}

TEST(CBarCode1D_ZintTest, Code39AndCodabarEveryCharacter) {
    expectReadBack({BARCODE_CODE39, "0123456789ABCDEFGHIJK"}, L"0123456789ABCDEFGHIJK", L"Code 39");
    expectReadBack({BARCODE_CODE39, "LMNOPQRSTUVWXYZ-. $/+%"}, L"LMNOPQRSTUVWXYZ-. $/+%", L"Code 39");
    // A check character (zint's option 2 = 1) is read as a character of the text.
    expectReadBack({BARCODE_CODE39, "CODE39", 1}, L"CODE39W", L"Code 39");
    expectReadBack({BARCODE_CODABAR, "A0123456789B"}, L"a0123456789n", L"Codabar");
    expectReadBack({BARCODE_CODABAR, "C-$:/.+D"}, L"c-$:/.+e", L"Codabar");
    expectReadBack({BARCODE_CODABAR, "D12C"}, L"d12*", L"Codabar");
    expectReadBack({BARCODE_CODABAR, "B34A"}, L"b34t", L"Codabar");
}

TEST(CBarCode1D_ZintTest, EanEveryDigitInBothParities) {
    // Every first digit (so every left-half parity pattern), with data digits that run through 0 to 9
    // on both halves.
    const std::string cycle = "01234567890123456789";
    for (int first = 0; first < 10; ++first) {
        const std::string twelve = char('0' + first) + cycle.substr(size_t(first), 11);
        SCOPED_TRACE(twelve);
        Drawing d;
        d.modulePx = 3;
        const Reading r = readImage(drawSymbol({BARCODE_EANX, twelve}, d));
        ASSERT_EQ(r.result, 2);
        EXPECT_EQ(r.flags, 1);
        const std::wstring digits = latin1(twelve);
        if (first == 0) {
            EXPECT_EQ(r.type, L"UPC-A");
            EXPECT_EQ(r.text.substr(0, 12), L" " + digits.substr(1));
        } else {
            EXPECT_EQ(r.type, L"EAN13");
            EXPECT_EQ(r.text.substr(0, 12), digits);
        }
        EXPECT_EQ(r.text.size(), 14u);
    }
}

// At 2 px modules the narrow elements measure wide; whatever is read then, a clean reading must carry the
// printed text: a misread is reported as a failed check or not at all. At 3 px every symbol reads right.
TEST(CBarCode1D_ZintTest, Code128NarrowModulesNeverMisreadAsClean) {
    const char* texts[] = {"QUINDLE-TEST", "AB1234567890", "HELLO WORLD", "abc-123-xyz", "0123456789",
                           "CODE128",      "Test 2px",     "ZINT",        "X1Y2Z3W4"};
    for (const char* text : texts) {
        for (float module : {2.0f, 3.0f}) {
            SCOPED_TRACE(std::string(text) + ", " + std::to_string(module) + " px");
            Drawing d;
            d.modulePx = module;
            const Reading r = readImage(drawSymbol({BARCODE_CODE128, text}, d));
            if (module == 3.0f) {
                EXPECT_EQ(r.result, 2);
                EXPECT_EQ(r.flags, 1);
                EXPECT_EQ(r.text, latin1(text));
            } else if (r.flags == 1) {
                EXPECT_EQ(r.result, 2);
                EXPECT_EQ(r.text, latin1(text));
            } else if (r.result == 2) {
                EXPECT_EQ(r.flags, 8);
                EXPECT_FALSE(r.text.empty());
            }
        }
    }
}

// Modules of 2 and 2.5 px: the edges are placed between pixels and the element widths corrected for the
// ink spread (bars printed wider or narrower than their spaces) measured on the symbol itself.
TEST(CBarCode1D_ZintTest, NarrowModulesWithInkSpreadAndBlur) {
    struct Case {
        const char* name;
        Symbol symbol;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Code 128", {BARCODE_CODE128, "Quindle-64 0042"}, L"Quindle-64 0042"},
        {"Interleaved 2 of 5", {BARCODE_C25INTER, "0123456789"}, L"0123456789"},
        {"Code 39", {BARCODE_CODE39, "CODE39 TEST"}, L"CODE39 TEST"},
        {"EAN-13", {BARCODE_EANX, "400638133393"}, L"4006381333931 "},
        {"Codabar", {BARCODE_CODABAR, "A40156B"}, L"a40156n"},
    };
    struct Print {
        float module, spread, blur;
    };
    const Print prints[] = {{2.0f, 0, 0}, {2.0f, 0.6f, 0}, {2.0f, -0.5f, 0},    {2.0f, 0, 0.6f},
                            {2.5f, 0, 0}, {2.5f, 0.9f, 0}, {2.5f, -0.7f, 0.5f}, {3.0f, 1.2f, 0.6f}};
    for (const Case& c : cases)
        for (const Print& p : prints)
            for (int turns : {0, 2}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(p.module) + " px, spread " +
                             std::to_string(p.spread) + ", blur " + std::to_string(p.blur) +
                             (turns ? ", upside down" : ""));
                Drawing d;
                d.modulePx = p.module;
                d.inkSpreadPx = p.spread;
                d.blurSigma = p.blur;
                d.quarterTurns = turns;
                expectCleanRead(c.symbol, d, c.text);
            }
}

// A second read: symbols of modules under 2 px read widened along the scan lines, and symbols cut at the
// image's border without a quiet zone read with light margins added.
TEST(CBarCode1D_ZintTest, SmallModulesAndSymbolsCutAtTheBorder) {
    struct Case {
        const char* name;
        Symbol symbol;
        float module;
        int quiet;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Code 128 at 1.5 px", {BARCODE_CODE128, "Quindle-64"}, 1.5f, 12, L"Quindle-64"},
        {"Code 128 at 1.3 px", {BARCODE_CODE128, "RP-0042"}, 1.3f, 12, L"RP-0042"},
        {"2 of 5 at 1.5 px", {BARCODE_C25INTER, "0053611912"}, 1.5f, 12, L"0053611912"},
        {"EAN-13 at 1.5 px", {BARCODE_EANX, "400638133393"}, 1.5f, 12, L"4006381333931 "},
        {"Codabar without a quiet zone", {BARCODE_CODABAR, "A1234567890A"}, 5.0f, 0, L"a1234567890t"},
        {"Code 128 without a quiet zone", {BARCODE_CODE128, "Quindle-64"}, 3.0f, 0, L"Quindle-64"},
    };
    for (const Case& c : cases)
        for (int turns : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + (turns ? ", upside down" : ""));
            Drawing d;
            d.modulePx = c.module;
            d.quietModules = c.quiet;
            d.quarterTurns = turns;
            expectCleanRead(c.symbol, d, c.text);
        }
}

// Prints blurred, spread and narrow enough to be unreadable: whatever is read cleanly must be the printed
// text. Each of these was read before as another symbology inside the symbol's own bars (a Code 39 as a
// verified EAN-13 or a 24-digit 2 of 5, an EAN-13 with its add-on as a 2 of 5, a 2 of 5 as six of its own
// digits, a UPC-A as four digits): a run of elements read without its quiet zones, digits of 2 of 5 taken
// from elements that are not two wide and three narrow, or an EAN-13 verified by its check digit only
// after second readings of several digits.
TEST(CBarCode1D_ZintTest, UnreadablePrintsGiveNoOtherReading) {
    struct Case {
        const char* name;
        Symbol symbol;
        const wchar_t* text;
        float module, blur, spreadModules;
        int quiet;
        float turnDeg = 0;
    };
    const Case cases[] = {
        {"Code 39 at 3 px, ink spread",
         {BARCODE_CODE39, "CODE39 TEST"},
         L"CODE39 TEST",
         3.0f,
         0.7f,
         0.6f,
         10},
        {"Code 39 at 1.7 px", {BARCODE_CODE39, "CODE39 TEST"}, L"CODE39 TEST", 1.7f, 0.7f, 0, 10},
        {"short Code 39 at 1.7 px", {BARCODE_CODE39, "ABC123"}, L"ABC123", 1.7f, 1.0f, 0, 10},
        {"ITF-14 at 1.7 px", {BARCODE_C25INTER, "00012345678905"}, L"00012345678905", 1.7f, 1.0f, -0.35f, 10},
        {"EAN-13 with a 2-digit add-on",
         {BARCODE_EANX, "978155860497+12"},
         L"9781558604971 ",
         2.0f,
         0.7f,
         0.6f,
         10},
        {"EAN-13 with a 5-digit add-on",
         {BARCODE_EANX, "978155860497+90000"},
         L"9781558604971 ",
         2.5f,
         1.3f,
         0.35f,
         1},
        {"UPC-A at 1.3 px", {BARCODE_UPCA, "03600029145"}, L" 036000291452 ", 1.3f, 1.0f, 0.35f, 10},
        {"EAN-13 at 2 px, turned",
         {BARCODE_EANX, "400638133393"},
         L"4006381333931 ",
         2.0f,
         0.7f,
         -0.35f,
         10,
         4},
        {"UPC-A with an add-on, turned",
         {BARCODE_UPCA, "45631431967+05"},
         L" 456314319671 ",
         2.0f,
         1.0f,
         0,
         10,
         4},
    };
    for (const Case& c : cases)
        for (int turns : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + (turns ? ", upside down" : ""));
            Drawing d = greyPrint(c.module, c.blur, c.spreadModules, 40, 220, turns);
            d.quietModules = c.quiet;
            d.turnDeg = c.turnDeg;
            d.marginPx = c.turnDeg > 0 ? 30 : d.marginPx;
            const Reading r = readImage(drawSymbol(c.symbol, d));
            if (r.result == 2 && r.flags == 1) {
                EXPECT_EQ(r.text, c.text);
            }
        }
}

// Blur brings the wide elements of a Code 39 under 2.8 px modules to 1.3 to 1.5 narrow ones, which the
// character reading admits for narrow elements under 2.8 px of the print; the widened second read of
// such a symbol measures them in its own, larger pixels and must still admit them.
TEST(CBarCode1D_ZintTest, BlurredNarrowCode39IsReadInTheWidenedRead) {
    struct Print {
        float module, blur, spreadModules;
    };
    const Print prints[] = {{1.5f, 0.7f, 0}, {2.0f, 1.0f, -0.35f}, {2.0f, 1.0f, 0.35f}, {2.5f, 1.3f, 0}};
    for (const Print& p : prints)
        for (int turns : {0, 2}) {
            SCOPED_TRACE(std::to_string(p.module) + " px, blur " + std::to_string(p.blur) + ", spread " +
                         std::to_string(p.spreadModules) + (turns ? ", upside down" : ""));
            expectCleanRead({BARCODE_CODE39, "CODE39 TEST"},
                            greyPrint(p.module, p.blur, p.spreadModules, 40, 220, turns), L"CODE39 TEST");
        }
}

// Wide modules blurred over several pixels with little contrast (a close, defocused photograph): their
// edges are too soft for the edge derivative, and no bar group is found until the image is read again at
// half its width.
TEST(CBarCode1D_ZintTest, SoftEdgesOfWideModulesAreReadAtHalfTheWidth) {
    struct Case {
        const char* name;
        Symbol symbol;
        const wchar_t* text;
        float module;
        int ink, paper;
    };
    const Case cases[] = {
        {"2 of 5", {BARCODE_C25INTER, "0123456789"}, L"0123456789", 6, 100, 150},
        {"EAN-13", {BARCODE_EANX, "400638133393"}, L"4006381333931 ", 6, 60, 110},
        {"Code 128", {BARCODE_CODE128, "Quindle-64"}, L"Quindle-64", 10, 120, 200},
    };
    for (const Case& c : cases)
        for (int turns : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + (turns ? ", upside down" : ""));
            Drawing d = greyPrint(c.module, c.module / 2, 0, c.ink, c.paper, turns);
            d.barHeightPx = 150;
            expectCleanRead(c.symbol, d, c.text);
        }
}
