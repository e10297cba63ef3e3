// The US state fixers and the Australian state's 'rn' repair: the text rules on a blank field, and the
// shape rules on fields drawn with DejaVu Sans whose true glyph codes were altered to the misreadings.
#include "QuindleCorrection.h"

#include "correction/USStateFixers.h"
#include "support/GlyphBitmaps.h"
#include "support/RenderedLine.h"

#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring str(const CString& s) {
    return s.GetString();
}

// A field under correction: text, 512 records (10 columns apart, each with its place as confidence)
// and the count, over a blank field image.
struct Field {
    CImage image;
    CString text;
    std::vector<OCR_RES> glyphs = std::vector<OCR_RES>(512);
    int count = 0;

    explicit Field(const std::wstring& t)
        : image(static_cast<int>(10 * t.size() + 20), 40, 8), text(t.c_str()) {
        image.Set(255);
        count = static_cast<int>(t.size());
        for (size_t i = 0; i < t.size(); ++i)
            glyphs[i] = OCR_RES{static_cast<uint16_t>(t[i]),      static_cast<float>(i) / 100.0f,
                                static_cast<int16_t>(10 * i + 2), 8,
                                static_cast<int16_t>(10 * i + 9), 30};
    }
    // A drawn line, codes as drawn.
    explicit Field(RenderedLine& line) : image(line.image), text(line.text) {
        count = static_cast<int>(line.glyphs.size());
        std::copy(line.glyphs.begin(), line.glyphs.end(), glyphs.begin());
    }
    // Character i read as c.
    void misread(int i, wchar_t c) {
        glyphs[static_cast<size_t>(i)].code = static_cast<uint16_t>(c);
        text.SetAt(i, c);
    }
    void expectInStep() const {
        ASSERT_EQ(count, text.GetLength());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(glyphs[static_cast<size_t>(i)].code, text.GetAt(i)) << i;
    }
};

using Fixer = std::function<void(Field&, wchar_t* name, AOI_OperationMasks mask)>;

void usa(Field& f, wchar_t* name, AOI_OperationMasks) {
    fnQuindle_FixUSA_Results(f.image, name, f.text, f.glyphs.data(), f.count);
}
void california(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixCalifornia_Results(f.image, name, f.text, f.glyphs.data(), f.count, mask);
}
void florida(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixFlorida_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void indiana(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void nebraska(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixNebraska_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, mask);
}
void australia(Field& f, wchar_t* name, AOI_OperationMasks mask) {
    fnQuindle_FixCT_Results(f.image, name, f.text, f.glyphs.data(), f.count, mask);
}

} // namespace

