// English, Belgian, French, Italian, Swedish, Albanian and Latvian field fixers on DejaVu Sans letters
// read as other letters, with their true ink boxes, and on drawn boxes for the English corner tests.
#include "QuindleCorrection.h"

#include "correction/WesternEuropeFixers.h"
#include "support/GlyphBitmaps.h"
#include "support/RenderedGlyphRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using rendered_row::Field;

// Bits of the operation mask that switch rule groups in the fixers. They combine with |, and
// several cases below set the other bits and leave out the one under test, to show that this bit
// alone opens the rule.
constexpr AOI_OperationMasks kLetters = 0x400, kDigits = 0x800, kAbove = 0x2000, kBelow = 0x4000;

// A field of n glyphs 10 wide, 2 apart, from column x0, on a white image (no ink: the image rules stay
// quiet).
void plainField(const std::wstring& s, int x0, int width, Field& f) {
    f.image = CImage(width, 60, 8);
    f.image.Set(255);
    f.text = CString(s.c_str());
    f.n = static_cast<int>(s.size());
    // Each record starts 12 columns after the one before and covers 10, both ends included: with
    // x0 = 60 the first is 60..69 and the second 72..81. The width is not checked against the
    // text, so a caller must leave room; 21 glyphs from 60 end at column 309.
    for (int i = 0; i < f.n; ++i)
        f.glyphs[i] = glyph_bitmaps::record(s[static_cast<size_t>(i)], x0 + 12 * i, 10, x0 + 12 * i + 9, 40);
}

// One misreading, or one true reading that must survive. The image shows one string while the
// records claim another, and the fixer has to settle the difference from the ink.
struct Case {
    const char* name;
    // drawn is the ink, read the codes and text handed to the fixer. boxOf gives, place by place,
    // a letter whose box the record takes instead of its own: L" e " under a drawn è leaves the
    // accent outside the box. A space there, or an empty string, keeps the box of the drawn glyph.
    std::wstring drawn, read, boxOf;
    const wchar_t* field;
    AOI_OperationMasks mask;
    // Expected result for both the text and the record codes. Where a rule must not fire, it
    // equals read and not drawn.
    std::wstring want;
    int pixelSize = 40;
};

using Fixer = std::function<void(Field&, wchar_t*, AOI_OperationMasks&)>;

void runCases(const Case* cases, size_t count, const Fixer& fix) {
    // GTEST_SKIP returns from this helper and not from the test that called it, so runCases has to
    // stay the last statement of a test; anything after it would still run without the font.
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    for (size_t k = 0; k < count; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        Field f;
        // A failed ASSERT also leaves the helper, so the cases after a failed rendering are not
        // tried. The EXPECTs below let the loop go on.
        ASSERT_TRUE(rendered_row::render(c.drawn, c.read, f, c.pixelSize, c.boxOf, 3));
        // The fixers take the field name as a writable wchar_t*, so the literal is copied into a
        // string of its own for each case.
        std::wstring name = c.field;
        // The fixer receives the mask by reference. It gets a copy, which is compared with the
        // case's value at the end to show that the fixer left it unchanged.
        AOI_OperationMasks mask = c.mask;
        fix(f, name.data(), mask);
        // The reading is held twice, as text and as codes in the records. Checking both catches a
        // fixer that corrects one and forgets the other.
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
        EXPECT_EQ(mask, c.mask);
    }
}

} // namespace

