// The French field fixer on the field image, after the French mark pass: cedilla letters whose record
// alone changes, an E taller than wide, É in a gap between capitals, the department number of the place
// fields, and the merges that keep text and records in step.
#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "support/GlyphBitmaps.h"
#include "tools/render/TextRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using glyph_bitmaps::record;

struct Field {
    CString text;
    OCR_RES g[512] = {};
    int n = 0;
    explicit Field(const wchar_t* t, std::vector<OCR_RES> boxes = {}) : text(t) {
        n = text.GetLength();
        for (int i = 0; i < n; ++i)
            g[i] =
                i < static_cast<int>(boxes.size()) ? boxes[i] : record(t[i], 10 * i + 2, 10, 10 * i + 9, 30);
    }
    void run(CImage& img, const wchar_t* name) {
        std::wstring nm(name);
        fnQuindle_FixFrance_Results(img, nm.data(), text, g, n, 0.0f);
    }
    std::wstring str() const { return std::wstring(text.GetString()); }
    std::wstring codes() const {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(g[i].code);
        return s;
    }
};

CImage whiteField(int w = 200, int h = 60) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

void ink(CImage& img, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (BYTE* p = img.GetPtrXY(x, y))
                *p = 0;
}

// One DejaVu Sans character at the image's top-left corner with its true ink box.
bool renderAtCorner(wchar_t ch, int px, CImage& out, OCR_RES& box) {
    const wchar_t text[2] = {ch, 0};
    CImage full;
    if (!RenderText(text, kDejaVuSansFont, px, full, 6))
        return false;
    int l = 10000, t = 10000, r = -1, b = -1;
    for (int y = 0; y < full.GetHeight(); ++y)
        for (int x = 0; x < full.GetWidth(); ++x)
            if (*full.GetPtrXY(x, y) < 128)
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    if (r < 0)
        return false;
    out = CImage(full.GetWidth() - l, full.GetHeight() - t, 8);
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x)
            *out.GetPtrXY(x, y) = *full.GetPtrXY(x + l, y + t);
    box = record(ch, 0, 0, r - l, b - t);
    return true;
}

} // namespace

// A 'Q' (or 'g') open at the lower right is C (c) in the text and Ç (ç) in its record; a closed one
// stays. DejaVu Sans letters at the image corner, read as Q.
TEST(FrenchFieldFixerTest, OpenQBecomesCedillaInTheRecordOnly) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        wchar_t drawn;
        wchar_t read;
        const wchar_t* text;
        int record;
    };
    const Case cases[] = {{L'C', L'Q', L"C", 0x00C7}, {L'Q', L'Q', L"Q", 'Q'}, {L'O', L'Q', L"Q", 'Q'}};
    for (const Case& c : cases) {
        CImage img;
        OCR_RES box;
        ASSERT_TRUE(renderAtCorner(c.drawn, 40, img, box));
        box.code = c.read;
        const wchar_t t[2] = {c.read, 0};
        Field f(t, {box});
        f.run(img, L"Name");
        EXPECT_EQ(f.str(), c.text) << static_cast<char>(c.drawn);
        EXPECT_EQ(f.g[0].code, c.record) << static_cast<char>(c.drawn);
    }
    // The small letter, drawn: a c-shape read as g.
    CImage img = whiteField();
    ink(img, 10, 10, 19, 11);
    ink(img, 10, 10, 11, 30);
    ink(img, 10, 29, 19, 30);
    Field f(L"g", {record('g', 10, 10, 19, 30)});
    f.run(img, L"Name");
    EXPECT_EQ(f.str(), L"c");
    EXPECT_EQ(f.g[0].code, 0x00E7);
}

// An 'E' whose first ink run of rows is over four times its width is an I; an E with a separate mark
// above it is É.
TEST(FrenchFieldFixerTest, TallEIsIAndMarkedEIsEAcute) {
    struct Case {
        const char* what;
        OCR_RES box;
        void (*draw)(CImage&);
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"bar 3 wide, 20 high", record('E', 10, 20, 12, 39), [](CImage& im) { ink(im, 10, 20, 12, 39); },
         L"I"},
        {"plain E", record('E', 10, 20, 19, 39),
         [](CImage& im) {
             ink(im, 10, 20, 19, 21);
             ink(im, 10, 20, 11, 39);
             ink(im, 10, 29, 17, 30);
             ink(im, 10, 38, 19, 39);
         },
         L"E"},
        {"E under a mark", record('E', 10, 20, 19, 39),
         [](CImage& im) {
             ink(im, 14, 10, 16, 13); // the mark, 7 rows above the letter
             ink(im, 10, 20, 19, 21);
             ink(im, 10, 20, 11, 39);
             ink(im, 10, 29, 17, 30);
             ink(im, 10, 38, 19, 39);
         },
         L"\u00C9"},
    };
    for (const Case& c : cases) {
        CImage img = whiteField();
        c.draw(img);
        Field f(L"E", {c.box});
        f.run(img, L"Name");
        EXPECT_EQ(f.str(), c.expected) << c.what;
        EXPECT_EQ(f.codes(), c.expected) << c.what;
    }
}

// A space between two capitals whose gap holds an E-like stem with three bars is É; an empty gap stays a
// space.
TEST(FrenchFieldFixerTest, SpaceBetweenCapitalsHoldingAnEBecomesEAcute) {
    for (bool drawn : {true, false}) {
        CImage img = whiteField();
        if (drawn) {
            ink(img, 22, 12, 23, 30); // stem
            ink(img, 22, 12, 29, 13);
            ink(img, 22, 20, 28, 21);
            ink(img, 22, 29, 29, 30);
        }
        Field f(L"L R",
                {record('L', 2, 10, 12, 30), record(' ', 14, 10, 18, 30), record('R', 34, 10, 44, 30)});
        f.run(img, L"Name");
        EXPECT_EQ(f.str(), drawn ? L"L\u00C9R" : L"L R");
        EXPECT_EQ(f.g[1].left, 14); // the box stays
    }
}