TEST(USStateFixersTest, TextRulesByStateAndField) {
    struct Case {
        const char* name;
        Fixer fix;
        const wchar_t* field;
        AOI_OperationMasks mask;
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {"USA: a field other than a date", usa, L"Name", 0, L"6 MAIN", L"6 MAIN"},
        {"California: AUE ending the address", california, L"Address", 0, L"12 MAIN AUE", L"12 MAIN AVE"},
        {"California: AUE before a space", california, L"Address", 0, L"12 AUE 5", L"12 AVE 5"},
        {"California: BLUD ending the address", california, L"Address", 0, L"9 SUNSET BLUD",
         L"9 SUNSET BLVD"},
        {"California: AUE inside a word stays", california, L"Address", 0, L"12 AUEX", L"12 AUEX"},
        {"California: AUE in another field stays", california, L"Name", 0, L"12 MAIN AUE", L"12 MAIN AUE"},
        {"California: SUNNYUALE in StateZip", california, L"StateZip", 0, L"SUNNYUALE CA", L"SUNNYVALE CA"},
        {"California: SUNNYUALE ending StateZip stays", california, L"StateZip", 0, L"X SUNNYUALE",
         L"X SUNNYUALE"},
        {"California: 0 and 1 between capitals", california, L"Name", 0, L"B0B 1VY J1M", L"BOB IVY JIM"},
        {"California: 0 between two spaces stays", california, L"Name", 0, L"A 0 B", L"A 0 B"},
        {"Florida: S and A after the first place", florida, L"License", 0, L"SSA12A",
         L"S5412"
         L"4"},
        {"Florida: S beside a digit in the address", florida, L"Address", 0, L"1S ST S2", L"15 ST 52"},
        {"Indiana: N0NE", indiana, L"Restrictions", 0, L"N0NE", L"NONE"},
        {"Indiana: NDNE in Endorsment", indiana, L"Endorsment", 0, L"NDNE", L"NONE"},
        {"Indiana: not half of NONE", indiana, L"Restrictions", 0, L"BXYZ", L"BXYZ"},
        {"Indiana: 0 1 8 between capitals", indiana, L"Name", 0, L"J0HN 8ILL", L"JOHN BILL"},
        {"Indiana: B between capitals", indiana, L"Name", 0, L"RO8ERT", L"ROBERT"},
        {"Indiana: a date in range stays", indiana, L"Issued", 0x8000, L"12/31/1999", L"12/31/1999"},
        {"Indiana: a year with an l", indiana, L"Issued", 0x8000, L"12/31/l999", L"12/31/1999"},
        {"Indiana: the date without 0x8000", indiana, L"Issued", 0, L"12/31/l999", L"12/31/l999"},
        {"Indiana: a slash read as 1", indiana, L"Issued", 0x8000, L"12/3111999", L"12/31/1999"},
        {"Indiana: a slash read as 7 at 2", indiana, L"Issued", 0x8000, L"12731/1999", L"12/31/1999"},
        {"Indiana: a dropped first slash", indiana, L"Issued", 0x8000, L"1231/1999", L"12/31/1999"},
        {"Indiana: a dropped second slash", indiana, L"Issued", 0x8000, L"12/311999", L"12/31/1999"},
        {"Indiana: a month and day out of range", indiana, L"Issued", 0x8000, L"32/81/1999", L"02/01/1999"},
        {"Indiana: month 80", indiana, L"Issued", 0x8000, L"80/71/1999", L"08/11/1999"},
        {"Indiana: an expiry year", indiana, L"Expires", 0x8000, L"01/02/5071", L"01/02/2011"},
        {"Indiana: the same year elsewhere", indiana, L"Issued", 0x8000, L"01/02/5071", L"01/02/5071"},
        {"Indiana: two parts", indiana, L"Issued", 0x8000, L"102/5071", L"102/5071"},
        {"Indiana: the street suffix of the address", indiana, L"Address", 0, L"123 MAIN RO", L"123 MAIN RD"},
        {"Indiana: no street suffix elsewhere", indiana, L"Name", 0, L"123 MAIN RO", L"123 MAIN RO"},
        {"Nebraska: without 0x400", nebraska, L"Name", 0, L" 69", L" 69"},
        {"Australia: rn apart on a blank field", australia, L"Name", 0, L"Bern", L"Bern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.in);
        std::wstring name(c.field);
        c.fix(f, name.data(), c.mask);
        EXPECT_EQ(str(f.text), c.out);
        f.expectInStep();
    }
}

TEST(USStateFixersTest, RecordsAddedPastTheCountGivenCopyTheLastOne) {
    {
        SCOPED_TRACE("Indiana NONE from two records");
        Field f(L"N0");
        wchar_t name[] = L"Restrictions";
        fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, 0);
        EXPECT_EQ(str(f.text), L"NONE");
        ASSERT_EQ(f.count, 4);
        f.expectInStep();
        for (int i = 2; i < 4; ++i) {
            EXPECT_EQ(f.glyphs[i].left, f.glyphs[1].left);
            EXPECT_EQ(f.glyphs[i].right, f.glyphs[1].right);
            EXPECT_FLOAT_EQ(f.glyphs[i].confidence, 0.01f);
        }
    }
    {
        SCOPED_TRACE("a three-digit year gets its century");
        Field f(L"12/31/999");
        wchar_t name[] = L"Issued";
        fnQuindle_FixIndiana_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/1999");
        ASSERT_EQ(f.count, 10);
        f.expectInStep();
        EXPECT_EQ(f.glyphs[9].left, f.glyphs[8].left);
        EXPECT_FLOAT_EQ(f.glyphs[9].confidence, 0.08f);
    }
    {
        SCOPED_TRACE("a slash put back is a copy of the record it displaced");
        Field f(L"1231/1999");
        CImage none;
        FixUSDate(none, L"Issued", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/1999");
        ASSERT_EQ(f.count, 10);
        EXPECT_EQ(f.glyphs[2].code, '/');
        EXPECT_EQ(f.glyphs[2].left, f.glyphs[3].left);
        EXPECT_FLOAT_EQ(f.glyphs[9].confidence, 0.08f);
    }
    {
        SCOPED_TRACE("a text and count that differ are left alone");
        Field f(L"12/31/999");
        f.count = 5;
        CImage none;
        FixUSDate(none, L"Issued", f.text, f.glyphs.data(), f.count, 0x8000);
        EXPECT_EQ(str(f.text), L"12/31/999");
        EXPECT_EQ(f.count, 5);
    }
}

TEST(USStateFixersTest, TextHoldsHalfOfAWord) {
    EXPECT_TRUE(bTextHoldsHalfOf(CString(L"N0NE"), "NONE"));
    EXPECT_TRUE(bTextHoldsHalfOf(CString(L"NXXX"), "NONE")); // both N of the word count: 2 / 4
    EXPECT_FALSE(bTextHoldsHalfOf(CString(L"EXXXX"), "NONE"));
    EXPECT_FALSE(bTextHoldsHalfOf(CString(L""), "NONE"));
}

namespace {

// Sizes at which the shape tests see DejaVu Sans as the fixers expect (at 56 pixels and more the bottom
// of its V is too wide for the U/V decision, at 32 the bar of the 4 too close to the base line for the date
// rule).
constexpr int kDrawnSizes[] = {36, 40, 48};

// The field of a drawn line moved so that its top-left ink pixel (of glyph 0) lies at (0, 0): the walks
// that start one column left of or one row above a glyph begin outside the image.
void moveToCorner(RenderedLine& line) {
    const int dx = line.glyphs[0].left, dy = line.glyphs[0].top;
    for (const OCR_RES& g : line.glyphs) {
        if (g.code != ' ') {
            ASSERT_GE(g.top, dy) << "the first glyph must be the tallest";
        }
    }
    CImage moved(line.image.GetWidth() - dx, line.image.GetHeight() - dy, 8);
    const quindle::imaging::RowTable<const BYTE> from(line.image);
    const quindle::imaging::RowTable<BYTE> to(moved);
    for (int y = 0; y < moved.GetHeight(); ++y)
        for (int x = 0; x < moved.GetWidth(); ++x)
            to[y][x] = from[y + dy][x + dx];
    line.image = moved;
    for (OCR_RES& g : line.glyphs) {
        g.left = static_cast<int16_t>(g.left - dx), g.right = static_cast<int16_t>(g.right - dx);
        g.top = static_cast<int16_t>(g.top - dy), g.bottom = static_cast<int16_t>(g.bottom - dy);
    }
}

} // namespace

TEST(USStateFixersTest, ShapeRulesOnDrawnFields) {
    struct Case {
        const char* name;
        Fixer fix;
        const wchar_t* field;
        AOI_OperationMasks mask;
        const wchar_t* drawn;
        int place;       // the glyph read wrongly
        wchar_t misread; // as this
        const wchar_t* out;
    } cases[] = {
        {"USA: a 4 read as 6 in a date", usa, L"Expires", 0, L"04/12/1996", 1, L'6', L"04/12/1996"},
        {"USA: the same outside the date fields", usa, L"Name", 0, L"04/12/1996", 1, L'6', L"06/12/1996"},
        {"California: a U read as V", california, L"Name", 0, L"UV", 0, L'V', L"UV"},
        {"California: a V read as U", california, L"Name", 0, L"UV", 1, L'U', L"UV"},
        {"Florida: a 5 read as 6", florida, L"Name", 0, L"1956", 2, L'6', L"1956"},
        {"Florida: a 6 read as 8", florida, L"Name", 0, L"1968", 2, L'8', L"1968"},
        {"Florida: a 5 read as S in the licence", florida, L"License", 0, L"A5", 1, L'S', L"A5"},
        {"Nebraska: a 4 read as 6", nebraska, L"Name", 0x400, L"1469", 1, L'6', L"1469"},
        {"Nebraska: an 8 read as 9", nebraska, L"Name", 0x400, L"1989", 2, L'9', L"1989"},
        {"Nebraska: a G read as a space", nebraska, L"Name", 0x400, L"GO", 0, L' ', L"GO"},
        {"Nebraska: without 0x400", nebraska, L"Name", 0, L"1469", 1, L'6', L"1669"},
        {"Nebraska: the G without 0x400", nebraska, L"Name", 0, L"GO", 0, L' ', L" O"},
    };
    for (int size : kDrawnSizes)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << size);
            RenderedLine line;
            if (!RenderLine(c.drawn, size, line))
                GTEST_SKIP() << "no DejaVu Sans";
            Field f(line);
            f.misread(c.place, c.misread);
            std::wstring name(c.field);
            c.fix(f, name.data(), c.mask);
            EXPECT_EQ(str(f.text), c.out);
            f.expectInStep();
            // The glyphs read rightly keep their codes: each glyph drawn as itself is left as it is.
            Field truth(line);
            c.fix(truth, name.data(), c.mask);
            EXPECT_EQ(str(truth.text), c.drawn);
        }
}

