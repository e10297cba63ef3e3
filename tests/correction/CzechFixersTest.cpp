// Czech field fixers on drawn and rendered fields, called in the order the dispatcher calls them: the 'U'
// split, the Czech mark-to-letter pass, then the main fixer.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "correction/CzechFixers.h"
#include "support/FixerFields.h"

#include <gtest/gtest.h>

#include <string>

using fixer_fields::Field;
using fixer_fields::ink;
using fixer_fields::whiteField;

namespace {

constexpr AOI_OperationMasks kMarks = 0x2000;
constexpr wchar_t kAZ[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The three calls of a Czech field in the dispatcher's order (no tags: the pass has nothing to add).
void fixCzech(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring nameCopy(name);
    fnQuindle_FixCzech_Results1(img, nameCopy.data(), f.text, f.data(), mask, f.n);
    RECT rect{14, 14, 600, 120};
    fnQuindle_AddCzechTags_2_Results(-1, rect, f.text, f.data(), f.n, CString(kAZ), mask, 1.0f);
    fnQuindle_FixCzech_Results(img, nameCopy.data(), f.text, f.data(), mask, f.n);
}

// A field of plain boxes read as the characters of s, 10 wide with 2-pixel gaps from column 5, rows 10
// to 30; nothing is drawn.
Field boxes(const std::wstring& s) {
    Field f;
    for (size_t i = 0; i < s.size(); ++i) {
        const int left = 5 + static_cast<int>(i) * 12;
        f.add(s[i], left, 10, left + 9, 30);
    }
    return f;
}

TEST(CzechFixersTest, MachineLinesAndEmptyFieldsStayAsRead) {
    CImage img = whiteField(120, 40);
    for (const wchar_t* name : {L"InfoLine1", L"InfoLine2", L"InfoLine3"}) {
        SCOPED_TRACE(testing::Message() << name);
        Field f = boxes(L"A5B8C0D");
        std::wstring n(name);
        AOI_OperationMasks mask = kMarks;
        fnQuindle_FixCzech_Results(img, n.data(), f.text, f.data(), mask, f.n);
        EXPECT_EQ(f.str(), L"A5B8C0D");
        EXPECT_EQ(f.codes(), L"A5B8C0D");
        EXPECT_EQ(mask, kMarks);
    }
    // Any other field: digits between capitals are letters.
    Field other = boxes(L"A5B8C0D");
    fixCzech(img, L"Surname", other, 0);
    EXPECT_EQ(other.str(), L"ASBBCOD");

    Field empty;
    fixCzech(img, L"Name", empty, kMarks);
    EXPECT_EQ(empty.n, 0);
    EXPECT_EQ(empty.str(), L"");

    // A null glyph array or a count out of range is left alone.
    CString text(L"A5B");
    int n = 3;
    AOI_OperationMasks mask = 0;
    wchar_t name[] = L"Surname";
    fnQuindle_FixCzech_Results(img, name, text, nullptr, mask, n);
    fnQuindle_FixCzech_Results1(img, name, text, nullptr, mask, n);
    EXPECT_EQ(std::wstring(text.GetString()), L"A5B");
}

TEST(CzechFixersTest, FinalMOfANameWithAGapIsRAndI) {
    for (bool gap : {true, false}) {
        SCOPED_TRACE(gap ? "gap" : "no gap");
        CImage img = whiteField(120, 40);
        Field f;
        f.add('J', 5, 10, 12, 30);
        f.add('E', 16, 10, 26, 30);
        f.add('M', 40, 10, 57, 30);
        f.glyphs[2].confidence = 0.7f;
        ink(img, 40, 10, 50, 30);
        ink(img, gap ? 55 : 51, 10, 57, 30);
        fixCzech(img, L"Name", f, 0);
        if (!gap) {
            EXPECT_EQ(f.n, 3);
            EXPECT_EQ(f.str(), L"JEM");
            continue;
        }
        ASSERT_EQ(f.n, 4);
        EXPECT_EQ(f.str(), L"JERI");
        EXPECT_EQ(f.codes(), L"JERI");
        EXPECT_EQ(f.at(2).right, 50);
        EXPECT_EQ(f.at(3).left, 52);
        EXPECT_EQ(f.at(3).right, 57);
        EXPECT_EQ(f.at(3).top, 10);
        EXPECT_EQ(f.at(3).bottom, 30);
        EXPECT_FLOAT_EQ(f.at(3).confidence, 0.7f);
    }
}

TEST(CzechFixersTest, NameEndingsAndTwoReadForZCaron) {
    // A final 'd' without a column gap is a 'C'; a final 'S' with a dense left stem is a 'B'.
    CImage img = whiteField(120, 40);
    Field f = boxes(L"AdS");
    ink(img, 17, 10, 26, 30);                           // the 'd': one block
    ink(img, 29, 10, 31, 30), ink(img, 32, 28, 38, 30); // the 'S': stem and foot
    Field d = f;
    d.n = 2;
    d.text = CString(L"Ad");
    fixCzech(img, L"Name", d, 0);
    EXPECT_EQ(d.str(), L"AC");
    fixCzech(img, L"Name", f, 0);
    EXPECT_EQ(f.str(), L"AdB") << "only the last glyph's rule runs";

    // '2' in a name: the text takes 'Z', the record U+017D; elsewhere a '2' between capitals is 'Z' in both.
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        const wchar_t* codes;
    } cases[] = {{L"Name", L"AZB", L"A\u017DB"}, {L"Surname", L"AZB", L"AZB"}};
    for (const Case& c : cases) {
        Field z = boxes(L"A2B");
        fixCzech(img, c.name, z, 0);
        EXPECT_EQ(z.str(), c.text);
        EXPECT_EQ(z.codes(), c.codes);
    }
}

// A 'U' that is an 'L' (stem and foot to xEnd = left + 7) and an 'I' (a 3-wide bar) with `empty` blank
// columns between them, at glyph place `at` of a field of three.
struct USplit {
    Field f;
    CImage img = whiteField(140, 40);
    int left = 0;
    USplit(int empty, int at) {
        const std::wstring s = at == 0 ? L"UAB" : at == 1 ? L"AUB" : L"ABU";
        for (int i = 0; i < 3; ++i) {
            const int x = 5 + 40 * i;
            if (i != at) {
                f.add(s[static_cast<size_t>(i)], x, 10, x + 9, 30);
                continue;
            }
            left = x;
            ink(img, x, 10, x + 2, 30);
            ink(img, x, 28, x + 7, 30);
            ink(img, x + 8 + empty, 10, x + 10 + empty, 30);
            f.add('U', x, 10, x + 10 + empty, 30);
        }
    }
};

TEST(CzechFixersTest, USplitNeedsMoreThanFiveEmptyColumnsInsideTheField) {
    struct Case {
        int empty, at;
        bool splits;
    } cases[] = {{6, 1, true}, {9, 1, true}, {5, 1, false}, {6, 0, false}, {6, 2, false}};
    for (bool mainFixer : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "empty " << c.empty << " at " << c.at << " main " << mainFixer);
            USplit u(c.empty, c.at);
            AOI_OperationMasks mask = 0;
            wchar_t name[] = L"Surname";
            if (mainFixer)
                fnQuindle_FixCzech_Results(u.img, name, u.f.text, u.f.data(), mask, u.f.n);
            else
                fnQuindle_FixCzech_Results1(u.img, name, u.f.text, u.f.data(), mask, u.f.n);
            if (!c.splits) {
                EXPECT_EQ(u.f.n, 3);
                EXPECT_EQ(u.f.str().find(L'U'), static_cast<size_t>(c.at));
                continue;
            }
            ASSERT_EQ(u.f.n, 4);
            EXPECT_EQ(u.f.str(), L"ALIB");
            EXPECT_EQ(u.f.codes(), L"ALIB");
            EXPECT_EQ(u.f.at(1).right, u.left + 7);
            EXPECT_EQ(u.f.at(2).left, u.left + 9);
            EXPECT_EQ(u.f.at(2).right, u.left + 10 + c.empty);
        }
}