// The department number of the place fields: a closing bracket read as '1' (IssuedPlace) or as a letter
// (Address2) after a digit becomes ')'; an opening bracket read as I becomes '('; "(I3" in "Address2" is
// "(13"; letters and digits beside letters are put right. Text-only rules on a blank field image.
TEST(FrenchFieldFixerTest, PlaceFieldsGetTheirDepartmentNumberBack) {
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"IssuedPlace", L"PARIS (751", L"PARIS (75)"},
        {L"IssuedPlace", L"PARIS I75)", L"PARIS (75)"},
        {L"IssuedPlace", L"0RLY", L"ORLY"},
        {L"Address2", L"PARIS (75I", L"PARIS (75)"},
        {L"Address2", L"PARIS (I3)", L"PARIS (13)"},
        {L"Address2", L"PARIS I13)", L"PARIS (13)"},
        {L"Address1", L"R0UTE", L"ROUTE"},
        {L"Address1", L"8 RUE 8ERT", L"8 RUE BERT"},
        {L"PlaceOfBirth", L"8ELFORT", L"BELFORT"},
        {L"Name", L"PARIS (751", L"PARIS (751"},
    };
    for (const Case& c : cases) {
        CImage img = whiteField();
        Field f(c.text);
        const int n = f.n;
        f.run(img, c.name);
        EXPECT_EQ(f.str(), c.expected) << c.name;
        EXPECT_EQ(f.codes(), c.expected) << c.name;
        EXPECT_EQ(f.n, n);
    }
}

// Merges keep text and records in step: "LJ" (the L's ink as wide as its box) and "(I" before a letter in
// "Address2" become U, spanning both boxes.
TEST(FrenchFieldFixerTest, MergesSpanBothGlyphs) {
    {
        CImage img = whiteField();
        ink(img, 2, 10, 3, 30);
        ink(img, 2, 29, 9, 30);
        Field f(L"LJA",
                {record('L', 2, 10, 9, 30), record('J', 12, 10, 19, 30), record('A', 22, 10, 29, 30)});
        f.run(img, L"Name");
        ASSERT_EQ(f.n, 2);
        EXPECT_EQ(f.str(), L"UA");
        EXPECT_EQ(f.codes(), L"UA");
        EXPECT_EQ(f.g[0].right, 19);
        EXPECT_EQ(f.g[1].left, 22);
    }
    {
        CImage img = whiteField();
        Field f(L"R (IRE");
        f.run(img, L"Address2");
        ASSERT_EQ(f.n, 5);
        EXPECT_EQ(f.str(), L"R URE");
        EXPECT_EQ(f.g[2].right, 10 * 3 + 9);
    }
}

// The fixer runs after the French mark pass on the same field.
TEST(FrenchFieldFixerTest, RunsAfterTheFrenchMarkPass) {
    CImage img = whiteField();
    Field f(L"PARIS (751");
    RECT rect{0, 0, 199, 59};
    AOI_OperationMasks mask = 0;
    fnQuindle_AddFranceTags_2_Results(-1, rect, f.text, f.g, f.n, mask, 1.0f);
    f.run(img, L"IssuedPlace");
    EXPECT_EQ(f.str(), L"PARIS (75)");
}

// In "Address2" a 'B' or 'S' after '(' among the last six glyphs is a digit of the department number when
// its densest column covers over half its height: stem left and a bowl below is 6, stem right and a bowl
// above is 9; an S-shaped glyph stays.
TEST(FrenchFieldFixerTest, DepartmentDigitsReadAsLettersByTwoRows) {
    struct Case {
        const char* what;
        wchar_t read;
        void (*draw)(CImage&);
        wchar_t expected;
    };
    const Case cases[] = {
        {"six", L'B',
         [](CImage& im) {
             ink(im, 72, 10, 73, 30);
             ink(im, 72, 10, 81, 11);
             ink(im, 72, 19, 81, 20);
             ink(im, 80, 19, 81, 30);
             ink(im, 72, 29, 81, 30);
         },
         L'6'},
        {"nine", L'S',
         [](CImage& im) {
             ink(im, 80, 10, 81, 30);
             ink(im, 72, 10, 81, 11);
             ink(im, 72, 10, 73, 20);
             ink(im, 72, 19, 81, 20);
             ink(im, 72, 29, 81, 30);
         },
         L'9'},
        {"an S", L'S',
         [](CImage& im) {
             ink(im, 72, 10, 81, 10);
             ink(im, 72, 10, 72, 20);
             ink(im, 72, 20, 81, 20);
             ink(im, 81, 20, 81, 30);
             ink(im, 72, 30, 81, 30);
         },
         L'S'},
    };
    for (const Case& c : cases) {
        CImage img = whiteField();
        c.draw(img);
        std::wstring t = L"PARIS (";
        t += c.read;
        std::vector<OCR_RES> boxes;
        for (int i = 0; i < 7; ++i)
            boxes.push_back(record(t[static_cast<size_t>(i)], 10 * i + 2, 10, 10 * i + 9, 30));
        // The engine's box keeps one light column right of the ink, where a walk's last run ends.
        boxes.push_back(record(c.read, 72, 10, 82, 30));
        Field f(t.c_str(), boxes);
        f.run(img, L"Address2");
        EXPECT_EQ(f.text[7], c.expected) << c.what;
        EXPECT_EQ(f.g[7].code, c.expected) << c.what;
    }
}
