// Slovenian field fixer on drawn fields: the sex field, the first machine-readable line, the cut of a
// misplaced left part, the first address line, the split that skips its second letter, and the two
// exported ring tests.
#include "QuindleCorrection.h"

#include "support/FixerFields.h"

#include <gtest/gtest.h>

#include <string>

using fixer_fields::Field;
using fixer_fields::ink;
using fixer_fields::whiteField;

namespace {

constexpr AOI_OperationMasks kMarks = 0x2000;

void fixSlovenia(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring n(name);
    const AOI_OperationMasks given = mask;
    fnQuindle_FixSlovenia_Results(41, img, n.data(), f.text, f.data(), mask, f.n);
    EXPECT_EQ(mask, given);
}

Field boxes(const std::wstring& s, int top = 10, int bottom = 30) {
    Field f;
    for (size_t i = 0; i < s.size(); ++i) {
        const int left = 5 + static_cast<int>(i) * 12;
        f.add(s[i], left, top, left + 9, bottom);
    }
    return f;
}

TEST(SlovenianFixerTest, EmptySexFieldWithAMarkedLetterIsZCaron) {
    for (bool mark : {true, false}) {
        SCOPED_TRACE(mark ? "mark above" : "no mark");
        CImage img = whiteField(60, 40);
        ink(img, 25, 8, 35, 30);
        if (mark)
            ink(img, 27, 2, 33, 4);
        Field f;
        fixSlovenia(img, L"Sex", f, 0);
        if (!mark) {
            EXPECT_EQ(f.n, 0);
            EXPECT_EQ(f.str(), L"");
            continue;
        }
        ASSERT_EQ(f.n, 1);
        EXPECT_EQ(f.str(), L"\u017D");
        EXPECT_EQ(f.at(0).code, 0x017D);
        EXPECT_FLOAT_EQ(f.at(0).confidence, 0.5f);
        EXPECT_EQ(f.at(0).left, 25);
        EXPECT_EQ(f.at(0).top, 2);
        EXPECT_EQ(f.at(0).right, 35);
        EXPECT_EQ(f.at(0).bottom, 30);
    }
    // A read sex field: every Z takes its caron.
    CImage img = whiteField(60, 40);
    Field z = boxes(L"Z");
    fixSlovenia(img, L"Sex", z, 0);
    EXPECT_EQ(z.str(), L"\u017D");
    EXPECT_EQ(z.codes(), L"\u017D");
    // An image that is not 8-bit leaves the empty field empty.
    CImage colour(60, 40, 24);
    Field none;
    fixSlovenia(colour, L"Sex", none, 0);
    EXPECT_EQ(none.n, 0);
}

TEST(SlovenianFixerTest, FirstMachineLineStopsAtItsFirstOneBeforeAFiller) {
    CImage img = whiteField(10, 10);
    Field f = boxes(L"ID<<D<<AB1<X1<");
    fixSlovenia(img, L"InfoLine1", f, kMarks);
    EXPECT_EQ(f.str(), L"ID<<0<<ABI<X1<");
    EXPECT_EQ(f.codes(), L"ID<<0<<ABI<X1<");
    EXPECT_EQ(f.n, 14);
}

TEST(SlovenianFixerTest, NameFarRightOfItsRestLosesItsLeftPart) {
    CImage img = whiteField(400, 40);
    auto build = [] {
        Field f;
        const wchar_t* s = L"ABCd5f";
        const int lefts[] = {300, 312, 324, 5, 17, 29};
        for (int i = 0; i < 6; ++i)
            f.add(s[i], lefts[i], 10, lefts[i] + 9, 30);
        return f;
    };
    Field name = build();
    fixSlovenia(img, L"LastName", name, 0);
    ASSERT_EQ(name.n, 3);
    EXPECT_EQ(name.str(), L"dsf") << "the rest is examined from place 0";
    EXPECT_EQ(name.at(0).left, 5);
    EXPECT_EQ(name.glyphs[3].code, ' ');
    EXPECT_EQ(name.glyphs[5].code, ' ');

    Field other = build();
    fixSlovenia(img, L"IssuedBy", other, 0);
    EXPECT_EQ(other.n, 6);
    EXPECT_EQ(other.str(), L"ABCd5f");
}

TEST(SlovenianFixerTest, FirstAddressLineWithTwoLettersIsEmptied) {
    CImage img = whiteField(120, 40);
    Field two = boxes(L"AB 34");
    fixSlovenia(img, L"Address1", two, 0);
    EXPECT_EQ(two.n, 0);
    EXPECT_EQ(two.str(), L"");
    EXPECT_EQ(two.glyphs[0].code, ' ');

    Field three = boxes(L"ABC 34");
    fixSlovenia(img, L"Address1", three, 0);
    EXPECT_EQ(three.n, 6);
    EXPECT_EQ(three.str(), L"ABC 34");
}

TEST(SlovenianFixerTest, SecondLetterOfASplitIsNotExamined) {
    // An 'n' of a stem and a block 3 columns off is an 'r' and an 'i'; the inserted 'i' (the stem's last
    // column and the block) would become an 'l' beside the low 'a' if it were examined, as the same box
    // read as an 'i' does.
    CImage img = whiteField(80, 40);
    ink(img, 4, 25, 6, 34), ink(img, 10, 25, 12, 34);
    ink(img, 20, 30, 27, 34);
    Field split;
    split.add('n', 4, 25, 12, 34);
    split.add('a', 20, 30, 27, 34);
    fixSlovenia(img, L"Other", split, kMarks);
    ASSERT_EQ(split.n, 3);
    EXPECT_EQ(split.str(), L"ria");
    EXPECT_EQ(split.at(0).right, 6);
    EXPECT_EQ(split.at(1).left, 6);
    EXPECT_EQ(split.at(1).right, 12);

    Field read;
    read.add('i', 6, 25, 12, 34);
    read.add('a', 20, 30, 27, 34);
    fixSlovenia(img, L"Other", read, kMarks);
    EXPECT_EQ(read.str(), L"la");
}

TEST(SlovenianFixerTest, JoinsLettersAndDigitsOfDrawnFields) {
    struct Case {
        const char* what;
        const wchar_t* name;
        AOI_OperationMasks mask;
        void (*draw)(CImage&, Field&);
        const wchar_t* text;
    } cases[] = {
        {"touching r and i are an n", L"Other", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 20, 12, 30), ink(img, 15, 20, 23, 30);
             f.add('a', 5, 20, 12, 30), f.add('r', 15, 20, 20, 30), f.add('i', 21, 20, 23, 30);
         },
         L"an"},
        {"touching r and n are an m", L"Other", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 20, 12, 30), ink(img, 15, 20, 30, 30);
             f.add('a', 5, 20, 12, 30), f.add('r', 15, 20, 20, 30), f.add('n', 21, 20, 30, 30);
         },
         L"am"},
        {"a tall narrow T first is an I", L"Other", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 5, 7, 30), ink(img, 10, 20, 17, 30);
             f.add('T', 5, 5, 7, 30), f.add('a', 10, 20, 17, 30);
         },
         L"Ia"},
        {"a J over a gap is a j", L"Other", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 20, 12, 30), ink(img, 15, 10, 17, 12), ink(img, 15, 16, 17, 34);
             f.add('a', 5, 20, 12, 30), f.add('J', 15, 10, 17, 34);
         },
         L"aj"},
        {"capitals inside a name are lowered", L"LastName", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 12, 30), ink(img, 15, 20, 22, 30), ink(img, 25, 10, 32, 30),
                 ink(img, 35, 20, 42, 30);
             f.add('A', 5, 10, 12, 30), f.add('a', 15, 20, 22, 30), f.add('B', 25, 10, 32, 30);
             f.add('c', 35, 20, 42, 30);
         },
         L"Aabc"},
        {"an I after a letter with a dot is an i", L"LastName", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 12, 30), ink(img, 15, 15, 17, 30), ink(img, 15, 9, 17, 11);
             f.add('A', 5, 10, 12, 30), f.add('I', 15, 15, 17, 30);
         },
         L"Ai"},
        {"an I after a letter without one is an l", L"LastName", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 12, 30), ink(img, 15, 15, 17, 30);
             f.add('A', 5, 10, 12, 30), f.add('I', 15, 15, 17, 30);
         },
         L"Al"},
        {"a birth-date 8 open at the upper right is a 6", L"Birthdate", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 5, 14, 6), ink(img, 5, 5, 6, 30), ink(img, 5, 17, 14, 18), ink(img, 5, 29, 14, 30);
             ink(img, 13, 17, 14, 30);
             f.add('8', 5, 5, 14, 30);
         },
         L"6"},
        {"a closed birth-date 8 stays", L"Birthdate", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 5, 14, 6), ink(img, 5, 5, 6, 30), ink(img, 5, 16, 14, 17), ink(img, 5, 29, 14, 30);
             ink(img, 13, 5, 14, 30);
             f.add('8', 5, 5, 14, 30);
         },
         L"8"},
        {"an S under a caron", L"Other", kMarks,
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 12, 30), ink(img, 17, 4, 20, 6), ink(img, 15, 10, 22, 30);
             f.add('A', 5, 10, 12, 30), f.add('S', 15, 10, 22, 30);
         },
         L"A\u0160"},
        {"the same S without the marks bit", L"Other", 0,
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 12, 30), ink(img, 17, 4, 20, 6), ink(img, 15, 10, 22, 30);
             f.add('A', 5, 10, 12, 30), f.add('S', 15, 10, 22, 30);
         },
         L"AS"},
        {"a Z boxed with its caron between letters", L"Other", kMarks,
         [](CImage& img, Field& f) {
             ink(img, 5, 20, 12, 30), ink(img, 18, 4, 21, 6), ink(img, 15, 10, 24, 30),
                 ink(img, 27, 20, 34, 30);
             f.add('a', 5, 20, 12, 30), f.add('Z', 15, 4, 24, 30), f.add('a', 27, 20, 34, 30);
         },
         L"a\u017Ea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage img = whiteField(60, 40);
        Field f;
        c.draw(img, f);
        fixSlovenia(img, c.name, f, c.mask);
        EXPECT_EQ(f.str(), c.text);
        EXPECT_EQ(f.codes(), c.text);
        EXPECT_EQ(f.n, f.text.GetLength());
    }
}