TEST(WesternEuropeFixersTest, EnglishLettersByShape) {
    // Misreadings are paired with the same code over its own true shape: 'A' over an R becomes R,
    // 'A' over an A stays. A rule that rewrote the letter without looking at the ink would pass
    // the first and fail the second. The field name matters too, as License keeps its 8 and
    // InfoLine1 its A.
    const Case cases[] = {
        {"a true U stays", L"U", L"U", L"", L"Name", 0, L"U"},
        {"a true O stays", L"AOB", L"AOB", L"", L"Name", 0, L"AOB"},
        {"8 beside a capital is B", L"ABC", L"A8C", L"", L"Name", 0, L"ABC"},
        {"8 in License stays", L"ABC", L"A8C", L"", L"License", 0, L"A8C"},
        {"License 6 over an A", L"1A2", L"162", L"", L"License", 0, L"1A2"},
        {"License true 6 stays", L"162", L"162", L"", L"License", 0, L"162"},
        {"A over an R with 0x400", L"xRx", L"xAx", L"", L"Name", kLetters, L"xRx"},
        {"A over an R without 0x400", L"xRx", L"xAx", L"", L"Name", 0, L"xAx"},
        {"true A stays", L"xAx", L"xAx", L"", L"Name", kLetters, L"xAx"},
        {"C over an E with 0x400", L"xEx", L"xCx", L"", L"Name", kLetters, L"xEx"},
        {"true C stays", L"xCx", L"xCx", L"", L"Name", kLetters, L"xCx"},
        {"G over a C with 0x400", L"xCx", L"xGx", L"", L"Name", kLetters, L"xCx"},
        {"true G stays", L"xGx", L"xGx", L"", L"Name", kLetters, L"xGx"},
        {"no letter rule in InfoLine1", L"xRx", L"xAx", L"", L"InfoLine1", kLetters, L"xAx"},
    };
    runCases(cases, std::size(cases), [](Field& f, wchar_t* name, AOI_OperationMasks& mask) {
        fnQuindle_FixEngland_Results(f.image, name, f.text, f.glyphs, f.n, 1.0f, mask);
    });
}

TEST(WesternEuropeFixersTest, EnglishSplitBoxesLeaveTwoColumns) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    Field f;
    // Two letters are drawn but one is read, so the text is "U" while the records still hold a box
    // for each drawn letter. The second box is needed to widen the first.
    ASSERT_TRUE(rendered_row::render(L"LI", L"U", f, 40, L"", 0));
    // One record over both letters, as an engine that read them as one glyph gives it.
    f.glyphs[0].right = f.glyphs[1].right;
    // Takes the second record out of use, so that count and text agree on one glyph before the
    // fixer runs.
    f.n = 1;
    const OCR_RES u = f.glyphs[0];
    // Plain int copies, because the helper may change the box it is given. False reports a gap,
    // and r comes back as the right edge of the left piece; the expectations after the fixer call
    // rely on that new r, so this call must come first.
    int l = u.left, t = u.top, r = u.right, b = u.bottom;
    EXPECT_FALSE(bFewInnerColumnGaps(f.image, l, t, r, b));
    AOI_OperationMasks mask = 0;
    wchar_t name[] = L"Name";
    fnQuindle_FixEngland_Results(f.image, name, f.text, f.glyphs, f.n, 1.0f, mask);
    ASSERT_EQ(f.n, 2);
    EXPECT_EQ(f.str(), L"LI");
    EXPECT_EQ(f.glyphs[0].right, r);
    // Column r + 1 belongs to neither box. If the left piece ends at 20, the right one starts at
    // 22 and runs to the old right edge.
    EXPECT_EQ(f.glyphs[1].left, r + 2);
    EXPECT_EQ(f.glyphs[1].right, u.right);
    EXPECT_EQ(f.glyphs[1].top, u.top);
}

