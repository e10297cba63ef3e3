// Mexican, Puerto Rican and Dominican field fixers on DejaVu Sans letters with their true ink boxes, drawn
// blots of unread ink, and glyph boxes of chosen heights.
#include "QuindleCorrection.h"

#include "support/GlyphBitmaps.h"
#include "support/RenderedGlyphRow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rendered_row::Field;

constexpr AOI_OperationMasks kLetters = 0x400, kDigits = 0x800, kAbove = 0x2000;

// Ink that reads as a '9' by its column profile (a dense column at the middle of six, the left half under
// half of it) and that no centre walk crosses in exactly one run, so the nine rule leaves it alone.
const glyph_bitmaps::Bitmap& nineBlot() {
    // Built on the first call and shared afterwards, so callers get a reference to one constant
    // bitmap of 20 rows by 6 columns.
    static const glyph_bitmaps::Bitmap rows = [] {
        glyph_bitmaps::Bitmap b(20, std::string(6, '0'));
        // Fills column x from row y0 to row y1, both ends included.
        auto set = [&](int x, int y0, int y1) {
            for (int y = y0; y <= y1; ++y)
                b[static_cast<size_t>(y)][static_cast<size_t>(x)] = '1';
        };
        set(0, 8, 11);
        // These columns hold 4 inked rows of 20, well under half, and their ink lies in two
        // separate runs. Column 3 holds 19 rows, with row 9 left open so that it too splits into
        // two runs; filling that row would make it a single run.
        for (int x : {1, 2, 4}) {
            set(x, 0, 1);
            set(x, 18, 19);
        }
        set(3, 0, 8);
        set(3, 10, 19);
        set(5, 0, 1);
        return b;
    }();
    return rows;
}

// A '7' read over a bar at columns 10 .. 13, rows 10 .. 29, with `blots` nine-blots after it.
Field sevenAndBlots(int blots) {
    // Only the 7 gets a record and a place in the text; the blots are ink with no glyph. Blot k
    // covers columns 20 + 12 * k to 25 + 12 * k, so the 60 columns have room for three at most.
    Field f;
    f.image = CImage(60, 45, 8);
    f.image.Set(255);
    glyph_bitmaps::draw(f.image, glyph_bitmaps::Bitmap(20, "1111"), 10, 10);
    for (int k = 0; k < blots; ++k)
        glyph_bitmaps::draw(f.image, nineBlot(), 20 + 12 * k, 10);
    f.text = CString(L"7");
    f.glyphs[0] = glyph_bitmaps::record('7', 10, 10, 13, 29);
    f.n = 1;
    return f;
}

void runMexico(Field& f, AOI_OperationMasks mask) {
    // A local array gives the fixer a writable name buffer. Text, records and count of `f` are
    // changed in place, so the caller checks the same field afterwards.
    wchar_t name[] = L"Name";
    fnQuindle_FixMexico_Results(f.image, name, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", f.text, f.glyphs, f.n,
                                mask);
}

// Glyph records of a text, 14 apart: capitals 30 rows tall on one bottom line, the characters of `shorts`
// (by place) 20 rows tall.
Field boxes(const std::wstring& s, const std::wstring& shorts) {
    // The image stays white and no letter is drawn, so only the text, the boxes and the mask can
    // tell the cases apart. `shorts` may be shorter than `s`; places past its end are tall.
    Field f;
    f.image = CImage(20 + 14 * static_cast<int>(s.size()), 60, 8);
    f.image.Set(255);
    f.text = CString(s.c_str());
    f.n = static_cast<int>(s.size());
    for (int i = 0; i < f.n; ++i) {
        const bool low = static_cast<size_t>(i) < shorts.size() && shorts[static_cast<size_t>(i)] == L's';
        f.glyphs[i] = glyph_bitmaps::record(s[static_cast<size_t>(i)], 10 + 14 * i, low ? 20 : 10,
                                            10 + 14 * i + 10, 39);
    }
    return f;
}

} // namespace

TEST(MexicoCaribbeanFixersTest, MexicanWithoutBitsOnlyZeroBetweenCapitals) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct MexCase {
        const char* name;
        std::wstring drawn, read;
        AOI_OperationMasks mask;
        std::wstring want;
    };
    // `drawn` sets the ink and `read` the codes the fixer starts from. The 0 becomes O without any
    // bit, but only with a capital on both sides: A0B qualifies, 102 has digits there, and A0 has
    // nothing on the right. Ñ and R are both read as R, so only the ink can separate them.
    const MexCase cases[] = {
        {"no bits: only the 0 between capitals", L"ÑAOB", L"RA0B", 0, L"RAOB"},
        {"marks bit: the gapped R is an N with a tilde", L"ÑAOB", L"RA0B", kAbove, L"ÑAOB"},
        {"a true R stays", L"RAOB", L"RA0B", kAbove, L"RAOB"},
        {"0 not between capitals stays", L"1O2", L"102", 0, L"102"},
        {"0 at the end stays", L"AO", L"A0", 0, L"A0"},
    };
    for (const MexCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(rendered_row::render(c.drawn, c.read, f, 40, L"", 3));
        runMexico(f, c.mask);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
    // Without the digit bit, ink right of the last glyph is not read.
    Field f = sevenAndBlots(2);
    runMexico(f, kAbove);
    EXPECT_EQ(f.str(), L"7");
    EXPECT_EQ(f.n, 1);
}