// "Secia": an 'S' boxed with its caron, an 'e' under a caron, a 'c' touching an 'i' whose dot stands
// above it, and an 'a' under an acute.
Field drawnMarkField(CImage& img) {
    img = whiteField(80, 50);
    Field f;
    ink(img, 8, 10, 11, 12), ink(img, 5, 16, 14, 40);
    f.add('S', 5, 10, 14, 40);
    ink(img, 21, 18, 22, 19), ink(img, 27, 18, 28, 19), ink(img, 24, 20, 25, 21), ink(img, 20, 26, 29, 40);
    f.add('e', 20, 26, 29, 40);
    ink(img, 35, 26, 42, 40);
    f.add('c', 35, 26, 42, 40);
    ink(img, 43, 26, 45, 40), ink(img, 43, 19, 45, 21);
    f.add('i', 43, 19, 45, 40);
    ink(img, 50, 26, 59, 40), ink(img, 55, 18, 57, 21);
    f.add('a', 50, 26, 59, 40);
    return f;
}

TEST(CzechFixersTest, WithoutTheMarksBitOnlyECaronArises) {
    CImage img;
    Field marked = drawnMarkField(img);
    fixCzech(img, L"Surname", marked, kMarks);
    EXPECT_EQ(marked.n, 4);
    EXPECT_EQ(marked.str(), L"\u0160\u011B\u00E1\u00E1");
    EXPECT_EQ(marked.codes(), L"\u0160\u011B\u00E1\u00E1");
    EXPECT_EQ(marked.at(2).right, 45) << "the joined pair spans both glyphs";
    EXPECT_EQ(marked.at(2).top, 19);

    // Without the bit the 'e' still gets its caron and the touching "ci" is still joined, but into a plain
    // 'a': the ink above it is not confirmed as a mark.
    Field plain = drawnMarkField(img);
    fixCzech(img, L"Surname", plain, 0);
    EXPECT_EQ(plain.n, 4);
    EXPECT_EQ(plain.str(), L"S\u011Baa");
    EXPECT_EQ(plain.codes(), L"S\u011Baa");

    // The same pair without ink above it is a 'd', with or without the bit.
    for (AOI_OperationMasks mask : {AOI_OperationMasks{0}, kMarks}) {
        CImage dImg = whiteField(60, 50);
        Field d;
        ink(dImg, 5, 26, 12, 40), ink(dImg, 13, 14, 15, 40);
        d.add('c', 5, 26, 12, 40);
        d.add('i', 13, 14, 15, 40);
        fixCzech(dImg, L"Surname", d, mask);
        EXPECT_EQ(d.str(), L"d");
        EXPECT_EQ(d.at(0).top, 14);
    }
}

