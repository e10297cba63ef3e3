// The Indonesian, Maldivian and Chinese field fixers on drawn and rendered fields: the licence digit rules
// and the mask that opens them to any field, the City 'Q', the Address joins and splits, the Maldivian
// joins, heights and case, and the Chinese 't' by its densest row.
#include "QuindleCorrection.h"

#include "support/BoxedGlyphField.h"
#include "support/RenderedField.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr AOI_OperationMasks kAllThree = 0x400 | 0x800 | 0x100000;

using boxed_field::fill;

struct Field : boxed_field::Field {
    // The glyph box filled with ink (no column gap in it).
    void solid(int k) {
        const OCR_RES& g = glyphs[static_cast<size_t>(k)];
        fill(image, g.left, g.right, g.top, g.bottom);
    }
    void indonesia(const wchar_t* fieldName, AOI_OperationMasks mask = 0,
                   const wchar_t* set = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/") {
        wchar_t name[32];
        std::wcsncpy(name, fieldName, 31);
        name[31] = 0;
        fnQuindle_FixIndonesia_Results(image, name, set, text, glyphs.data(), count, mask);
    }
    void maldives(const wchar_t* set = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") {
        wchar_t name[] = L"Name";
        fnQuindle_FixMaldives_Results(image, name, text, glyphs.data(), count, set);
    }
    void china() {
        wchar_t name[] = L"Name";
        fnQuindle_FixChina_Results(image, name, L"", text, glyphs.data(), count);
    }
};

// A '0' 10 x 20 at column x whose left side is a stem of 3 columns and whose right side holds ink only
// over the lowest rows: the densest column lies left and is over twice the right half's densest.
void drawLeftHeavyZero(Field& f, int x) {
    fill(f.image, x, x + 2, 10, 29);
    fill(f.image, x, x + 9, 10, 11);
    fill(f.image, x, x + 9, 28, 29);
    fill(f.image, x + 9, x + 9, 24, 29);
}

} // namespace