TEST(WesternEuropeFixersTest, EnglishIssuedGainsFieldNumber) {
    struct IssuedCase {
        const char* name;
        int glyphs, x0;
        bool gains;
    };
    // Image 600 wide: a twelfth is 50.
    const IssuedCase cases[] = {{"21 glyphs beyond a twelfth", 21, 60, true},
                                {"20 glyphs", 20, 60, false},
                                {"21 glyphs at a twelfth", 21, 50, false},
                                {"21 glyphs at 51", 21, 51, true}};
    for (const IssuedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        // For 21 glyphs this is eighteen '1' followed by "ABC", so the count in the table is the
        // full length of the text.
        const std::wstring s = std::wstring(static_cast<size_t>(c.glyphs - 3), L'1') + L"ABC";
        plainField(s, c.x0, 600, f);
        f.glyphs[1].top = 12; // the new records take the rows of the ones they stand before
        const OCR_RES first = f.glyphs[0];
        AOI_OperationMasks mask = 0;
        wchar_t name[] = L"Issued";
        fnQuindle_FixEngland_Results(f.image, name, f.text, f.glyphs, f.n, 1.0f, mask);
        if (!c.gains) {
            EXPECT_EQ(f.str(), s);
            EXPECT_EQ(f.n, c.glyphs);
            continue;
        }
        ASSERT_EQ(f.n, c.glyphs + 3);
        EXPECT_EQ(f.str(), L"4a " + s);
        EXPECT_EQ(f.codes(), L"4a " + s);
        // The L columns left of the first glyph, 0 to L - 1, are shared among '4', 'a' and the
        // space. For L = 60 the boxes are 0..19, 21..39 and 41..59, with columns 20 and 40 free.
        // For L = 51 integer division gives 0..16, 18..33 and 35..50.
        const int L = c.x0;
        const int lefts[3] = {0, L / 3 + 1, 2 * L / 3 + 1}, rights[3] = {L / 3 - 1, 2 * L / 3 - 1, L - 1};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f.glyphs[k].left, lefts[k]);
            EXPECT_EQ(f.glyphs[k].right, rights[k]);
            EXPECT_FLOAT_EQ(f.glyphs[k].confidence, 1.0f);
        }
        // The other records have top 10, so 12 can come only from the old record 1. Copying the
        // first record three times would give 10 here.
        EXPECT_EQ(f.glyphs[1].top, 12);
        // The old first record has moved up by three places with its box intact.
        EXPECT_EQ(f.glyphs[3].left, first.left);
    }
}

