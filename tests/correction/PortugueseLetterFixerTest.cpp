// The Portuguese letter fixer after the Portuguese mark pass: the marks flags come from the area record,
// not the mask argument; splits keep text and records in step and skip the glyph they made; a leading É
// found beside the line lowers later capitals; the shape tests on drawn glyphs and DejaVu Sans glyphs,
// also at the image border.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "correction/PortugueseLetterFixer.h"
#include "identify/AoiTable.h"

#include "support/ChainInStore.h"
#include "support/GlyphBitmaps.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using glyph_bitmaps::Bitmap;
using glyph_bitmaps::record;

constexpr AOI_OperationMasks kMarks = 0x2000 | 0x4000;

// The table of areas holds one area, index 0, with the given mask and contour buffer; emptied again
// after the test.
struct AreaScope {
    explicit AreaScope(AOI_OperationMasks mask, int plane = 3) {
        fnQuindle_Init_AOIs();
        CImage img(4, 4, 8), colour(4, 4, 24);
        fnQuindle_Add_AOI(RECT{0, 0, 3, 3}, 0, mask, L"/tmp/f.bmp", L"Name", L"", 0, plane, 0.0f, img, colour,
                          1.0f, 0, nullptr);
        g_aoiTable[0].chainIndex = 0;
    }
    ~AreaScope() { fnQuindle_Init_AOIs(); }
};

// A field read: text and records in step, arrays of the dispatcher's size.
struct Field {
    CString text;
    OCR_RES g[512] = {};
    int n = 0;
    Field(const wchar_t* t, const std::vector<OCR_RES>& boxes) : text(t) {
        n = static_cast<int>(boxes.size());
        std::copy(boxes.begin(), boxes.end(), g);
    }
    void run(CImage& img, const wchar_t* name, AOI_OperationMasks mask = 0, const wchar_t* enChars = L"") {
        std::wstring nm(name);
        fnQuindle_FixPortugal_OcrResults(0, img, nm.data(), enChars, text, g, n, mask);
    }
    std::wstring codes() const {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(g[i].code);
        return s;
    }
};

CImage whiteField(int w = 120, int h = 60) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

// A filled rectangle of ink.
void ink(CImage& img, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (BYTE* p = img.GetPtrXY(x, y))
                *p = 0;
}

// One DejaVu Sans character with its true ink box, cut so that the box's top-left corner is the image's
// (the margin right of and below the ink stays), or left with its margin.
struct Rendered {
    CImage img;
    OCR_RES box{};
};
bool renderAtCorner(wchar_t ch, int px, bool atCorner, Rendered& r) {
    const wchar_t text[2] = {ch, 0};
    CImage full;
    if (!RenderText(text, kDejaVuSansFont, px, full, 6))
        return false;
    int l = 10000, t = 10000, rr = -1, b = -1;
    for (int y = 0; y < full.GetHeight(); ++y)
        for (int x = 0; x < full.GetWidth(); ++x)
            if (*full.GetPtrXY(x, y) < 128)
                l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
    if (rr < 0)
        return false;
    const int ox = atCorner ? l : 0, oy = atCorner ? t : 0;
    r.img = CImage(full.GetWidth() - ox, full.GetHeight() - oy, 8);
    for (int y = 0; y < r.img.GetHeight(); ++y)
        for (int x = 0; x < r.img.GetWidth(); ++x)
            *r.img.GetPtrXY(x, y) = *full.GetPtrXY(x + ox, y + oy);
    r.box = record(ch, l - ox, t - oy, rr - ox, b - oy);
    return true;
}

// A '3' drawn from a bitmap (ink, gap, ink, gap, ink down its left half) and an '8'.
const Bitmap kThree = {"11111111", "00000011", "00000011", "00000011", "11111111",
                       "00000011", "00000011", "00000011", "11111111"};

} // namespace

