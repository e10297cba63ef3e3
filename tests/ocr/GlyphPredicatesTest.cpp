// Character-class predicates, set membership, and the straight-stroke test of a '3'.
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphShapeChecks.h"

#include "QuindleOcr.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Predicates by name, over the codes that mark their edges.
struct Predicate {
    const char* name;
    bool (*test)(int);
    // Both strings are walked one 16-bit unit at a time, so a code above 0xFFFF would be tested as
    // its two halves; the codes in the table stay below that limit.
    std::u16string trueFor, falseFor;
};

// The strings mark the ends of the classes: '/' (0x2F) and ':' (0x3A) enclose the digits 0x30 to
// 0x39, and 0x05CF and 0x05EB enclose the Hebrew range 0x05D0 to 0x05EA. For bIsUpperNational
// neighbouring codes differ: 0x100 is upper and 0x101 is not, likewise 0x17E and 0x17F.
const Predicate kPredicates[] = {
    {"bIsDigit", bIsDigit, u"09", u"/:aA"},
    {"bIsLatinLetter", bIsLatinLetter, u"AZaz", u"@[`{0\u00C0"},
    {"bIsAlphaNum", bIsAlphaNum, u"09AZaz", u"/:@[`{ \u05D0"},
    {"bIsAlphaNumHeb", bIsAlphaNumHeb, u"0zA\u05D0\u05EA", u"\u05CF\u05EB "},
    {"bIsUpperLatin", bIsUpperLatin, u"AZ", u"@[az"},
    {"bIsLowerLatin", bIsLowerLatin, u"az", u"`{AZ"},
    {"bIsUpperOrSpace", bIsUpperOrSpace, u"AZ ", u"a\t"},
    {"bIsDescenderLetter", bIsDescenderLetter, u"pqgyj", u"PJabz"},
    {"bIsUpperNational", bIsUpperNational, u"\u00C0\u00DF\u0100\u017E", u"\u00BF\u00E0\u0101\u017F"},
    {"bIsNationalLetter", bIsNationalLetter, u"\u00C0\u0100\u0101\u017F", u"\u00BF\u0180A"},
};

// An 8-bit white field with ink rectangles (inclusive).
struct Ink {
    int x0, y0, x1, y1;
};
// Each rectangle must lie inside the w by h field, since the pointer from GetPtrXY is written
// through without a check. Ink is 0 on paper of 255; {18, 5, 20, 34} covers 3 columns by 30 rows,
// because both ends count.
CImage drawField(int w, int h, std::initializer_list<Ink> ink) {
    CImage img(w, h, 8);
    img.Set(255);
    for (const Ink& r : ink)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                *img.GetPtrXY(x, y) = 0;
    return img;
}

OCR_RES glyph(wchar_t code, int l, int t, int r, int b) {
    return OCR_RES{static_cast<uint16_t>(code), 0.9f,
                   static_cast<int16_t>(l),     static_cast<int16_t>(t),
                   static_cast<int16_t>(r),     static_cast<int16_t>(b)};
}

} // namespace

TEST(GlyphPredicatesTest, ClassesAtTheirEdges) {
    for (const Predicate& p : kPredicates) {
        SCOPED_TRACE(p.name);
        for (char16_t c : p.trueFor)
            EXPECT_TRUE(p.test(c)) << std::hex << int(c);
        for (char16_t c : p.falseFor)
            EXPECT_FALSE(p.test(c)) << std::hex << int(c);
    }
    EXPECT_EQ(ToLowerLatin('A'), 'a');
    EXPECT_EQ(ToUpperLatin('z'), 'Z');
}

TEST(GlyphPredicatesTest, CharacterInSet) {
    EXPECT_TRUE(bIsCharInSet(L"ABC", 'C'));
    EXPECT_FALSE(bIsCharInSet(L"ABC", 'c'));
    EXPECT_FALSE(bIsCharInSet(L"", 'A'));
    EXPECT_FALSE(bIsCharInSet(nullptr, 'A'));
    // Code 0 is also the terminator of the set string and must not be found as a member.
    EXPECT_FALSE(bIsCharInSet(L"ABC", 0));
    // A braced array gets no terminator of its own, so the closing 0 has to be written out.
    const wchar_t hebrew[] = {0x05D0, 0x05D1, 0};
    EXPECT_TRUE(bIsCharInSet(hebrew, 0x05D1));
}

TEST(GlyphPredicatesTest, StraightRightStrokeMakesAThreeAOneOrAJ) {
    // A '3' drawn with a straight right bar and three arms, and one whose right side has a deep waist.
    const CImage straight =
        drawField(30, 40, {{18, 5, 20, 34}, {8, 5, 20, 6}, {10, 19, 20, 20}, {8, 33, 20, 34}});
    // In rows 16 to 23 the right side falls back from column 20 to column 14, so no straight bar
    // spans the height.
    const CImage waisted = drawField(
        30, 40, {{18, 5, 20, 15}, {12, 16, 14, 23}, {18, 24, 20, 34}, {8, 5, 20, 6}, {8, 33, 20, 34}});
    struct Case {
        const char* name;
        const CImage* field;
        wchar_t code;
        AOI_OperationMasks mask;
        wchar_t becomes;
    } cases[] = {
        {"straight with bit 0x800", &straight, '3', 0x800, '1'},
        {"straight without it", &straight, '3', 0, 'J'},
        {"a waist keeps the 3", &waisted, '3', 0x800, '3'},
        {"other glyphs are left", &straight, '8', 0x800, '8'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage field = *c.field;
        OCR_RES g = glyph(c.code, 8, 5, 20, 34);
        // The answer is false even when the code was changed, so the outcome has to be read from
        // g.code.
        EXPECT_FALSE(Fix3_AsJor1(field, g, c.mask));
        EXPECT_EQ(g.code, c.becomes);
        EXPECT_EQ(g.left, 8);
        EXPECT_EQ(g.right, 20);
    }
}

TEST(GlyphPredicatesTest, ThreeOnAFieldItCannotReadIsLeft) {
    CImage colour(30, 40, 24);
    CImage grey = drawField(30, 40, {{18, 5, 20, 34}});
    // The grey cases spoil the readable box 8, 5, 20, 34: right 40 is past the last column 29, and
    // bottom 90 is past the last row 39.
    struct Case {
        const char* name;
        CImage* field;
        OCR_RES g;
    } cases[] = {
        {"24-bit field", &colour, glyph('3', 8, 5, 20, 34)},
        {"box past the right edge", &grey, glyph('3', 8, 5, 40, 34)},
        {"box above the top", &grey, glyph('3', 8, -30, 20, 34)},
        {"box below the bottom", &grey, glyph('3', 8, 5, 20, 90)},
        {"box turned inside out", &grey, glyph('3', 20, 34, 8, 5)},
        {"negative left", &grey, glyph('3', -4, 5, 20, 34)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 0x800 a conversion would give '1', so a remaining '3' shows that the glyph was left
        // alone.
        EXPECT_FALSE(Fix3_AsJor1(*c.field, c.g, 0x800));
        EXPECT_EQ(c.g.code, '3');
    }
}
