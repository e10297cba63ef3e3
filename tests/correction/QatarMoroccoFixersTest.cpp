// The Qatari and Moroccan field fixers on drawn and rendered fields: which field names get which rules,
// the licence five, zero and three, the expiry "-3" and the eight at place 5, the identity-number seven,
// the Moroccan eight and its mask bit, and walks that start above or left of a glyph at the image border.
#include "QuindleCorrection.h"

#include "support/BoxedGlyphField.h"
#include "support/GlyphBitmaps.h"
#include "support/RenderedField.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using boxed_field::fill;

struct Field : boxed_field::Field {
    void qatar(const wchar_t* fieldName) {
        wchar_t name[32];
        std::wcsncpy(name, fieldName, 31);
        name[31] = 0;
        fnQuindle_FixQatar_Results(image, name, L"0123456789-", text, glyphs.data(), count, 0);
    }
};

std::string narrow(const wchar_t* s) {
    return std::string(s, s + std::wcslen(s));
}

void qatarRendered(rendered_field::Field& f, const wchar_t* fieldName) {
    wchar_t name[32];
    std::wcsncpy(name, fieldName, 31);
    name[31] = 0;
    fnQuindle_FixQatar_Results(f.image, name, L"0123456789-", f.text, f.glyphs.data(), f.count, 0);
}

} // namespace