TEST(WesternEuropeFixersTest, EnglishCornerTestsOnDrawnBoxes) {
    using glyph_bitmaps::field;
    // A ring with and without ink in its lower-right corner, 24 x 24.
    glyph_bitmaps::Bitmap ring(24, std::string(24, '0'));
    // Draws a frame two pixels thick, leaving rows and columns 2 to 21 empty.
    for (int k = 0; k < 24; ++k)
        for (int t = 0; t < 2; ++t) {
            ring[static_cast<size_t>(t)][static_cast<size_t>(k)] = '1';
            ring[static_cast<size_t>(23 - t)][static_cast<size_t>(k)] = '1';
            ring[static_cast<size_t>(k)][static_cast<size_t>(t)] = '1';
            ring[static_cast<size_t>(k)][static_cast<size_t>(23 - t)] = '1';
        }
    glyph_bitmaps::Bitmap tailed = ring;
    // A 7 x 7 block in the corner. Part of it falls on the frame, so it adds 25 dark pixels, at
    // rows and columns 17 to 21.
    for (int y = 17; y < 24; ++y)
        for (int x = 17; x < 24; ++x)
            tailed[static_cast<size_t>(y)][static_cast<size_t>(x)] = '1';
    // A small blot inside the lower-right corner: heavy for the strict form only.
    glyph_bitmaps::Bitmap blotted = ring;
    // Adds 10 dark pixels, two rows of five, against the 25 of the tail. That amount lies between
    // the limits of the two balance tests, which is what makes them disagree on this image.
    for (int y = 19; y <= 20; ++y)
        for (int x = 17; x <= 21; ++x)
            blotted[static_cast<size_t>(y)][static_cast<size_t>(x)] = '1';
    const CImage plain = field(ring, 3), tail = field(tailed, 3), blot = field(blotted, 3);
    // The 24-pixel ring behind a margin of 3 covers 3 to 26, both ends included. The same box is
    // used for the records further down.
    int l = 3, t = 3, r = 26, b = 26;
    EXPECT_TRUE(bQuadrantsBalanced2(plain, l, t, r, b));
    EXPECT_TRUE(bQuadrantsBalanced3(plain, l, t, r, b));
    EXPECT_FALSE(bQuadrantsBalanced2(tail, l, t, r, b));
    EXPECT_FALSE(bQuadrantsBalanced3(tail, l, t, r, b));
    // The fixer: a tailed ring read as 'O' or '0' is a 'Q' outside "Issued", without bit 0x400.
    struct RingCase {
        const char* name;
        const CImage* image;
        const wchar_t* field;
        AOI_OperationMasks mask;
        wchar_t read, want;
    };
    EXPECT_TRUE(bQuadrantsBalanced2(blot, l, t, r, b));
    EXPECT_FALSE(bQuadrantsBalanced3(blot, l, t, r, b));
    // The blot separates the two forms inside the fixer: with 0x400 it counts as a tail and gives
    // 'Q', without the bit the 'O' stays. InfoLine2 keeps its 'O' even with the bit set, and
    // Issued keeps it even under the heavy tail.
    const RingCase rings[] = {{"tailed O", &tail, L"Name", 0, L'O', L'Q'},
                              {"tailed 0", &tail, L"Address", 0, L'0', L'Q'},
                              {"plain O", &plain, L"Name", kLetters, L'O', L'O'},
                              {"tailed O in Issued", &tail, L"Issued", kLetters, L'O', L'O'},
                              {"small blot without 0x400", &blot, L"Name", 0, L'O', L'O'},
                              {"small blot with 0x400", &blot, L"Name", kLetters, L'0', L'Q'},
                              {"small blot in InfoLine2", &blot, L"InfoLine2", kLetters, L'O', L'O'}};
    for (const RingCase& c : rings) {
        SCOPED_TRACE(c.name);
        Field f;
        f.image = *c.image;
        const wchar_t s[2] = {c.read, 0};
        f.text = CString(s);
        f.glyphs[0] = glyph_bitmaps::record(c.read, 3, 3, 26, 26);
        f.n = 1;
        std::wstring name = c.field;
        AOI_OperationMasks mask = c.mask;
        fnQuindle_FixEngland_Results(f.image, name.data(), f.text, f.glyphs, f.n, 1.0f, mask);
        EXPECT_EQ(f.str(), std::wstring(1, c.want));
        EXPECT_EQ(f.glyphs[0].code, c.want);
    }
    // Three bars cross the centre of an 'E'-like box; two do not make three strokes.
    const glyph_bitmaps::Bitmap three = {"11111", "00000", "00000", "11111", "00000",
                                         "00000", "11111", "00000", "00000"};
    const glyph_bitmaps::Bitmap two = {"11111", "00000", "00000", "11111", "00000",
                                       "00000", "00000", "00000", "00000"};
    // The drawing has rows 0 to 8, so this box starts two rows above it and ends one row below.
    // The bars at rows 0, 3 and 6 span the full width, so the result does not depend on which
    // column counts as the centre.
    int l2 = 0, t2 = -2, r2 = 4, b2 = 9;
    EXPECT_TRUE(bCentreCrossesThreeStrokes(field(three, 0), l2, t2, r2, b2));
    EXPECT_FALSE(bCentreCrossesThreeStrokes(field(two, 0), l2, t2, r2, b2));
    // Boxes that reach past the image read the outside as light, and a grey image of 24 bits changes
    // nothing.
    int l3 = -10, t3 = -10, r3 = 40, b3 = 40;
    EXPECT_TRUE(bFewInnerColumnGaps(plain, l3, t3, r3, b3));
    // For an image that is not 8-bit, true is a default answer and no finding about the ink. In
    // the gap and balance tests it is the answer that leaves a glyph unsplit and an 'O' unchanged.
    CImage colour(30, 30, 24);
    int l4 = 0, t4 = 0, r4 = 29, b4 = 29;
    EXPECT_TRUE(bFewInnerColumnGaps(colour, l4, t4, r4, b4));
    EXPECT_TRUE(bCentreCrossesThreeStrokes(colour, l4, t4, r4, b4));
    EXPECT_TRUE(bQuadrantsBalanced3(colour, l4, t4, r4, b4));
}

