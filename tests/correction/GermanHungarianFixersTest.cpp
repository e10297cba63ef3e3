// German, Swiss, Austrian and Hungarian field fixers over drawn glyphs and DejaVu Sans fields with true
// boxes.
#include "QuindleCorrection.h"

#include "support/GlyphBitmaps.h"
#include "support/GlyphCellField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using glyph_bitmaps::Bitmap;
using glyph_bitmaps::record;
using glyph_cell_field::Field;

constexpr AOI_OperationMasks kMarks = 0x2000;
constexpr AOI_OperationMasks kRedecide = 0x400;

// Blank paper with glyph boxes in a row (12 wide, 20 tall, 4 apart): the rules that look at letters and
// places only.
Field textField(const std::wstring& s) {
    Field f;
    f.image = CImage(400, 60, 8);
    f.image.Set(255);
    f.text = CString(s.c_str());
    f.glyphs.assign(512, OCR_RES{});
    f.n = static_cast<int>(s.size());
    for (int i = 0; i < f.n; ++i)
        f.glyphs[static_cast<size_t>(i)] =
            record(s[static_cast<size_t>(i)], 10 + 16 * i, 20, 21 + 16 * i, 39);
    return f;
}

// Drawn glyphs side by side from column 10, 4 apart, their tops at row `top` + their own offset.
struct DrawnGlyph {
    wchar_t read;
    Bitmap bitmap;
    int dy = 0;
};
Field drawnField(const std::vector<DrawnGlyph>& glyphs, int top = 10, int gap = 4) {
    Field f;
    f.image = CImage(300, 60, 8);
    f.image.Set(255);
    f.glyphs.assign(512, OCR_RES{});
    std::wstring text;
    int x = 10;
    for (const DrawnGlyph& g : glyphs) {
        glyph_bitmaps::draw(f.image, g.bitmap, x, top + g.dy);
        f.glyphs[static_cast<size_t>(f.n++)] = glyph_bitmaps::recordOver(g.read, g.bitmap, x, top + g.dy);
        text += g.read;
        x += static_cast<int>(g.bitmap[0].size()) + gap;
    }
    f.text = CString(text.c_str());
    return f;
}

enum class Fixer { Germany, Austria, Swiss, Hungary };

void run(Fixer which, Field& f, const wchar_t* name, AOI_OperationMasks mask) {
    std::wstring fld(name);
    switch (which) {
    case Fixer::Germany:
        fnQuindle_FixGermany_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, 1.0f, mask);
        break;
    case Fixer::Austria:
        fnQuindle_FixAustria_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, 1.0f, mask);
        break;
    case Fixer::Swiss:
        fnQuindle_FixSwiss_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, mask);
        break;
    case Fixer::Hungary:
        fnQuindle_FixHungary_Results(f.image, fld.data(), f.text, f.glyphs.data(), f.n, 1.0f);
        break;
    }
}

TEST(GermanFixersTest, SharpSFollowsASmallLetterInsideTheField) {
    struct Case {
        Fixer fixer;
        const wchar_t* field;
        const wchar_t* in;
        AOI_OperationMasks mask;
        const wchar_t* out;
    } cases[] = {
        {Fixer::Germany, L"Address", L"aSb", kMarks, L"a\u00DFb"},
        {Fixer::Germany, L"City", L"aGb", kMarks, L"a\u00DFb"},
        {Fixer::Germany, L"City", L"Sab", kMarks, L"Sab"}, // never at place 0
        {Fixer::Germany, L"City", L"abS", kMarks, L"abS"}, // the last glyph only by its shape
        {Fixer::Germany, L"City", L"aSb", 0, L"aSb"},      // marks not searched
        {Fixer::Germany, L"InfoLine2", L"aSb", kMarks, L"aSb"},
        {Fixer::Austria, L"Address", L"aSb", kMarks, L"a\u00DFb"},
        {Fixer::Austria, L"Address", L"aGb", kMarks, L"aGb"}, // the Austrian test is for 'S' only
        {Fixer::Austria, L"InfoLine1", L"aSb", kMarks, L"aSb"},
        {Fixer::Austria, L"City", L"Sab", kMarks, L"Sab"},
    };
    for (const Case& c : cases) {
        Field f = textField(c.in);
        run(c.fixer, f, c.field, c.mask);
        EXPECT_EQ(f.str(), c.out) << c.field << " " << c.in;
        EXPECT_EQ(f.codes(), c.out) << c.field << " " << c.in;
    }
}

TEST(GermanFixersTest, FirstNameLowersACapitalAfterACapital) {
    struct Case {
        const wchar_t* field;
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"fName", L"AB", L"Ab"},   {L"fName", L"ABc", L"Abc"},  {L"fName", L"XABc", L"XAbc"},
        {L"fName", L"ABC", L"ABC"}, {L"LastName", L"AB", L"AB"}, {L"fName", L"A", L"A"},
    };
    for (const Case& c : cases) {
        Field f = textField(c.in);
        run(Fixer::Germany, f, c.field, 0);
        EXPECT_EQ(f.str(), c.out) << c.field << " " << c.in;
        EXPECT_EQ(f.codes(), c.out) << c.field << " " << c.in;
    }
}