TEST(QatarFixerTest, LicenceAndLicenseGetTheSameRulesOtherSpellingsNone) {
    const struct {
        const wchar_t* name;
        bool fixed;
    } cases[] = {{L"License", true},   {L"Licence", true}, {L"license", false},
                 {L"Licenses", false}, {L"Licenc", false}, {L"Name", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        // A '1' read as '5': its centre column crosses one run (the stem).
        Field f;
        fill(f.image, 24, 26, 10, 29);
        f.add('5', 20, 30);
        f.qatar(c.name);
        EXPECT_EQ(f.str(), c.fixed ? L"1" : L"5");
    }
}

TEST(QatarFixerTest, RenderedLicenceDigitsReadWrong) {
    const struct {
        const char* name;
        const wchar_t* truth;
        int place;
        wchar_t misread;
    } cases[] = {
        {"an eight read as three", L"2683", 2, L'3'},
        {"a four read as one", L"2643", 2, L'1'},
        {"a five stays", L"2653", -1, 0},
        {"a three stays", L"2603", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rendered_field::Field f;
        if (!f.render(c.truth))
            GTEST_SKIP() << "no DejaVu Sans";
        if (c.place >= 0)
            f.misread(c.place, c.misread);
        qatarRendered(f, L"License");
        EXPECT_EQ(f.str(), c.truth);
    }
}

TEST(QatarFixerTest, ZeroReadAsTwoGlyphsIsJoined) {
    // The left and the right side of a zero, read as '0' and 'J'; the boxes leave a column of paper
    // right of each side (a walk does not count a run still open at its box's right).
    const struct {
        const char* name;
        bool rightSide;
        const wchar_t* expected;
    } cases[] = {{"two sides", true, L"02"}, {"one side alone", false, L"0J2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        fill(f.image, 20, 22, 10, 29);
        fill(f.image, 20, 26, 10, 12);
        fill(f.image, 20, 26, 27, 29);
        if (c.rightSide) {
            fill(f.image, 27, 33, 10, 12);
            fill(f.image, 27, 33, 27, 29);
            fill(f.image, 31, 33, 10, 29);
        }
        f.add('0', 20, 27);
        f.add('J', 28, 34);
        f.add('2', 50, 57);
        f.qatar(L"Licence");
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        if (c.rightSide) {
            EXPECT_EQ(f.glyphs[0].right, 34);
            EXPECT_EQ(f.glyphs[1].left, 50);
        }
    }
}

TEST(QatarFixerTest, ExpiresTestsOnlyTheEightAtPlaceFiveAfterADash) {
    const struct {
        const char* name;
        const wchar_t* truth;
        int place;
        const wchar_t* expected;
    } cases[] = {
        {"a zero at place 5 read as 8", L"2020-06-03", 5, L"2020-06-03"},
        {"a zero at place 8 read as 8 stays", L"2020-06-03", 8, L"2020-06-83"},
        {"a true eight at place 5 stays", L"2020-86-03", -1, L"2020-86-03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rendered_field::Field f;
        if (!f.render(c.truth))
            GTEST_SKIP() << "no DejaVu Sans";
        if (c.place >= 0)
            f.misread(c.place, L'8');
        qatarRendered(f, L"Expires");
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(QatarFixerTest, ExpiresDashJoinedToAThreeIsAFour) {
    // The crossbar and stem of a four whose left part was read as a dash: one bar from the dash's box
    // into the 3's, or the dash's ink parted from the rest by three white columns.
    const struct {
        const char* name;
        bool parted;
        const wchar_t* expected;
    } cases[] = {{"joined", false, L"2-4"}, {"parted", true, L"2--3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('2', 0, 5);
        f.add('-', 8, 9, 18, 20); // a dash ahead of the one tested
        f.add('-', 10, 15, 18, 20);
        f.add('3', 16, 27);
        fill(f.image, 8, 9, 18, 20);
        fill(f.image, 10, 27, 18, 20);
        if (c.parted)
            fill(f.image, 14, 16, 18, 20, 255);
        fill(f.image, 24, 26, 10, 29);
        f.qatar(L"Expires");
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        if (f.count == 3) {
            EXPECT_EQ(f.glyphs[2].left, 16); // the 3's record, moved to the dash's place
            EXPECT_EQ(f.glyphs[2].right, 27);
        }
    }
}

TEST(QatarFixerTest, IdNumberSevenWithoutASteepStrokeIsThree) {
    rendered_field::Field f;
    if (!f.render(L"2737"))
        GTEST_SKIP() << "no DejaVu Sans";
    f.misread(2, L'7');
    qatarRendered(f, L"ID_Number");
    EXPECT_EQ(f.str(), L"2737");
    // In another field the same reading stays.
    rendered_field::Field g;
    ASSERT_TRUE(g.render(L"2737"));
    g.misread(2, L'7');
    qatarRendered(g, L"Expires");
    EXPECT_EQ(g.str(), L"2777");
}

TEST(QatarFixerTest, IdNumberSevenWithAnEmptyRowBetweenItsDensestRowsIsThree) {
    // A top bar, an empty row, then a steep stroke: the empty row between the densest rows is no stroke.
    Field f;
    fill(f.image, 20, 31, 10, 12);
    for (int y = 14; y <= 29; ++y) {
        const int x = 31 - (y - 14) / 3;
        fill(f.image, x - 1, x + 1, y, y);
    }
    fill(f.image, 20, 31, 29, 29);
    f.add('7', 20, 31);
    f.qatar(L"ID_Number");
    EXPECT_EQ(f.str(), L"3");
}

TEST(QatarFixerTest, WalksFromAboveAndLeftOfAGlyphAtTheCornerReadNothingOutside) {
    // A '1' read as '5' at the top left corner of a field as small as the glyph: the walk down its
    // centre starts two rows above the image. Ink in the last rows and columns must not be met.
    using namespace glyph_bitmaps;
    const Bitmap one = scaled({"0110", "0110", "0110", "0110", "0110", "0110", "0110", "1111"}, 3);
    for (const bool inkAtFarEnd : {false, true}) {
        SCOPED_TRACE(inkAtFarEnd);
        CImage img = field(one, 20, 24, 0, 0);
        if (inkAtFarEnd) {
            fill(img, 14, 19, 22, 23);
            fill(img, 18, 19, 0, 23);
        }
        CString text(L"5");
        OCR_RES g[512] = {recordOver('5', one)};
        int count = 1;
        wchar_t name[] = L"License";
        fnQuindle_FixQatar_Results(img, name, L"0123456789", text, g, count, 0);
        EXPECT_EQ(std::wstring(text.GetString()), L"1");
        // A one-sided '0' at the left edge: its middle-row walk starts two columns left of the image and
        // crosses its one stroke; the glyph after it adds no run of its own, so nothing is joined.
        CString zero(L"0J");
        OCR_RES z[512] = {recordOver('0', one), record('J', 13, 0, 19, 23)};
        int n = 2;
        fnQuindle_FixQatar_Results(img, name, L"0123456789", zero, z, n, 0);
        EXPECT_EQ(std::wstring(zero.GetString()), L"0J");
        EXPECT_EQ(n, 2);
    }
}

TEST(MoroccoFixerTest, EightOpenInItsUpperHalfIsSixOnlyWithTheLetterBit) {
    const struct {
        const char* name;
        const wchar_t* truth;
        int place;
        AOI_OperationMasks mask;
        const wchar_t* expected;
    } cases[] = {
        {"a six read as eight", L"2683", 1, 0x400, L"2683"},
        {"the same without 0x400", L"2683", 1, 0x800, L"2883"},
        {"a true eight stays", L"2683", -1, 0x400, L"2683"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rendered_field::Field f;
        if (!f.render(c.truth))
            GTEST_SKIP() << "no DejaVu Sans";
        if (c.place >= 0)
            f.misread(c.place, L'8');
        wchar_t name[] = L"Number";
        fnQuindle_FixMorocco_Results(f.image, name, L"0123456789", f.text, f.glyphs.data(), f.count, c.mask);
        EXPECT_EQ(f.str(), c.expected);
    }
}