TEST(CzechFixersTest, AuthorityRulesNeedTheMarksBit) {
    // 'a', an 'I' after it, an 'l' touching a 'C', and an 'S' rising above the 'T' after it.
    auto build = [](CImage& img) {
        img = whiteField(70, 40);
        Field f;
        ink(img, 5, 20, 12, 30), ink(img, 15, 10, 17, 30), ink(img, 25, 10, 35, 30);
        ink(img, 40, 5, 47, 30), ink(img, 50, 10, 57, 30);
        f.add('a', 5, 20, 12, 30);
        f.add('I', 15, 10, 17, 30);
        f.add('l', 25, 10, 27, 30);
        f.add('C', 28, 10, 35, 30);
        f.add('S', 40, 5, 47, 30);
        f.add('T', 50, 10, 57, 30);
        return f;
    };
    struct Case {
        const wchar_t* name;
        AOI_OperationMasks mask;
        const wchar_t* text;
    } cases[] = {
        {L"Authority", kMarks, L"alK\u0160T"},
        {L"Autority2", kMarks, L"alK\u0160T"},
        {L"Authority", 0, L"aIlCST"},
        {L"Surname", kMarks, L"aIICST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mask " << c.mask);
        CImage img;
        Field f = build(img);
        fixCzech(img, c.name, f, c.mask);
        EXPECT_EQ(f.str(), c.text);
        EXPECT_EQ(f.codes(), c.text);
        if (f.n == 5) {
            EXPECT_EQ(f.at(2).right, 35) << "the joined K spans the C";
        }
    }
}