TEST(USStateFixersTest, TouchingRAndNAreOneM) {
    for (int size : kDrawnSizes)
        for (bool touching : {true, false}) {
            SCOPED_TRACE(testing::Message() << (touching ? "touching" : "apart") << " at " << size);
            RenderedLine line;
            if (!RenderLine(L"Bern", size, line))
                GTEST_SKIP() << "no DejaVu Sans";
            const OCR_RES r = line.glyphs[2], n = line.glyphs[3];
            ASSERT_GE(n.left - r.right, 3) << "DejaVu Sans keeps r and n apart";
            if (touching) {
                // A bar of three rows across the gap at the top of the n.
                const quindle::imaging::RowTable<BYTE> rows(line.image);
                for (int y = n.top; y < n.top + 3; ++y)
                    for (int x = r.right + 1; x < n.left; ++x)
                        rows[y][x] = 0;
            }
            Field f(line);
            wchar_t name[] = L"Name";
            fnQuindle_FixCT_Results(f.image, name, f.text, f.glyphs.data(), f.count, 0);
            f.expectInStep();
            if (!touching) {
                EXPECT_EQ(str(f.text), L"Bern");
                continue;
            }
            EXPECT_EQ(str(f.text), L"Bem");
            ASSERT_EQ(f.count, 3);
            EXPECT_EQ(f.glyphs[2].left, r.left);
            EXPECT_EQ(f.glyphs[2].right, n.right);
        }
}