TEST(MexicoCaribbeanFixersTest, MexicanTrailingBlotsAppendedOneAfterAnother) {
    {
        SCOPED_TRACE("one blot");
        Field f = sevenAndBlots(1);
        runMexico(f, kDigits);
        // The count must hold before glyphs[1] is read, hence an assertion that ends the test.
        ASSERT_EQ(f.n, 2);
        EXPECT_EQ(f.str(), L"79");
        EXPECT_EQ(f.codes(), L"79");
        // The new record gets the blot's own ink box with inclusive edges: six columns from 20 to
        // 25 and rows 10 to 29.
        EXPECT_EQ(f.glyphs[1].left, 20);
        EXPECT_EQ(f.glyphs[1].right, 25);
        EXPECT_EQ(f.glyphs[1].top, 10);
        EXPECT_EQ(f.glyphs[1].bottom, 29);
    }
    {
        SCOPED_TRACE("the appended glyph is examined in turn: a second blot follows");
        Field f = sevenAndBlots(2);
        runMexico(f, kDigits);
        // The second 9 is found only if the pass goes on to the record it has just appended, so
        // the end of the loop has to follow the growing count. Its box starts at 20 + 12 = 32.
        ASSERT_EQ(f.n, 3);
        EXPECT_EQ(f.str(), L"799");
        EXPECT_EQ(f.glyphs[2].left, 32);
        EXPECT_EQ(f.glyphs[2].right, 37);
    }
    {
        SCOPED_TRACE("the digit rules alone on the last place");
        Field f = sevenAndBlots(2);
        wchar_t name[] = L"Name";
        // The last argument is the place to examine. One call at place 0 appends one 9 and stops,
        // though a second blot is still waiting at column 32.
        fnQuindle_FixMexico_Digits(f.image, name, L"", f.text, f.glyphs, f.n, kDigits, 0);
        EXPECT_EQ(f.str(), L"79");
        // Place 1 is now the last one and has ink to its right, but without the digit bit nothing
        // is added.
        fnQuindle_FixMexico_Digits(f.image, name, L"", f.text, f.glyphs, f.n, 0, 1);
        EXPECT_EQ(f.str(), L"79");
        // Place 5 lies past the two glyphs, so the call must leave the field as it is.
        fnQuindle_FixMexico_Digits(f.image, name, L"", f.text, f.glyphs, f.n, kDigits, 5);
        EXPECT_EQ(f.str(), L"79");
    }
}

TEST(MexicoCaribbeanFixersTest, PuertoRicanUSplit) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    wchar_t name[] = L"Name";
    {
        SCOPED_TRACE("a U over an L and an I");
        Field f;
        ASSERT_TRUE(rendered_row::render(L"ALIB", L"AUUB", f, 40, L"", 0));
        // One record over L and I, as the engine read them.
        f.glyphs[1].right = f.glyphs[2].right;
        // B moves down over the second U record, so the records, the count and the text all
        // describe three glyphs before the fixer runs.
        f.glyphs[2] = f.glyphs[3];
        f.n = 3;
        f.text = CString(L"AUB");
        // Copied before the call, because the split rewrites this record and the old edges are
        // needed for comparison.
        const OCR_RES u = f.glyphs[1];
        // Mask 0 shows that the split depends on no operation bit.
        fnQuindle_FixPuertoRico_Results(f.image, name, L"", f.text, f.glyphs, f.n, 0);
        ASSERT_EQ(f.n, 4);
        EXPECT_EQ(f.str(), L"ALIB");
        EXPECT_EQ(f.codes(), L"ALIB");
        EXPECT_EQ(f.glyphs[1].left, u.left);
        EXPECT_LT(f.glyphs[1].right, u.right);
        EXPECT_EQ(f.glyphs[2].left, f.glyphs[1].right + 3); // two columns between them
        EXPECT_EQ(f.glyphs[2].right, u.right);
        EXPECT_EQ(f.glyphs[2].top, u.top);
        // The B has to shift from place 2 to place 3 to make room for the new record.
        EXPECT_EQ(f.glyphs[3].code, L'B');
    }
    {
        SCOPED_TRACE("a true U stays");
        Field f;
        ASSERT_TRUE(rendered_row::render(L"AUB", L"AUB", f, 40, L"", 3));
        // With every bit set the U still stays, so it is the ink that prevents the split.
        fnQuindle_FixPuertoRico_Results(f.image, name, L"", f.text, f.glyphs, f.n, 0xFFFFFFFF);
        EXPECT_EQ(f.str(), L"AUB");
        EXPECT_EQ(f.n, 3);
    }
}