TEST(CzechFixersTest, MarkRulesOfTheMainPassOnDrawnLetters) {
    struct Case {
        const char* what;
        const wchar_t* name;
        void (*draw)(CImage&, Field&);
        const wchar_t* read;
        const wchar_t* marked;
    } cases[] = {
        {"an R boxed with its caron", L"Surname",
         [](CImage& img, Field& f) {
             ink(img, 8, 4, 12, 6), ink(img, 5, 10, 14, 30);
             f.add('R', 5, 4, 14, 30);
         },
         L"R", L"\u0158"},
        {"an h whose ink sits low on the right", L"Surname",
         [](CImage& img, Field& f) {
             ink(img, 5, 18, 14, 29);
             f.add('h', 5, 10, 14, 29);
         },
         L"h", L"\u00E1"},
        {"a sparse E of an address", L"Address",
         [](CImage& img, Field& f) {
             ink(img, 5, 18, 14, 29);
             f.add('E', 5, 10, 14, 29);
         },
         L"E", L"\u010D"},
        {"an A rising above the capitals beside it", L"Surname",
         [](CImage& img, Field& f) {
             ink(img, 5, 10, 14, 30), ink(img, 17, 2, 26, 30), ink(img, 29, 10, 38, 30);
             f.add('B', 5, 10, 14, 30), f.add('A', 17, 2, 26, 30), f.add('B', 29, 10, 38, 30);
         },
         L"BAB", L"B\u00C1B"},
        {"a C under a caron between small letters", L"Surname",
         [](CImage& img, Field& f) {
             ink(img, 5, 20, 12, 30), ink(img, 16, 4, 17, 5), ink(img, 21, 4, 22, 5), ink(img, 18, 6, 20, 7);
             ink(img, 15, 12, 23, 30), ink(img, 26, 20, 33, 30);
             f.add('a', 5, 20, 12, 30), f.add('C', 15, 12, 23, 30), f.add('a', 26, 20, 33, 30);
         },
         L"aCa", L"a\u010Ca"},
    };
    for (const Case& c : cases)
        for (AOI_OperationMasks mask : {kMarks, AOI_OperationMasks{0}}) {
            SCOPED_TRACE(testing::Message() << c.what << " mask " << mask);
            CImage img = whiteField(50, 40);
            Field f;
            c.draw(img, f);
            fixCzech(img, c.name, f, mask);
            EXPECT_EQ(f.str(), mask ? c.marked : c.read);
            EXPECT_EQ(f.codes(), f.str());
        }
}

TEST(CzechFixersTest, RenderedNamesReadWithoutTheirMarks) {
    struct Case {
        const wchar_t* drawn;
        const wchar_t* read;
        const wchar_t* withMarks;
        const wchar_t* withoutMarks;
    } cases[] = {
        {L"\u0160\u00E1rek", L"Sarek", L"\u0160\u00E1rek", L"Sarek"},
        {L"\u0158ehor", L"Rehor", L"\u0158ehor", L"Rehor"},
        {L"V\u011Bra", L"Vera", L"V\u011Bra", L"V\u011Bra"},
    };
    for (const Case& c : cases)
        for (AOI_OperationMasks mask : {kMarks, AOI_OperationMasks{0}}) {
            SCOPED_TRACE(testing::Message() << c.read << " mask " << mask);
            CImage img;
            Field f;
            if (!fixer_fields::renderedField(c.drawn, c.read, img, f))
                GTEST_SKIP() << "DejaVu Sans is not installed";
            fixCzech(img, L"Surname", f, mask);
            EXPECT_EQ(f.str(), mask ? c.withMarks : c.withoutMarks);
            EXPECT_EQ(f.codes(), f.str());
        }
}

TEST(CzechFixersTest, ShortGlyphAgainstTheTallestCapital) {
    // Capitals 20 rows over a level bottom line (top 10, bottom 30): a box of 16 rows is short
    // (16 + 0.2 * 20 <= 20), one of 17 rows is not.
    Field f;
    for (int i = 0; i < 6; ++i)
        f.add('A', 5 + 12 * i, 10, 14 + 12 * i, 30);
    f.glyphs[3].top = 14; // 17 rows: above 0.8 * 21 = 16.8
    f.glyphs[4].top = 15; // 16 rows: below it
    f.glyphs[4].code = 'a';
    EXPECT_FALSE(bIsGlyphShortOfLine(f.data(), 0, f.n));
    EXPECT_FALSE(bIsGlyphShortOfLine(f.data(), 3, f.n));
    EXPECT_TRUE(bIsGlyphShortOfLine(f.data(), 4, f.n));
    EXPECT_FALSE(bIsGlyphShortOfLine(f.data(), 6, f.n));
    EXPECT_FALSE(bIsGlyphShortOfLine(nullptr, 0, 1));
}

} // namespace