TEST(IndonesiaFixerTest, LicenceDigitRulesRunOnLicenceAndOnAnyFieldWithTheThreeMaskBits) {
    const struct {
        const wchar_t* name;
        AOI_OperationMasks mask;
        const wchar_t* expected;
    } cases[] = {
        {L"License", 0, L"6"},          {L"Name", 0, L"0"},
        {L"Name", 0x400 | 0x800, L"0"}, {L"Name", 0x800 | 0x100000, L"0"},
        {L"Name", kAllThree, L"6"},     {L"license", 0, L"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.name, c.name + std::wcslen(c.name)) << " mask " << std::hex << c.mask);
        Field f;
        drawLeftHeavyZero(f, 20);
        f.add('0', 20, 29);
        f.indonesia(c.name, c.mask);
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(IndonesiaFixerTest, CityQWiderThanHighIsCFollowedByI) {
    const struct {
        const char* name;
        int right;
        const wchar_t* expected;
    } cases[] = {{"wider than high", 40, L"ACIB"}, {"as high as wide", 39, L"AQB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('A', 2, 9);
        f.add('Q', 20, c.right); // rows 10..29: 20 high
        f.add('B', 50, 57);
        f.glyphs[1].confidence = 0.4f;
        f.indonesia(L"City");
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        if (f.count == 4) {
            // The C keeps its box; the I is a copy of its record starting one column right of it.
            EXPECT_EQ(f.glyphs[1].left, 20);
            EXPECT_EQ(f.glyphs[1].right, c.right);
            EXPECT_EQ(f.glyphs[2].code, 'I');
            EXPECT_EQ(f.glyphs[2].left, c.right + 1);
            EXPECT_EQ(f.glyphs[2].right, c.right);
            EXPECT_EQ(f.glyphs[2].top, 10);
            EXPECT_EQ(f.glyphs[2].bottom, 29);
            EXPECT_FLOAT_EQ(f.glyphs[2].confidence, 0.4f);
            EXPECT_EQ(f.glyphs[3].code, 'B');
            EXPECT_EQ(f.glyphs[3].left, 50);
        }
    }
}

TEST(IndonesiaFixerTest, AddressJoinsAndSplits) {
    // Each case draws its glyphs; "solid" marks glyphs whose box is filled (no column gap).
    struct Glyph {
        wchar_t code;
        int left, right;
        bool solid;
    };
    const struct {
        const char* name;
        const wchar_t* field;
        std::vector<Glyph> glyphs;
        const wchar_t* expected;
    } cases[] = {
        {"T touching J is one U",
         L"Address",
         {{'A', 2, 9, false}, {'T', 20, 29, true}, {'J', 30, 37, true}},
         L"AU"},
        {"T with a gap stays",
         L"Address",
         {{'A', 2, 9, false}, {'T', 20, 29, false}, {'J', 30, 37, true}},
         L"ATJ"},
        {"11 between letters is U",
         L"Address",
         {{'A', 2, 9, false}, {'1', 20, 25, true}, {'1', 26, 31, true}, {'B', 40, 47, false}},
         L"AUB"},
        {"11 with a gap in the first stays",
         L"Address",
         {{'A', 2, 9, false}, {'1', 20, 25, false}, {'1', 26, 31, true}, {'B', 40, 47, false}},
         L"A11B"},
        {"S before a slash",
         L"Address",
         {{'S', 2, 9, false}, {'/', 20, 25, false}, {'3', 30, 37, false}},
         L"5/3"},
        {"S before a digit stays", L"Address", {{'S', 2, 9, false}, {'3', 20, 27, false}}, L"S3"},
        {"UC without a gap is LK", L"Address", {{'U', 2, 11, true}, {'C', 20, 27, false}}, L"LK"},
        {"U1 between letters is LA",
         L"Address",
         {{'B', 2, 9, false}, {'U', 20, 29, true}, {'1', 30, 35, false}, {'N', 40, 47, false}},
         L"BLAN"},
        {"Address2: U1 between letters is LA",
         L"Address2",
         {{'B', 2, 9, false}, {'U', 20, 29, true}, {'1', 30, 35, false}, {'N', 40, 47, false}},
         L"BLAN"},
        {"Address2: a narrow 1 between letters is I",
         L"Address2",
         {{'B', 2, 9, false}, {'1', 20, 28, false}, {'N', 40, 47, false}},
         L"BIN"},
        {"Address2: a wide 1 between letters is L",
         L"Address2",
         {{'B', 2, 9, false}, {'1', 20, 30, false}, {'N', 40, 47, false}},
         L"BLN"},
        {"another field: nothing",
         L"Surname",
         {{'A', 2, 9, false}, {'T', 20, 29, true}, {'J', 30, 37, true}},
         L"ATJ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        for (const Glyph& g : c.glyphs) {
            f.add(g.code, g.left, g.right);
            if (g.solid)
                f.solid(f.count - 1);
        }
        f.indonesia(c.field);
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        for (int k = 0; k < f.count; ++k)
            EXPECT_EQ(f.glyphs[static_cast<size_t>(k)].code, static_cast<uint16_t>(f.str()[k]));
    }
}

TEST(IndonesiaFixerTest, JoinedPairTakesTheSecondsRight) {
    Field f;
    f.add('A', 2, 9);
    f.add('T', 20, 29);
    f.solid(1);
    f.add('J', 30, 37);
    f.add('N', 50, 57);
    f.indonesia(L"Address");
    ASSERT_EQ(f.str(), L"AUN");
    EXPECT_EQ(f.glyphs[1].left, 20);
    EXPECT_EQ(f.glyphs[1].right, 37);
    EXPECT_EQ(f.glyphs[2].left, 50);
}

TEST(IndonesiaFixerTest, PartedUIsSplitIntoLAndIInNamesReligionsAndAddresses) {
    for (const wchar_t* name : {L"Name", L"Religion", L"Address"}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + std::wcslen(name)));
        Field f;
        fill(f.image, 20, 23, 10, 29); // the L's stem and foot
        fill(f.image, 20, 27, 26, 29);
        fill(f.image, 32, 34, 10, 29); // the I, 4 columns further on
        f.add('A', 2, 9);
        f.add('U', 20, 34);
        f.add('B', 50, 57);
        f.indonesia(name);
        ASSERT_EQ(f.str(), L"ALIB");
        EXPECT_EQ(f.glyphs[1].right, 27);
        EXPECT_EQ(f.glyphs[2].left, 28);
        EXPECT_EQ(f.glyphs[2].right, 34);
        EXPECT_EQ(f.glyphs[3].left, 50);
    }
}

TEST(IndonesiaFixerTest, PlaceAndDateOfBirthLettersBesideDigits) {
    const struct {
        const wchar_t* read;
        const wchar_t* expected;
    } cases[] = {{L"1O2", L"102"}, {L"1S2", L"152"}, {L"AOB", L"AOB"}, {L"O12", L"O12"}, {L"12S", L"12S"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.read).size());
        Field f;
        f.read(c.read);
        f.indonesia(L"POB_DOB");
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(MaldivesFixerTest, RTouchingTheNextGlyphJoinsIt) {
    const struct {
        const char* name;
        wchar_t second;
        bool gap;
        const wchar_t* expected;
    } cases[] = {{"rn touching", 'n', false, L"am"},
                 {"ri touching", 'i', false, L"an"},
                 {"rn with a gap", 'n', true, L"arn"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('a', 2, 9);
        f.add('r', 20, 27);
        f.add(c.second, 28, 37);
        fill(f.image, 20, 23, 10, 29);              // the r's stem
        fill(f.image, c.gap ? 31 : 24, 37, 10, 12); // its arm running on into the n's top, or not
        fill(f.image, 34, 37, 10, 29);
        f.maldives();
        EXPECT_EQ(f.str(), c.expected);
        EXPECT_EQ(f.count, static_cast<int>(f.str().size()));
        if (!c.gap) {
            EXPECT_EQ(f.glyphs[1].right, 37);
        }
    }
}

TEST(MaldivesFixerTest, LettersByTheirHeightAgainstTheOthers) {
    // The a's and the n top at row 15; the glyph tested tops at 5 (tall) or 20 (short).
    const struct {
        const char* name;
        wchar_t code;
        int top;
        bool dot;
        const wchar_t* expected;
    } cases[] = {
        {"a tall i without a dot is l", 'i', 5, false, L"ala"},
        {"a tall i with its dot stays", 'i', 5, true, L"aia"},
        {"a short l is i", 'l', 20, false, L"aia"},
        {"a short t is i", 't', 20, false, L"aia"},
        {"a tall t stays", 't', 5, false, L"ata"},
        {"a tall I without a dot is l", 'I', 5, false, L"ala"},
        {"a tall I with a dot is lowered to i", 'I', 5, true, L"aia"},
        {"an I at the top of the others is lowered to i", 'I', 15, false, L"aia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('a', 2, 9, 15, 29);
        f.add(c.code, 20, 23, c.top, 29);
        f.add('a', 30, 37, 15, 29);
        if (c.dot) {
            fill(f.image, 20, 23, c.top, c.top + 2);
            fill(f.image, 20, 23, c.top + 7, 29);
        } else {
            fill(f.image, 20, 23, c.top, 29);
        }
        f.maldives();
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(MaldivesFixerTest, CapitalAfterSmallLetterIsLoweredOnlyWhenTheSetHoldsIt) {
    const struct {
        const char* name;
        const wchar_t* read;
        const wchar_t* set;
        const wchar_t* expected;
    } cases[] = {
        {"set holds b", L"aBc", L"abcB", L"abc"},
        {"set lacks b", L"aBc", L"acB", L"aBc"},
        {"capital first", L"Bac", L"abcB", L"Bac"},
        {"after a capital", L"ABc", L"abcAB", L"ABc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.read(c.read);
        f.maldives(c.set);
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(ChinaFixerTest, TByItsDensestRow) {
    const struct {
        const char* name;
        int barTop;
        const wchar_t* expected;
    } cases[] = {{"crossbar high up stays t", 14, L"t"}, {"foot densest is l", 27, L"l"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('t', 20, 29);
        fill(f.image, 23, 25, 10, 29);
        fill(f.image, 20, 29, c.barTop, c.barTop + 2);
        f.china();
        EXPECT_EQ(f.str(), c.expected);
    }
}

TEST(ChinaFixerTest, RenderedLReadAsTBecomesLAndATStays) {
    rendered_field::Field f;
    if (!f.render(L"ltl"))
        GTEST_SKIP() << "no DejaVu Sans";
    f.misread(0, L't');
    wchar_t name[] = L"Name";
    fnQuindle_FixChina_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count);
    EXPECT_EQ(f.str(), L"ltl");
}

TEST(IndonesiaFixerTest, StemTestsOfTheBirthAndAddressFields) {
    const struct {
        const char* name;
        const wchar_t* field;
        wchar_t code;
        bool stem, tail;
        wchar_t expected;
    } cases[] = {
        {"X with a tall left stem is K", L"POB_DOB", 'X', true, false, 'K'},
        {"X without stays", L"POB_DOB", 'X', false, false, 'X'},
        {"Address: X with a tall left stem is K", L"Address", 'X', true, false, 'K'},
        {"L with a narrow tail past a gap is I", L"POB_DOB", 'L', true, true, 'I'},
        {"L with its foot is L", L"POB_DOB", 'L', true, false, 'L'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.add('A', 2, 9);
        f.add(c.code, 20, 35);
        f.add('B', 50, 57);
        if (c.stem)
            fill(f.image, 20, 22, 10, 29);
        if (c.tail)
            fill(f.image, 30, 31, 27, 29); // a speck 7 columns right of the stem
        else if (c.code == 'L')
            fill(f.image, 20, 35, 27, 29);
        f.indonesia(c.field);
        EXPECT_EQ(f.glyphs[1].code, c.expected);
        EXPECT_EQ(f.str()[1], c.expected);
    }
}
