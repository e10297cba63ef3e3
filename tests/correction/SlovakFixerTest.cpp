// Slovak field fixer on drawn fields: the caron of a 'ť' above the stem or read as a comma, the 'í' split
// off an 'l' of a last name, the 'Š' at the start by the capitals' tops, and what acts without the marks
// bit.
#include "QuindleCorrection.h"

#include "support/FixerFields.h"

#include <gtest/gtest.h>

#include <string>

using fixer_fields::Field;
using fixer_fields::ink;
using fixer_fields::whiteField;

namespace {

constexpr AOI_OperationMasks kMarks = 0x2000;

void fixSlovak(CImage& img, const wchar_t* name, Field& f, AOI_OperationMasks mask) {
    std::wstring n(name);
    const AOI_OperationMasks given = mask;
    fnQuindle_FixSlovakia_Results(img, n.data(), f.text, f.data(), f.n, mask);
    EXPECT_EQ(mask, given) << "the mask is not changed";
}

// Drawn glyphs left to right on one field image; small letters from row 20, capitals from row 10, all
// down to row 34.
struct Drawn {
    CImage img = whiteField(260, 44);
    Field f;
    int x = 4;

    // A small letter drawn as a filled block.
    void block(wchar_t code, int width = 8) {
        ink(img, x, 20, x + width - 1, 34);
        f.add(code, x, 20, x + width - 1, 34);
        x += width + 3;
    }
    // A 't' (stem and crossbar) whose caron, `markRows` tall, stands over its right end in the rows above.
    void tWithCaron(int markRows, int top = 14) {
        ink(img, x + 3, top, x + 5, 34), ink(img, x, top + 4, x + 8, top + 5);
        if (markRows > 0)
            ink(img, x + 7, top - markRows, x + 8, top - 1);
        f.add('t', x, top, x + 8, 34);
        x += 12;
    }
    // An 'l' stem, with a blob standing 3 columns off its right when gapped.
    void lStem(wchar_t code, bool gapped) {
        ink(img, x, 10, x + 2, 34);
        if (gapped)
            ink(img, x + 6, 10, x + 8, 14);
        f.add(code, x, 10, x + (gapped ? 8 : 2), 34);
        x += 12;
    }
    // An 'í' read over a stem and a low block 3 columns off it.
    void iAcuteGapped() {
        ink(img, x, 20, x + 2, 34), ink(img, x + 6, 26, x + 8, 34);
        f.add(0x00ED, x, 20, x + 8, 34);
        x += 12;
    }
    // A 'c' touching an 'i' (one connected blob).
    void ci() {
        ink(img, x, 20, x + 6, 34), ink(img, x + 7, 20, x + 9, 34);
        f.add('c', x, 20, x + 6, 34);
        f.add('i', x + 7, 20, x + 9, 34);
        x += 13;
    }
    void comma() {
        ink(img, x, 32, x + 1, 37);
        f.add(',', x, 32, x + 1, 37);
        x += 5;
    }
};

TEST(SlovakFixerTest, MachineLinesStayAsRead) {
    for (const wchar_t* name : {L"InfoLine1", L"InfoLine2", L"InfoLine3", L"Name"}) {
        SCOPED_TRACE(testing::Message() << name);
        Drawn d;
        d.block('a');
        d.block('y');
        d.ci();
        fixSlovak(d.img, name, d.f, kMarks);
        if (std::wstring(name) == L"Name") {
            EXPECT_EQ(d.f.str(), L"av\u00E1");
            EXPECT_EQ(d.f.n, 3);
        } else {
            EXPECT_EQ(d.f.str(), L"ayci");
            EXPECT_EQ(d.f.n, 4);
        }
    }
    // A 'y' reaching below the small letters keeps its tail.
    Drawn low;
    for (int k = 0; k < 3; ++k)
        low.block('a');
    ink(low.img, low.x, 20, low.x + 7, 40);
    low.f.add('y', low.x, 20, low.x + 7, 40);
    fixSlovak(low.img, L"Name", low.f, kMarks);
    EXPECT_EQ(low.f.str(), L"aaay");

    Field empty;
    CImage img = whiteField(10, 10);
    fixSlovak(img, L"Name", empty, kMarks);
    EXPECT_EQ(empty.n, 0);
}

TEST(SlovakFixerTest, TCaronAboveTheStemAndItsCommaRemoved) {
    struct Case {
        const char* name;
        int markRows;
        bool comma;
        const wchar_t* text;
    } cases[] = {
        {"caron over the stem", 4, false, L"a\u0165a"},
        {"caron read as a comma", 4, true, L"a\u0165a"},
        {"a mark of two rows is no caron", 2, true, L"at,a"},
        {"nothing above", 0, false, L"ata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        d.block('a');
        d.tWithCaron(c.markRows);
        if (c.comma)
            d.comma();
        d.block('a');
        const int before = d.f.n;
        fixSlovak(d.img, L"Name", d.f, kMarks);
        EXPECT_EQ(d.f.str(), c.text);
        EXPECT_EQ(d.f.codes(), c.text);
        EXPECT_EQ(d.f.n, before - (c.comma && c.markRows >= 3 ? 1 : 0));
        EXPECT_EQ(d.f.at(d.f.n - 1).left, d.x - 11) << "the last glyph's record follows its letter";
    }
}

TEST(SlovakFixerTest, CaronBandAboveTheImageTopReadsAsEmpty) {
    // The 't' starts 4 rows under the image top: its band of 8 rows reaches 4 rows above the image.
    struct Case {
        int top, markRows;
        const wchar_t* text;
    } cases[] = {{4, 4, L"a\u0165"}, {4, 3, L"a\u0165"}, {4, 2, L"at"}, {0, 0, L"at"}, {1, 1, L"at"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " mark " << c.markRows);
        Drawn d;
        d.block('a');
        d.tWithCaron(c.markRows, c.top);
        fixSlovak(d.img, L"Name", d.f, kMarks);
        EXPECT_EQ(d.f.str(), c.text);
    }
}

TEST(SlovakFixerTest, IAcuteSplitOffAnLOfALastNameOnly) {
    {
        SCOPED_TRACE("an 'l' with a gap in a last name");
        Drawn d;
        d.lStem('l', true);
        d.block('a');
        d.iAcuteGapped();
        fixSlovak(d.img, L"LastName", d.f, kMarks);
        ASSERT_EQ(d.f.n, 4);
        EXPECT_EQ(d.f.str(), L"l\u00EDa\u00ED") << "the later 'í' is not split";
        EXPECT_EQ(d.f.at(1).left, 4 + 2) << "the inserted glyph starts where the stem's ink ends";
        EXPECT_EQ(d.f.at(1).right, d.f.at(0).right);
    }
    {
        SCOPED_TRACE("an 'ľ' with a gap loses its caron to the inserted 'í'");
        Drawn d;
        d.lStem(0x013E, true);
        d.block('a');
        fixSlovak(d.img, L"LastName", d.f, kMarks);
        EXPECT_EQ(d.f.str(), L"l\u00EDa");
    }
    {
        SCOPED_TRACE("an 'l' without a gap: the 'í' is a 'č' and an 'i'");
        Drawn d;
        d.lStem('l', false);
        d.block('a');
        d.iAcuteGapped();
        const int iLeft = d.f.at(2).left;
        fixSlovak(d.img, L"LastName", d.f, kMarks);
        ASSERT_EQ(d.f.n, 4);
        EXPECT_EQ(d.f.str(), L"la\u010Di");
        EXPECT_EQ(d.f.at(2).right, iLeft + 2);
        EXPECT_EQ(d.f.at(3).left, iLeft + 3);
    }
    {
        SCOPED_TRACE("another field inserts nothing after the 'l'");
        Drawn d;
        d.lStem('l', true);
        d.block('a');
        fixSlovak(d.img, L"Authority", d.f, kMarks);
        EXPECT_EQ(d.f.str(), L"la");
    }
}

TEST(SlovakFixerTest, LeadingSNeedsFourCapitalsOrDigits) {
    struct Case {
        const wchar_t* read;
        AOI_OperationMasks mask;
        const wchar_t* text;
    } cases[] = {
        {L"SABC", kMarks, L"\u0160ABC"}, {L"S123", kMarks, L"\u0160123"}, {L"SAB", kMarks, L"SAB"},
        {L"SAbc", kMarks, L"SAbc"},      {L"SABC", 0, L"SABC"},
    };
    CImage img = whiteField(80, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.read << " mask " << c.mask);
        Field f;
        const std::wstring s(c.read);
        for (size_t i = 0; i < s.size(); ++i) {
            const int left = 4 + 12 * static_cast<int>(i);
            f.add(s[i], left, i == 0 ? 7 : 10, left + 9, 30);
        }
        fixSlovak(img, L"Name", f, c.mask);
        EXPECT_EQ(f.str(), c.text);
    }
    // Later in the field an 'S' rising 6 rows above a first capital takes the caron.
    Field later;
    later.add('A', 4, 10, 13, 30);
    later.add('S', 16, 4, 25, 30);
    fixSlovak(img, L"Name", later, kMarks);
    EXPECT_EQ(later.str(), L"A\u0160");
}

TEST(SlovakFixerTest, WithoutTheMarksBitOnlyYAndTheCiJoinAct) {
    auto build = [](Drawn& d) {
        d.tWithCaron(4);
        d.lStem('l', true);
        d.block('y');
        d.ci();
        d.block('a');
    };
    Drawn plain;
    build(plain);
    fixSlovak(plain.img, L"LastName", plain.f, 0);
    EXPECT_EQ(plain.f.str(), L"tlv\u00E1a");
    EXPECT_EQ(plain.f.codes(), L"tlv\u00E1a");

    Drawn marked;
    build(marked);
    fixSlovak(marked.img, L"LastName", marked.f, kMarks);
    EXPECT_EQ(marked.f.str(), L"\u0165l\u00EDv\u00E1a");
}

} // namespace

namespace {

TEST(SlovakFixerTest, RenderedLCaronReadAsE) {
    for (AOI_OperationMasks mask : {kMarks, AOI_OperationMasks{0}}) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        CImage img;
        Field f;
        if (!fixer_fields::renderedField(L"\u013Dubo", L"Eubo", img, f))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        fixSlovak(img, L"LastName", f, mask);
        EXPECT_EQ(f.codes(), mask ? L"\u013Dubo" : L"Eubo");
        EXPECT_EQ(f.str(), f.codes());
    }
}

} // namespace