TEST(USStateFixersTest, FloridaDateKeepsOnlyTheMarksAtTheSeparatorPlaces) {
    for (int size : kDrawnSizes) {
        SCOPED_TRACE(size);
        RenderedLine line;
        if (!RenderLine(L"12/31/1999", size, line))
            GTEST_SKIP() << "no DejaVu Sans";
        Field f(line);
        // A speck read as '.' over the gap between the year's 1 and 9, and a '-' over the first digit.
        OCR_RES speck = f.glyphs[7];
        speck.code = '.';
        speck.left = static_cast<int16_t>(f.glyphs[6].right + 1);
        speck.right = static_cast<int16_t>(f.glyphs[7].left - 1);
        f.glyphs.insert(f.glyphs.begin() + 7, speck);
        f.text.Insert(7, L'.');
        OCR_RES dash = f.glyphs[0];
        dash.code = '-';
        f.glyphs.insert(f.glyphs.begin() + 1, dash);
        f.text.Insert(1, L'-');
        f.count += 2;
        wchar_t name[] = L"Expires";
        fnQuindle_FixFlorida_Results(f.image, name, L"", f.text, f.glyphs.data(), f.count, 0);
        EXPECT_EQ(str(f.text), L"12/31/1999");
        f.expectInStep();
    }
}