TEST(PortugueseLetterFixerTest, ProfileCodesAndRecordCopies) {
    const int prof[] = {0, 0, 3, 1, 0, 2, 2, 2};
    int runs[32];
    ASSERT_EQ(RunLengthCodeProfile(prof, 8, runs, 32), 4);
    EXPECT_EQ(std::vector<int>(runs, runs + 4), (std::vector<int>{-2, 2, -1, 3}));
    EXPECT_EQ(RunLengthCodeProfile(prof, 8, runs, 2), 2); // the store filled first
    EXPECT_EQ(RunLengthCodeProfile(prof, 0, runs, 32), 0);

    const uint8_t px[] = {200, 120, 99, 0};
    EXPECT_EQ(FirstDarkAlongStep(px, 1, 4), 2);
    EXPECT_EQ(FirstDarkAlongStep(px + 3, -1, 2), 0);
    EXPECT_EQ(FirstDarkAlongStep(px, 1, 2), -1);
    EXPECT_EQ(FirstDarkAlongStep(px, 1, 0), -1);

    OCR_RES g[4] = {record('a', 0, 1, 5, 9), record('b', 6, 1, 9, 9)};
    int n = 2;
    InsertGlyphCopy(g, n, 1, 'x');
    ASSERT_EQ(n, 3);
    EXPECT_EQ(g[1].code, 'x');
    EXPECT_EQ(g[1].left, 0);
    EXPECT_EQ(g[1].right, 5);
    EXPECT_EQ(g[2].code, 'b');
    InsertGlyphCopy(g, n, 0, 'y'); // no record before place 0
    EXPECT_EQ(n, 3);
}

TEST(PortugueseLetterFixerTest, EmptyOrMismatchedFieldIsLeftAlone) {
    AreaScope area(kMarks);
    CImage img = whiteField();
    Field empty(L"", {});
    empty.run(img, L"Name");
    EXPECT_EQ(empty.n, 0);
    // A text shorter than the count is not edited (and nothing is read past it).
    Field shorter(L"h", {record('h', 2, 2, 10, 20), record('h', 12, 2, 20, 20)});
    shorter.run(img, L"Name");
    EXPECT_EQ(shorter.n, 2);
    EXPECT_EQ(std::wstring(shorter.text.GetString()), L"h");
}

// The marks flags are the area's: with 0x2000 and 0x4000 clear in its record, the rules that need them
// change nothing (whatever the mask argument), the others still act.
TEST(PortugueseLetterFixerTest, MarkRulesFollowTheAreaRecordNotTheMaskArgument) {
    struct Case {
        const char* what;
        const wchar_t* name;
        const wchar_t* text;
        std::vector<OCR_RES> boxes;
        void (*draw)(CImage&);
        const wchar_t* withoutMarks;
        const wchar_t* withMarks;
    };
    const Case cases[] = {
        {"h first of two becomes M",
         L"Other",
         L"h.",
         {record('h', 2, 10, 12, 30), record('.', 14, 28, 16, 30)},
         [](CImage&) {},
         L"M.",
         L"M."},
        {"tall narrow r becomes i",
         L"Other",
         L"r",
         {record('r', 10, 5, 11, 24)},
         [](CImage& im) { ink(im, 10, 5, 11, 24); },
         L"i",
         L"i"},
        {"3 read as 8",
         L"Other",
         L"8",
         {record('8', 10, 5, 17, 13)},
         [](CImage& im) { glyph_bitmaps::draw(im, kThree, 10, 5); },
         L"3",
         L"3"},
        {"E with a mark above",
         L"Other",
         L"E",
         {record('E', 10, 0, 17, 20)},
         [](CImage& im) {
             ink(im, 13, 1, 14, 2);   // the acute, in the box's first six rows
             ink(im, 10, 6, 17, 7);   // top bar
             ink(im, 10, 6, 11, 20);  // stem
             ink(im, 10, 13, 16, 14); // middle bar
             ink(im, 10, 19, 17, 20); // foot
         },
         L"E",
         L"\u00C9"},
        {"c hanging below both neighbours",
         L"Other",
         L"xcx",
         {record('x', 2, 10, 10, 20), record('c', 12, 14, 20, 30), record('x', 22, 10, 30, 20)},
         [](CImage&) {},
         L"xcx",
         L"x\u00E7x"},
    };
    for (const Case& c : cases) {
        for (AOI_OperationMasks areaMask : {AOI_OperationMasks{0}, kMarks})
            for (AOI_OperationMasks arg : {AOI_OperationMasks{0}, AOI_OperationMasks{0xFFFFFFFF}}) {
                AreaScope area(areaMask);
                CImage img = whiteField();
                c.draw(img);
                Field f(c.text, c.boxes);
                f.run(img, c.name, arg);
                const std::wstring want = areaMask ? c.withMarks : c.withoutMarks;
                EXPECT_EQ(f.codes(), want) << c.what << " area mask " << areaMask << " argument " << arg;
                EXPECT_EQ(std::wstring(f.text.GetString()), want) << c.what;
            }
    }
}