TEST(GermanFixersTest, LastSharpSOfANameIsToldFromSByItsMiddleRows) {
    for (const bool sharp : {true, false}) {
        Field f;
        if (!glyph_cell_field::render(sharp ? L"A\u00DF" : L"AS", L"AS", f))
            GTEST_SKIP() << "DejaVu Sans missing";
        const Field original = f;
        run(Fixer::Germany, f, L"LastName", kMarks);
        EXPECT_EQ(f.str(), sharp ? L"A\u00DF" : L"AS");
        // Outside the name-like fields the shape is not looked at.
        f = original;
        run(Fixer::Germany, f, L"City", kMarks);
        EXPECT_EQ(f.str(), L"AS");
        f = original;
        run(Fixer::Austria, f, L"LastName", kMarks);
        EXPECT_EQ(f.str(), sharp ? L"A\u00DF" : L"AS");
    }
}

TEST(GermanFixersTest, UmlautsOfOAndUFromTheImage) {
    // ö and Ü boxed below their dots, read as 'o' and 'O'; the plain letters stay.
    Field f;
    if (!glyph_cell_field::render(L"A\u00F6o\u00DCO", L"AooOO", f, 40, {false, true, false, true}))
        GTEST_SKIP() << "DejaVu Sans missing";
    run(Fixer::Germany, f, L"City", 0);
    EXPECT_EQ(f.str(), L"A\u00F6o\u00DCO");
    EXPECT_EQ(f.codes(), L"A\u00F6o\u00DCO");

    // Between small letters the U takes the small umlaut.
    Field g;
    ASSERT_TRUE(glyph_cell_field::render(L"a\u00DCa", L"aOa", g, 40, {false, true}));
    run(Fixer::Germany, g, L"City", 0);
    EXPECT_EQ(g.str(), L"a\u00FCa");

    // An o touching the image top has no rows above it to hold dots.
    const Bitmap ring = {"..1111..", ".11..11.", "11....11", "11....11", "11....11", ".11..11.", "..1111.."};
    Field t = drawnField({{L'o', ring}}, 0);
    run(Fixer::Germany, t, L"City", 0);
    EXPECT_EQ(t.str(), L"o");
}

TEST(GermanFixersTest, PlaceOfBirthJoinsRiAndHungarianIJ) {
    // An 'r' read beside an 'i' with no gap inside the 'r' is the left part of an 'n'.
    const Bitmap r = {"111111", "11....", "11....", "11....", "11....", "11....", "11....", "11...."};
    const Bitmap i = {"11", "11", "11", "11", "11", "11", "11", "11"};
    for (const wchar_t* field : {L"PlaceOfBirth", L"Address"}) {
        Field f = drawnField({{L'r', r}, {L'i', i}}, 10, 1);
        const int iRight = f.glyphs[1].right;
        run(Fixer::Germany, f, field, 0);
        if (std::wstring(field) == L"PlaceOfBirth") {
            ASSERT_EQ(f.n, 1);
            EXPECT_EQ(f.str(), L"n");
            EXPECT_EQ(f.glyphs[0].right, iRight);
        } else {
            EXPECT_EQ(f.str(), L"ri");
        }
    }

    // Hungarian: the two halves of a U read as "IJ" become one 'U', and a '3' between letters a 'J'.
    const Bitmap left = {"11...", "11...", "11...", "11...", "11...", "11...", "11111", "11111"};
    const Bitmap right = {"...11", "...11", "...11", "...11", "...11", "...11", "11111", "11111"};
    for (const wchar_t* field : {L"PlaceOfBirth", L"City"}) {
        Field f = drawnField({{L'A', i}, {L'I', left}, {L'J', right}, {L'3', i}, {L'B', i}}, 10, 0);
        const int jRight = f.glyphs[2].right;
        run(Fixer::Hungary, f, field, kMarks);
        if (std::wstring(field) == L"PlaceOfBirth") {
            EXPECT_EQ(f.str(), L"AUJB");
            ASSERT_EQ(f.n, 4);
            EXPECT_EQ(f.glyphs[1].right, jRight);
        } else {
            EXPECT_EQ(f.str(), L"AIJ3B");
        }
    }
}