TEST(SlovenianFixerTest, RingTestsReadNothingOutsideTheImage) {
    // A ring 9 wide and 13 tall drawn against the image's left and top edges, and a taller one inside.
    CImage img = whiteField(60, 40);
    ink(img, 0, 0, 8, 1), ink(img, 0, 11, 8, 12), ink(img, 0, 0, 1, 12), ink(img, 7, 0, 8, 12);
    const OCR_RES edge = glyph_bitmaps::record('O', 0, 0, 8, 12);
    EXPECT_TRUE(CheckForO(img, edge, 1.0f));
    EXPECT_TRUE(bCheck0_Is_O(img, edge)) << "hole 5 wide, 9 high";

    ink(img, 30, 5, 36, 6), ink(img, 30, 33, 36, 34), ink(img, 30, 5, 31, 34), ink(img, 35, 5, 36, 34);
    const OCR_RES tall = glyph_bitmaps::record('0', 30, 5, 36, 34);
    EXPECT_TRUE(CheckForO(img, tall, 1.0f));
    EXPECT_FALSE(bCheck0_Is_O(img, tall)) << "hole 3 wide, 26 high: a digit";

    // A slanted stroke is no ring; an empty box and a colour image give false.
    CImage slant = whiteField(40, 40);
    for (int y = 0; y < 20; ++y)
        ink(slant, 5 + y / 2, 5 + y, 7 + y / 2, 5 + y);
    EXPECT_FALSE(CheckForO(slant, glyph_bitmaps::record('O', 5, 5, 17, 24), 1.0f));
    EXPECT_FALSE(CheckForO(slant, glyph_bitmaps::record('O', 30, 30, 35, 35), 1.0f));
    CImage colour(20, 20, 24);
    EXPECT_FALSE(CheckForO(colour, edge, 1.0f));
    EXPECT_FALSE(bCheck0_Is_O(colour, edge));
}

} // namespace