TEST(MexicoCaribbeanFixersTest, DominicanNumberSign) {
    struct DomCase {
        const char* name;
        std::wstring text, shorts;
        AOI_OperationMasks mask;
        std::wstring want;
    };
    // The E or 4 must be short, follow a space and have its bit set. An `s` in `shorts` marks the
    // place: index 6 in CALLE E12 is the E, 20 rows tall against 30. One # in the text, whether
    // read or just made, blocks another, so the E at index 9 of CALLE E1 E2 stays.
    const DomCase cases[] = {
        {"short E after a space", L"CALLE E12", L"      s  ", kLetters, L"CALLE #12"},
        {"short 4 after a space", L"CALLE 412", L"      s  ", kDigits, L"CALLE #12"},
        {"E needs the letter bit", L"CALLE E12", L"      s  ", kDigits, L"CALLE E12"},
        {"no bit: nothing", L"CALLE E12", L"      s  ", 0, L"CALLE E12"},
        {"a tall E stays", L"CALLE E12", L"         ", kLetters, L"CALLE E12"},
        {"no second sign made", L"CALLE E1 E2", L"      s  s ", kLetters, L"CALLE #1 E2"},
        {"none when the text has one", L"C # E2", L"    s ", kLetters | kDigits, L"C # E2"},
        {"never at place 0", L"E AB", L"s   ", kLetters, L"E AB"},
        {"not after a letter", L"CALLEE12", L"     s  ", kLetters, L"CALLEE12"},
    };
    for (const DomCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f = boxes(c.text, c.shorts);
        wchar_t name[] = L"Address";
        fnQuindle_FixDominican_Results(f.image, name, L"", f.text, f.glyphs, f.n, c.mask);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
}

TEST(MexicoCaribbeanFixersTest, DominicanSlash) {
    if (!rendered_row::fontAvailable())
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct SlashCase {
        const char* name;
        std::wstring drawn, read;
        AOI_OperationMasks mask;
        std::wstring want;
    };
    // All three start from the same text 1I2, so the outcome rests on the drawn ink and the letter
    // bit.
    const SlashCase cases[] = {
        {"a slash read as I", L"1/2", L"1I2", kLetters, L"1/2"},
        {"a true I stays", L"1I2", L"1I2", kLetters, L"1I2"},
        {"a slash without the letter bit", L"1/2", L"1I2", kDigits, L"1I2"},
    };
    for (const SlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        ASSERT_TRUE(rendered_row::render(c.drawn, c.read, f, 40, L"", 3));
        wchar_t name[] = L"Address";
        fnQuindle_FixDominican_Results(f.image, name, L"", f.text, f.glyphs, f.n, c.mask);
        EXPECT_EQ(f.str(), c.want);
    }
}

TEST(MexicoCaribbeanFixersTest, BoxesPastTheImageAndBadImages) {
    // Glyphs reaching past every edge, a last glyph at the right edge and a 24-bit image: nothing reads
    // outside the image, and the colour image changes nothing that needs the image.
    Field f = boxes(L"U 9R0A", L"      ");
    // The first box now starts left of and above the image. The last one ends at column 108 of an
    // image 104 wide and at row 67 of one 60 high, so a scan that trusts the box would leave the
    // pixels on all four sides.
    f.glyphs[0].left = -6;
    f.glyphs[0].top = -20;
    f.glyphs[5].right = static_cast<int16_t>(f.image.GetWidth() + 4);
    f.glyphs[5].bottom = static_cast<int16_t>(f.image.GetHeight() + 7);
    wchar_t name[] = L"Name";
    CImage colour(f.image.GetWidth(), f.image.GetHeight(), 24);
    for (CImage* img : {&f.image, &colour}) {
        // Each image starts from a fresh copy, while within a pass the three fixers work in turn
        // on the result of the one before.
        Field g = f;
        const AOI_OperationMasks mask = kLetters | kDigits | kAbove;
        fnQuindle_FixMexico_Results(*img, name, L"", g.text, g.glyphs, g.n, mask);
        fnQuindle_FixPuertoRico_Results(*img, name, L"", g.text, g.glyphs, g.n, mask);
        fnQuindle_FixDominican_Results(*img, name, L"", g.text, g.glyphs, g.n, mask);
        // Whatever the fixers insert or replace, the record count and the text length must stay
        // equal.
        EXPECT_EQ(g.n, g.text.GetLength());
        if (img == &colour) {
            // The 0 between R and A still becomes O, as that rule looks only at the neighbouring
            // characters.
            EXPECT_EQ(g.str(), L"U 9ROA");
        }
    }
}