TEST(SwissFixerTest, AccentedEReadAsHOrB) {
    for (const wchar_t e : {L'\u00E8', L'\u00E9'}) {
        for (const wchar_t readAs : {L'h', L'b'}) {
            const std::wstring drawn = std::wstring(L"aa") + e + L"aa";
            const std::wstring read = std::wstring(L"aa") + readAs + L"aa";
            Field f;
            if (!glyph_cell_field::render(drawn, read, f))
                GTEST_SKIP() << "DejaVu Sans missing";
            const Field original = f;
            run(Fixer::Swiss, f, L"Name", 0);
            // Without the marks bit only the 'h' is looked at.
            EXPECT_EQ(f.str(), readAs == L'h' ? drawn : read) << int(e) << " " << char(readAs);
            f = original;
            run(Fixer::Swiss, f, L"Name", kMarks);
            EXPECT_EQ(f.str(), drawn) << int(e) << " " << char(readAs);
            EXPECT_EQ(f.codes(), drawn);
        }
    }
    // Real letters stay.
    Field f;
    ASSERT_TRUE(glyph_cell_field::render(L"aahbaa", L"aahbaa", f));
    run(Fixer::Swiss, f, L"Name", kMarks);
    EXPECT_EQ(f.str(), L"aahbaa");
}

TEST(SwissFixerTest, AcuteOverEAndEAcuteReadAsD) {
    Field f;
    if (!glyph_cell_field::render(L"\u00E9\u00E8e\u00E9d", L"eeedd", f, 40, {true, true}))
        GTEST_SKIP() << "DejaVu Sans missing";
    const Field original = f;
    run(Fixer::Swiss, f, L"Name", kMarks);
    // An acute apart above an 'e' gives é, a grave does not; an é read as 'd' lacks the d's stem.
    EXPECT_EQ(f.str(), L"\u00E9ee\u00E9d");
    f = original;
    run(Fixer::Swiss, f, L"Name", 0);
    EXPECT_EQ(f.str(), L"eeedd");
}

TEST(SwissFixerTest, RiReadAsNIsSplitAndTOrLByItsCrossBar) {
    const Bitmap r = {"11111111", "11......", "11......", "11......", "11......",
                      "11......", "11......", "11......", "11......", "11......"};
    const Bitmap i = {"11", "11", "11", "11", "11", "11", "11", "11", "11", "11"};
    Bitmap ri;
    for (size_t k = 0; k < r.size(); ++k)
        ri.push_back(r[k] + "..." + i[k]);
    Field f = drawnField({{L'n', ri}});
    run(Fixer::Swiss, f, L"Name", kMarks);
    ASSERT_EQ(f.n, 2);
    EXPECT_EQ(f.str(), L"ri");
    EXPECT_EQ(f.glyphs[0].right, 17);
    EXPECT_EQ(f.glyphs[1].left, 20);
    EXPECT_EQ(f.glyphs[1].right, 22);

    // A 't' whose cross bar lies a third down stays; a bar with a foot is an 'l'.
    Bitmap t(20, "...11...");
    t[6] = "11111111";
    Bitmap l(20, "..11....");
    l[19] = l[18] = "..11111.";
    Field g = drawnField({{L't', t}, {L't', l}});
    const Field original = g;
    run(Fixer::Swiss, g, L"Name", kRedecide);
    EXPECT_EQ(g.str(), L"tl");
    g = original;
    run(Fixer::Swiss, g, L"Name", 0);
    EXPECT_EQ(g.str(), L"tt");
}

// Glyph boxes on the image border and reaching past it, with every letter a rule looks at, on an image
// of ink: the walks read only pixels of the image (the sanitizer build checks the reads).
TEST(GermanFixersTest, BoxesAtAndBeyondTheImageEdgesAreReadInside) {
    const int W = 40, H = 24;
    const RECT boxes[] = {{0, 0, 6, 6},
                          {W - 7, H - 7, W - 1, H - 1},
                          {-5, -9, 3, 3},
                          {W - 2, 0, W + 12, H + 9},
                          {0, H - 1, W - 1, H - 1},
                          {2, 0, 30, H - 1},
                          {5, 5, 2, 2}};
    const std::wstring letters = L"aSGBDOrilohbentdIJ3";
    for (const wchar_t* name : {L"fName", L"PlaceOfBirth", L"City"})
        for (const RECT& b : boxes)
            for (const Fixer which : {Fixer::Germany, Fixer::Austria, Fixer::Swiss, Fixer::Hungary}) {
                Field f;
                f.image = CImage(W, H, 8);
                f.image.Set(0);
                f.text = CString(letters.c_str());
                f.glyphs.assign(512, OCR_RES{});
                f.n = static_cast<int>(letters.size());
                for (int i = 0; i < f.n; ++i)
                    f.glyphs[static_cast<size_t>(i)] =
                        record(letters[static_cast<size_t>(i)], b.left, b.top, b.right, b.bottom);
                run(which, f, name, kMarks | kRedecide);
                EXPECT_LE(f.n, 2 * static_cast<int>(letters.size()));
                EXPECT_EQ(f.text.GetLength(), f.n);
            }
}

} // namespace