// An 'n' whose second stem stands apart is "ri": with its ink runs over 10 columns apart in any field, 4 to
// 10 apart only in "Birthdate" (blank columns between them: one less). The split records share the box at the
// first ink run's end.
TEST(PortugueseLetterFixerTest, JoinedRIsSplitByGapAndField) {
    struct Case {
        const wchar_t* name;
        int gap;
        bool split;
    };
    const Case cases[] = {{L"Birthdate", 5, true}, {L"Name", 5, false},      {L"Address", 5, false},
                          {L"Name", 12, true},     {L"Birthdate", 2, false}, {L"Birthdate", 3, true},
                          {L"Birthdate", 9, true}, {L"Name", 9, false},      {L"Name", 10, true}};
    for (const Case& c : cases) {
        AreaScope area(0);
        CImage img = whiteField();
        // 'r': stem of 2 columns and a hook; then the gap; then the 'i' stem.
        ink(img, 10, 10, 11, 29);
        ink(img, 12, 10, 14, 11);
        const int i0 = 15 + c.gap;
        ink(img, i0, 10, i0 + 1, 29);
        Field f(L"n", {record('n', 10, 10, i0 + 1, 29)});
        f.run(img, c.name);
        if (c.split) {
            ASSERT_EQ(f.n, 2) << c.gap;
            EXPECT_EQ(std::wstring(f.text.GetString()), L"ri");
            EXPECT_EQ(f.g[0].right, 14);
            EXPECT_EQ(f.g[1].left, 15);
            EXPECT_EQ(f.g[1].right, i0 + 1);
            EXPECT_EQ(f.g[1].top, 10);
        } else {
            EXPECT_EQ(f.n, 1) << c.gap;
            EXPECT_EQ(std::wstring(f.text.GetString()), L"n");
        }
    }
}

// A crossbar-less 't' with two stems is "il"; the 'l' it made is not examined (a lone 'l' at the
// lower-case top would become 'i'), the glyph after it is. A 't' over 128 rows, or not taller than wide,
// never changes.
TEST(PortugueseLetterFixerTest, SplitSkipsTheGlyphItMadeAndTallTStays) {
    AreaScope area(0);
    {
        CImage img = whiteField();
        ink(img, 20, 10, 21, 29);
        ink(img, 26, 10, 27, 29);
        ink(img, 40, 10, 41, 29); // the 'r'
        Field f(L"atr",
                {record('a', 2, 10, 15, 29), record('t', 20, 10, 27, 29), record('r', 40, 10, 41, 29)});
        f.run(img, L"Other");
        ASSERT_EQ(f.n, 4);
        EXPECT_EQ(std::wstring(f.text.GetString()), L"aili");
        EXPECT_EQ(f.codes(), L"aili");
        EXPECT_EQ(f.g[1].right, 21);
        EXPECT_EQ(f.g[2].left, 22);
        EXPECT_EQ(f.g[2].right, 27);
        EXPECT_EQ(f.g[3].left, 40);
    }
    {
        CImage img = whiteField(60, 200);
        ink(img, 20, 10, 21, 140);
        ink(img, 26, 10, 27, 140);
        Field f(L"t", {record('t', 20, 10, 27, 140)}); // 131 rows
        f.run(img, L"Other");
        EXPECT_EQ(f.n, 1);
        EXPECT_EQ(f.codes(), L"t");
    }
    {
        CImage img = whiteField();
        ink(img, 20, 10, 21, 17);
        ink(img, 26, 10, 27, 17);
        Field f(L"t", {record('t', 20, 10, 27, 17)}); // 8 by 8
        f.run(img, L"Other");
        EXPECT_EQ(f.codes(), L"t");
    }
}

// A leading É found as the first spot of the field's line (buffers 0 to 2) is inserted in front with the
// spot's box; later capitals starting over 3 rows lower than it become small letters.
TEST(PortugueseLetterFixerTest, InsertedLeadingEAcuteLowersLaterCapitals) {
    ChainInStoreBuffer<0> line({{2, 8}, {20, 28}}); // spots span rows 10 to 30
    for (AOI_OperationMasks mask : {AOI_OperationMasks{0x2000}, AOI_OperationMasks{0}}) {
        AreaScope area(mask, 0);
        CImage img = whiteField();
        Field f(L"AKC",
                {record('A', 20, 10, 28, 30), record('K', 30, 15, 38, 30), record('C', 40, 11, 48, 30)});
        f.run(img, L"Name");
        if (mask) {
            ASSERT_EQ(f.n, 4);
            EXPECT_EQ(std::wstring(f.text.GetString()), L"\u00C9AkC");
            EXPECT_EQ(f.codes(), L"\u00C9AkC");
            EXPECT_EQ(f.g[0].left, 2);
            EXPECT_EQ(f.g[0].right, 8);
            EXPECT_EQ(f.g[0].top, 10);
            EXPECT_EQ(f.g[0].bottom, 30);
            EXPECT_EQ(f.g[1].left, 20);
        } else {
            EXPECT_EQ(f.n, 3);
            EXPECT_EQ(std::wstring(f.text.GetString()), L"AKC");
        }
    }
    // Outside the name fields nothing is inserted.
    AreaScope area(0x2000, 0);
    CImage img = whiteField();
    Field f(L"AKC", {record('A', 20, 10, 28, 30), record('K', 30, 15, 38, 30), record('C', 40, 11, 48, 30)});
    f.run(img, L"Address");
    EXPECT_EQ(f.n, 3);
}