namespace {

TEST(SlovenianFixerTest, RenderedSCaronReadAsS) {
    for (AOI_OperationMasks mask : {kMarks, AOI_OperationMasks{0}}) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        CImage img;
        Field f;
        if (!fixer_fields::renderedField(L"\u0160ola", L"Sola", img, f))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        fixSlovenia(img, L"LastName", f, mask);
        EXPECT_EQ(f.str(), mask ? L"\u0160ola" : L"Sola");
        EXPECT_EQ(f.codes(), f.str());
    }
}

} // namespace

namespace {

// Rendered letters with the engine's misses: a caron letter before the first glyph not read at all, or
// read as a space.
TEST(SlovenianFixerTest, RenderedCaronLettersMissedByTheEngine) {
    struct Case {
        const wchar_t* drawn;
        const wchar_t* read;
        bool dropFirst;
        const wchar_t* text;
    } cases[] = {
        {L"\u0160ola", L"Sola", true, L"\u0160ola"},
        {L"\u017Dan", L"Zan", true, L"\u017Dan"},
        {L"a\u010Do", L"a o", false, L"a\u010Do"},
    };
    for (const Case& c : cases)
        for (AOI_OperationMasks mask : {kMarks, AOI_OperationMasks{0}}) {
            SCOPED_TRACE(testing::Message() << c.drawn << " mask " << mask);
            CImage img;
            Field f;
            if (!fixer_fields::renderedField(c.drawn, c.read, img, f))
                GTEST_SKIP() << "DejaVu Sans is not installed";
            if (c.dropFirst) {
                f.glyphs.erase(f.glyphs.begin());
                f.glyphs.resize(512);
                f.text.Delete(0, 1);
                --f.n;
            }
            const std::wstring read = f.str();
            const float firstConfidence = f.at(0).confidence;
            fixSlovenia(img, L"Other", f, mask);
            EXPECT_EQ(f.str(), mask ? std::wstring(c.text) : read);
            EXPECT_EQ(f.codes(), f.str());
            if (mask && c.dropFirst) {
                EXPECT_FLOAT_EQ(f.at(0).confidence, firstConfidence);
                EXPECT_LT(f.at(0).right, f.at(1).left) << "the letter's box lies before the next glyph";
            }
        }
}

} // namespace