TEST(USStateFixersTest, WalksFromOutsideTheImageReadPaper) {
    // The glyph's box starts at column 0 and row 0: the Nebraska '6' walk starts at row -1, its '9'
    // walk at column -1, the Florida six contour at row -1. The verdicts are those of a field with a
    // margin.
    struct Case {
        const char* name;
        Fixer fix;
        const wchar_t* field;
        AOI_OperationMasks mask;
        const wchar_t* drawn;
        wchar_t misread;
        wchar_t out;
    } cases[] = {
        {"Nebraska 4 read as 6", nebraska, L"Name", 0x400, L"4", L'6', L'4'},
        {"Nebraska 6", nebraska, L"Name", 0x400, L"6", L'6', L'6'},
        {"Nebraska 8 read as 9", nebraska, L"Name", 0x400, L"8", L'9', L'8'},
        {"Nebraska 9", nebraska, L"Name", 0x400, L"9", L'9', L'9'},
        {"Florida 5 read as 6", florida, L"Name", 0, L"5", L'6', L'5'},
        {"Florida 6", florida, L"Name", 0, L"6", L'6', L'6'},
    };
    for (int size : kDrawnSizes)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << size);
            RenderedLine line;
            if (!RenderLine(c.drawn, size, line))
                GTEST_SKIP() << "no DejaVu Sans";
            moveToCorner(line);
            ASSERT_EQ(line.glyphs[0].left, 0);
            ASSERT_EQ(line.glyphs[0].top, 0);
            Field f(line);
            f.misread(0, c.misread);
            std::wstring name(c.field);
            c.fix(f, name.data(), c.mask);
            EXPECT_EQ(f.text.GetAt(0), c.out);
            EXPECT_EQ(f.glyphs[0].code, c.out);
        }
}

TEST(USStateFixersTest, SixContourLightensSpecksAndGivesTrueForTooShortAContour) {
    // A one-pixel speck inside the box of a drawn glyph is lightened to 245 and stays so; a pixel of a
    // stroke is not.
    glyph_bitmaps::Bitmap bar = {"1111111111", "1111111111", "1111111111"};
    CImage img = glyph_bitmaps::field(glyph_bitmaps::scaled(bar, 3), 40, 40, 5, 20);
    *img.GetPtrXY(10, 8) = 0;
    OCR_RES box{'6', 0.9f, 5, 5, 34, 28};
    bIsTrueSixByContour(img, box);
    EXPECT_EQ(*img.GetPtrXY(10, 8), 245);
    EXPECT_EQ(*img.GetPtrXY(6, 21), 0);
    // A glyph inked at the top row of the image in its left column: the contour starts on the row above
    // the image and has no points, which gives the base answer, true.
    CImage top(20, 20, 8);
    top.Set(255);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            *top.GetPtrXY(x, y) = 0;
    OCR_RES tiny{'6', 0.9f, 0, 0, 9, 8};
    EXPECT_TRUE(bIsTrueSixByContour(top, tiny));
    EXPECT_EQ(*top.GetPtrXY(0, 0), 0);
    // An image that is not 8-bit is not examined.
    CImage colour(20, 20, 24);
    EXPECT_TRUE(bIsTrueSixByContour(colour, tiny));
}