// DejaVu Sans digits and letters with their true boxes, at the top-left image corner (walks that start
// above or left of the glyph read nothing outside the image) and inside a margin: a '4' read as '6' in an
// address, a 'D' read as 'O', a '3' read as '8' (not on an image of 512 rows or more).
TEST(PortugueseLetterFixerTest, RenderedDigitsAndLettersAtTheBorder) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        wchar_t drawn;
        wchar_t read;
        const wchar_t* name;
        wchar_t expected;
    };
    const Case cases[] = {{L'4', L'6', L"Address", L'4'}, {L'6', L'6', L"Address", L'6'},
                          {L'D', L'O', L"Address", L'D'}, {L'O', L'O', L"Address", L'O'},
                          {L'3', L'8', L"Other", L'3'},   {L'8', L'8', L"Other", L'8'}};
    AreaScope area(0);
    for (const Case& c : cases)
        for (bool corner : {true, false}) {
            Rendered r;
            ASSERT_TRUE(renderAtCorner(c.drawn, 40, corner, r));
            OCR_RES box = r.box;
            box.code = c.read;
            const wchar_t t[2] = {c.read, 0};
            Field f(t, {box});
            f.run(r.img, c.name);
            EXPECT_EQ(f.codes(), std::wstring(1, c.expected))
                << "drawn " << static_cast<char>(c.drawn) << (corner ? " at the corner" : " with margin");
        }
    // The same '3' on a field image of 512 rows stays an '8'.
    Rendered r;
    ASSERT_TRUE(renderAtCorner(L'3', 40, false, r));
    CImage tall(r.img.GetWidth(), 512, 8);
    tall.Set(255);
    for (int y = 0; y < r.img.GetHeight(); ++y)
        for (int x = 0; x < r.img.GetWidth(); ++x)
            *tall.GetPtrXY(x, y) = *r.img.GetPtrXY(x, y);
    OCR_RES box = r.box;
    box.code = '8';
    Field f(L"8", {box});
    f.run(tall, L"Other");
    EXPECT_EQ(f.codes(), L"8");
}

// The Portuguese pass runs first, then the fixer, on the same field (the order of the country's row).
TEST(PortugueseLetterFixerTest, RunsAfterThePortugueseMarkPass) {
    AreaScope area(0);
    CImage img = whiteField();
    ink(img, 10, 5, 11, 24);
    Field f(L"r", {record('r', 10, 5, 11, 24)});
    RECT rect{0, 0, 119, 59};
    AOI_OperationMasks mask = 0;
    fnQuindle_AddPortugalTags_2_Results(0, rect, f.text, f.g, f.n, mask, L"", 1.0f);
    f.run(img, L"Name", mask);
    EXPECT_EQ(f.codes(), L"i");
}