TEST(WesternEuropeFixersTest, BelgianMarksAndNameLetters) {
    // The marks rules need 0x2000, while the last three cases run with mask 0 and depend on the
    // field name. In fName an 'L' after a letter becomes 'l', so both in "ALLEN" change; the '1'
    // of "Ho1land" changes in Address but not in Name. A plain 'e' gains a grave accent but not an
    // acute one.
    const Case cases[] = {
        {"e acute read as d", L"xéx", L"xdx", L"", L"Name", kAbove, L"xéx"},
        {"true d stays", L"xdx", L"xdx", L"", L"Name", kAbove, L"xdx"},
        {"e acute read as b", L"xéx", L"xbx", L"", L"Name", kAbove, L"xéx"},
        {"true b stays", L"xbx", L"xbx", L"", L"Name", kAbove, L"xbx"},
        {"true h stays", L"xhx", L"xhx", L"", L"Name", kAbove, L"xhx"},
        {"e circumflex read as i", L"xêx", L"xix", L"", L"Name", kAbove, L"xêx"},
        {"true i stays", L"xix", L"xix", L"", L"Name", kAbove, L"xix"},
        {"e grave read as e", L"xèx", L"xex", L" e ", L"Name", kAbove, L"xèx"},
        {"e acute read as e stays", L"xéx", L"xex", L" e ", L"Name", kAbove, L"xex"},
        {"no marks bit", L"xéx", L"xdx", L"", L"Name", 0, L"xdx"},
        {"L after a letter in a name", L"ALLEN", L"ALLEN", L"", L"fName", 0, L"AllEN"},
        {"1 between small letters in an address", L"Holland", L"Ho1land", L"", L"Address", 0, L"Holland"},
        {"1 in a name stays", L"Holland", L"Ho1land", L"", L"Name", 0, L"Ho1land"},
    };
    runCases(cases, std::size(cases), [](Field& f, wchar_t* name, AOI_OperationMasks& mask) {
        fnQuindle_FixBelgic_Results(f.image, name, f.text, f.glyphs, f.n, mask);
    });
}