// The two-glyph classifiers and the cedilla test on drawn shapes (ink below 100).
TEST(PortugueseLetterFixerTest, ShapeClassifiersOnDrawnGlyphs) {
    struct Case {
        const char* what;
        void (*draw)(CImage&);
        int g, r, u; // ClassifyGOrCedillaC, ClassifyRAsTwoGlyphs, ClassifyUAsTwoGlyphs over (10, 10, 25, 33)
    };
    const Case cases[] = {
        {"solid block", [](CImage& im) { ink(im, 10, 10, 25, 33); }, 'g', 'R', 'U'},
        {"c with a cedilla: right half ink, gap, ink",
         [](CImage& im) {
             ink(im, 10, 10, 25, 12);
             ink(im, 10, 10, 12, 33);
             ink(im, 10, 31, 25, 33);
         },
         0x00E7, 'R', 'U'},
        {"i then l: dot, gap, stem on the left", // "il"
         [](CImage& im) {
             ink(im, 10, 10, 13, 12);
             ink(im, 10, 16, 13, 33);
             ink(im, 20, 10, 25, 33);
         },
         'g', kRIsLowerIL, 'U'},
        {"I then l: two full stems", // "Il"
         [](CImage& im) {
             ink(im, 10, 10, 14, 33);
             ink(im, 20, 10, 25, 33);
         },
         'g', kRIsUpperIL, 'U'},
        {"tall stem then a shorter one", // two glyphs under one U box
         [](CImage& im) {
             ink(im, 10, 10, 14, 33);
             ink(im, 20, 18, 25, 33);
         },
         'g', kRIsUpperIL, kUIsTwoGlyphs},
        {"U: two stems joined at the foot",
         [](CImage& im) {
             ink(im, 10, 10, 12, 33);
             ink(im, 23, 10, 25, 33);
             ink(im, 10, 31, 25, 33);
         },
         'g', 'R', 'U'},
    };
    for (const Case& c : cases) {
        CImage img = whiteField();
        c.draw(img);
        EXPECT_EQ(ClassifyGOrCedillaC(img, 10, 10, 25, 33), c.g) << c.what;
        EXPECT_EQ(ClassifyRAsTwoGlyphs(img, 10, 10, 25, 33), c.r) << c.what;
        EXPECT_EQ(ClassifyUAsTwoGlyphs(img, 10, 10, 25, 33), c.u) << c.what;
    }
    // Boxes reaching past the image read light there, on every side.
    CImage img = whiteField(20, 20);
    ink(img, 0, 0, 4, 19);
    EXPECT_EQ(ClassifyRAsTwoGlyphs(img, -6, -6, 30, 30), 'R');
    EXPECT_EQ(ClassifyUAsTwoGlyphs(img, -6, -6, 30, 30), 'U');
    EXPECT_EQ(ClassifyGOrCedillaC(img, -6, -6, 30, 30), 'g');
    EXPECT_TRUE(bIsEightByLeftHalf(img, -6, -6, 30, 30));
    EXPECT_FALSE(bIsRoundByCorners(img, 0, 0, 19, 19)); // ink in both left corners: square
    EXPECT_TRUE(std::isnan(InkCentreShift(img, record('i', 5, 0, 19, 19), 10)));
}

// An R in a name that is "il" or "Il" is split at its centre column; the l made is not examined.
TEST(PortugueseLetterFixerTest, CapitalRSplitsIntoTwoLettersAtItsCentre) {
    AreaScope area(0);
    CImage img = whiteField();
    ink(img, 10, 10, 13, 12);
    ink(img, 10, 16, 13, 33);
    ink(img, 20, 10, 25, 33);
    Field f(L"KR", {record('K', 0, 10, 8, 33), record('R', 10, 10, 25, 33)});
    f.run(img, L"LastName");
    ASSERT_EQ(f.n, 3);
    EXPECT_EQ(std::wstring(f.text.GetString()), L"Kil");
    EXPECT_EQ(f.codes(), L"Kil");
    EXPECT_EQ(f.g[1].right, 16); // centre 17 - 1
    EXPECT_EQ(f.g[2].left, 18);
    EXPECT_EQ(f.g[2].right, 25);
}

// A leading É that the engine missed, searched on the field image when the line lies in buffer 3: a stem
// with three bars left of glyph 0, at the image's top-left corner (the walks start above the image).
TEST(PortugueseLetterFixerTest, MissedLeadingEAcuteFoundOnTheImage) {
    struct Case {
        const char* what;
        AOI_OperationMasks mask;
        const wchar_t* name;
        bool drawn;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"name field, marks above", 0x2000, L"Name", true, L"\u00C9AkC"},
        {"no marks above", 0x4000, L"Name", true, L"AKC"},
        {"not a name field", 0x2000, L"IssuedBy", true, L"AKC"},
        {"nothing drawn", 0x2000, L"Name", false, L"AKC"},
    };
    for (const Case& c : cases) {
        AreaScope area(c.mask, 3);
        CImage img = whiteField();
        if (c.drawn) {
            ink(img, 0, 0, 1, 20); // stem
            ink(img, 0, 0, 7, 1);
            ink(img, 0, 10, 6, 11);
            ink(img, 0, 19, 7, 20);
        }
        Field f(L"AKC", {record('A', 14, 2, 22, 22), record('K', 24, 8, 32, 22), record('C', 34, 2, 42, 22)});
        f.run(img, c.name);
        EXPECT_EQ(f.codes(), c.expected) << c.what;
        EXPECT_EQ(std::wstring(f.text.GetString()), c.expected) << c.what;
        if (f.n == 4) {
            EXPECT_EQ(f.g[0].left, 0);
            EXPECT_EQ(f.g[0].top, 0);
            EXPECT_EQ(f.g[0].right, 7);
            EXPECT_EQ(f.g[0].bottom, 20);
        }
    }
}