TEST(WesternEuropeFixersTest, FrenchTextOnlyRepeatsItsPasses) {
    struct TextCase {
        const char* name;
        const wchar_t* field;
        std::wstring in, want;
    };
    // In "1 08A" the 0 has no letter beside it at first. The 8 next to A becomes B, and only then
    // does the 0 stand beside a letter and become O, hence "1 OBA". In "L085" each changed digit
    // is the letter that the next one needs.
    const TextCase cases[] = {
        {"0 before 8 and a letter: O in the second pass", L"Address1", L"1 08A", L"1 OBA"},
        {"trailing 0 after a letter", L"Address2", L"RUE 10 PARI5", L"RUE 10 PARIS"},
        {"chain of digits after a letter", L"IssuedPlace", L"L085", L"LOBS"},
        {"digits apart from letters stay", L"Address1", L"12 RUE 80", L"12 RUE 80"},
        {"other fields stay", L"Address", L"1 08A", L"1 08A"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        // This fixer gets neither image nor mask, so blank paper will do and the test runs without
        // the font.
        plainField(c.in, 5, 400, f);
        std::wstring name = c.field;
        fnQuindle_FixFrance_Results(name.data(), f.text, f.glyphs, f.n);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
}

TEST(WesternEuropeFixersTest, ItalianDigitsOnlyInLicenceAndBirthdate) {
    // Field and bit are tested apart: Name with both bits set keeps its 7, and License or
    // Birthdate with the wrong bit keeps its misreading. The 8 and 6 rules answer to 0x800; the 7,
    // S and O cases pass with 0x400 alone.
    const Case cases[] = {
        {"7 over a 1", L"212", L"272", L"", L"License", kLetters, L"212"},
        {"true 7 stays", L"272", L"272", L"", L"License", kLetters, L"272"},
        {"7 over a 1 in another field", L"212", L"272", L"", L"Name", kLetters | kDigits, L"272"},
        {"8 over a 6", L"161", L"181", L"", L"Birthdate", kDigits, L"161"},
        {"true 8 stays", L"181", L"181", L"", L"Birthdate", kDigits, L"181"},
        {"8 over a 6 without 0x800", L"161", L"181", L"", L"Birthdate", kLetters, L"181"},
        {"6 over a 5", L"151", L"161", L"", L"License", kDigits, L"151"},
        {"6 over a 5 without 0x800", L"151", L"161", L"", L"License", kLetters, L"161"},
        {"S over a 5", L"151", L"1S1", L"", L"License", kLetters, L"151"},
        {"O over a 0", L"101", L"1O1", L"", L"License", kLetters, L"101"},
    };
    runCases(cases, std::size(cases), [](Field& f, wchar_t* name, AOI_OperationMasks& mask) {
        fnQuindle_FixItaly_OcrResults(24, f.image, name, f.text, f.glyphs, f.n, mask);
    });
}

TEST(WesternEuropeFixersTest, SwedishRingsAndUmlauts) {
    // A true 'i' also carries ink above a gap, so it is the close rival of an 'ä' read as 'i'. The
    // last case sets 0x400, 0x800 and 0x4000 together to show that none of them stands in for
    // 0x2000.
    const Case cases[] = {
        {"A with a ring", L"xÅx", L"xAx", L"", L"Name", kAbove, L"xÅx"},
        {"true A stays", L"xAx", L"xAx", L"", L"Name", kAbove, L"xAx"},
        {"a umlaut read as i", L"xäx", L"xix", L"", L"Name", kAbove, L"xäx"},
        {"true i stays", L"xix", L"xix", L"", L"Name", kAbove, L"xix"},
        {"nothing without the marks bit", L"xÅäx", L"xAix", L"", L"Name", kLetters | kDigits | kBelow,
         L"xAix"},
    };
    // The Swedish fixer takes no field name, so its rules cannot differ between fields and the
    // name of the case is ignored.
    runCases(cases, std::size(cases), [](Field& f, wchar_t*, AOI_OperationMasks& mask) {
        fnQuindle_FixSweden_OcrResults(f.image, f.text, f.glyphs, f.n, mask);
    });
}

TEST(WesternEuropeFixersTest, AlbanianCedillasAndDiaereses) {
    // Either marks bit is enough for the cedilla, 0x2000 or 0x4000. With the box of a plain C the
    // cedilla lies under the record, so the fixer has to look below the box to find it.
    const Case cases[] = {
        {"C with its cedilla below the box", L"xÇx", L"xCx", L" C ", L"Name", kAbove, L"xÇx"},
        {"marks below bit alone", L"xÇx", L"xCx", L" C ", L"Name", kBelow, L"xÇx"},
        {"true C stays", L"xCx", L"xCx", L"", L"Name", kAbove, L"xCx"},
        {"c cedilla read as g", L"xçx", L"xgx", L"", L"Name", kAbove, L"xçx"},
        {"true g stays", L"xgx", L"xgx", L"", L"Name", kAbove, L"xgx"},
        // The top 11 rows of the box must hold the two dots and the gap under them alone.
        {"e diaeresis read as d", L"xëx", L"xdx", L"", L"Name", kAbove, L"xëx", 48},
        {"true d stays", L"xdx", L"xdx", L"", L"Name", kAbove, L"xdx", 48},
        {"nothing without a marks bit", L"xÇçëx", L"xCgdx", L" C   ", L"Name", kLetters | kDigits, L"xCgdx"},
    };
    runCases(cases, std::size(cases), [](Field& f, wchar_t* name, AOI_OperationMasks& mask) {
        fnQuindle_FixAlbania_Results(f.image, name, f.text, f.glyphs, f.n, mask);
    });
}

TEST(WesternEuropeFixersTest, AlbanianCommaAndUnreadFirstLetter) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    {
        SCOPED_TRACE("a comma read for the cedilla goes");
        Field f;
        ASSERT_TRUE(rendered_row::render(L"xÇ,x", L"xC,x", f, 40, L" C  ", 3));
        AOI_OperationMasks mask = kAbove;
        wchar_t name[] = L"Name";
        fnQuindle_FixAlbania_Results(f.image, name, f.text, f.glyphs, f.n, mask);
        EXPECT_EQ(f.str(), L"xÇx");
        EXPECT_EQ(f.codes(), L"xÇx");
        // Four records became three, so index 3 is the one set free. It is blanked and does not
        // keep a stale copy of the last 'x'.
        EXPECT_EQ(f.glyphs[3].code, L' ');
    }
    {
        SCOPED_TRACE("a C left of the first glyph, never read");
        Field f;
        ASSERT_TRUE(rendered_row::render(L"ÇA", L" A", f, 40, L"", 3, 0));
        // Saves the true box of the Ç before its record is overwritten; it is the measure for the
        // box the fixer must find by itself.
        const OCR_RES c = f.glyphs[0];
        // The engine read only the 'A'.
        f.glyphs[0] = f.glyphs[1];
        // Count and text now describe the 'A' alone, while the ink of the Ç is still in the image
        // to its left.
        f.n = 1;
        f.text = CString(L"A");
        AOI_OperationMasks mask = kAbove;
        wchar_t name[] = L"Name";
        fnQuindle_FixAlbania_Results(f.image, name, f.text, f.glyphs, f.n, mask);
        // An ASSERT, because the checks below read record 1 as a glyph in use.
        ASSERT_EQ(f.n, 2);
        EXPECT_EQ(f.str(), L"ÇA");
        EXPECT_EQ(f.codes(), L"ÇA");
        EXPECT_EQ(f.glyphs[0].left, c.left);
        // The new box may not reach below the 'A', although the cedilla of the Ç hangs under the
        // base line.
        EXPECT_LE(f.glyphs[0].bottom, f.glyphs[1].bottom);
    }
}

TEST(WesternEuropeFixersTest, LatvianMacron) {
    // The box is that of a plain E, so the macron must be found in the rows above the record.
    const Case cases[] = {
        {"E with a macron above the box", L"xĒx", L"xEx", L" E ", L"Name", kAbove, L"xĒx"},
        {"true E stays", L"xEx", L"xEx", L"", L"Name", kAbove, L"xEx"},
        {"nothing without a marks bit", L"xĒx", L"xEx", L" E ", L"Name", kLetters | kDigits, L"xEx"},
    };
    runCases(cases, std::size(cases), [](Field& f, wchar_t* name, AOI_OperationMasks& mask) {
        // The mask comes before the count here, the reverse of the other fixers in these tests.
        fnQuindle_FixLatvia_Results(f.image, name, f.text, f.glyphs, mask, f.n);
    });
}

TEST(WesternEuropeFixersTest, GlyphsAtTheImageBorderAndBadImages) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    // Every fixer on glyphs whose boxes reach past the image and on an image that is not 8-bit: no read
    // outside the image (the sanitizer build checks), and the 24-bit image changes nothing.
    Field f;
    ASSERT_TRUE(rendered_row::render(L"ÇëĒ", L"CdE", f, 40, L"", 0));
    // The first box now starts left of and above the image, and the last one ends 5 columns and 9
    // rows past its size, so walks along all four borders are tried.
    f.glyphs[0].left = -4;
    f.glyphs[0].top = -30;
    f.glyphs[2].right = static_cast<int16_t>(f.image.GetWidth() + 5);
    f.glyphs[2].bottom = static_cast<int16_t>(f.image.GetHeight() + 9);
    // All four bits are set so that rules behind any of them get to run on these boxes. License is
    // chosen with the same aim, as the Italian rules pass over a field such as Name.
    AOI_OperationMasks mask = kLetters | kDigits | kAbove | kBelow;
    wchar_t name[] = L"License";
    CImage colour(f.image.GetWidth(), f.image.GetHeight(), 24);
    for (CImage* img : {&f.image, &colour}) {
        // Each image starts from a fresh copy of text and records. Within one round the six fixers
        // work in turn on what the one before left, so later ones may meet changed letters or a
        // changed count.
        Field g = f;
        fnQuindle_FixEngland_Results(*img, name, g.text, g.glyphs, g.n, 1.0f, mask);
        fnQuindle_FixBelgic_Results(*img, name, g.text, g.glyphs, g.n, mask);
        fnQuindle_FixItaly_OcrResults(0, *img, name, g.text, g.glyphs, g.n, mask);
        fnQuindle_FixSweden_OcrResults(*img, g.text, g.glyphs, g.n, mask);
        fnQuindle_FixAlbania_Results(*img, name, g.text, g.glyphs, g.n, mask);
        fnQuindle_FixLatvia_Results(*img, name, g.text, g.glyphs, mask, g.n);
        if (img == &colour) {
            EXPECT_EQ(g.str(), L"CdE");
        }
        // On the 8-bit image the resulting text is not fixed here. What must hold after any
        // splits, insertions or removals is that count and text length still agree.
        EXPECT_EQ(g.n, g.text.GetLength());
    }
    // A count of 0 and a count beyond the text leave the field alone.
    Field e;
    e.image = f.image;
    e.text = CString(L"AB");
    // The count contradicts a text of two letters; the fixer must take no glyph as present and
    // leave the text as it is.
    e.n = 0;
    fnQuindle_FixEngland_Results(e.image, name, e.text, e.glyphs, e.n, 1.0f, mask);
    EXPECT_EQ(e.str(), L"AB");
}
