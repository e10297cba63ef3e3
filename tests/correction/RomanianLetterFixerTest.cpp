// The Romanian letter fixer, called after the Romanian mark-to-letter pass (over an empty tag store), on
// fields of glyphs drawn in code and read as an engine without the Romanian letters reads them; and its
// breve test on drawn marks.
#include "correction/RomanianLetterFixer.h"

#include "QuindleCorrection.h"
#include "QuindleDiacritics.h"

#include "OCR_CdetectTags.h"

#include "support/FixerFields.h"
#include "support/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fixer_fields::Field;
using glyph_bitmaps::Bitmap;

// The two bits gate separate work. With 0x2000 the searches above a letter and the pair joins run;
// with 0x4000 the cedilla cases run. The cases below set one, both or neither to show which repair
// depends on which bit.
constexpr AOI_OperationMasks kAbove = 0x2000;
constexpr AOI_OperationMasks kBelow = 0x4000;

// Both passes work on the same text, records and count, so a letter changed or a glyph removed by
// the first is what the second sees. The order matters: the fixer expects the marks to have been
// turned into letters already.
void romania(CImage& img, Field& f, AOI_OperationMasks mask, const wchar_t* fieldName = L"Name") {
    // The tag store is a global, so it is emptied on each call; otherwise tags left by an earlier
    // test could add marks to this field.
    g_detectTags.ClearTags();
    RECT r{14, 14, 800, 200};
    fnQuindle_AddRomaniaTags_2_Results(-1, r, f.text, f.data(), f.n, mask, L"", 1.0f);
    // The fixer takes a writable name, which a literal cannot supply, hence the local copy.
    std::wstring name = fieldName;
    fnQuindle_FixRomania_OcrResults(img, f.text, f.data(), f.n, mask, 1.0f, name.data());
}

// A solid block glyph read as code.
void block(CImage& img, Field& f, wchar_t code, int left, int top, int right, int bottom) {
    // The ink and the record share one box with inclusive edges, so 10 to 23 is 14 columns. Tests
    // that need ink and reading to differ call ink and add separately.
    fixer_fields::ink(img, left, top, right, bottom);
    f.add(code, left, top, right, bottom);
}

// An S 12 columns wide and 24 rows high with its cedilla hanging from the bottom bar (rows 24 to 27).
const Bitmap kSCedilla = {
    "..1111111111", "..1111111111", "11..........", "11..........", "11..........", "11..........",
    "11..........", "11..........", "11..........", "11..........", "11..........", "111111111111",
    "111111111111", "..........11", "..........11", "..........11", "..........11", "..........11",
    "..........11", "..........11", "..........11", "..........11", "11111111111.", "11111111111.",
    ".....111....", ".....111....", ".....111....", ".....111....",
};

// 'q' becomes U+015F whatever the mask, while 'S' and 'y' change only with the below bit. That
// makes "above only" give the same result as no bits at all.
TEST(RomanianLetterFixerTest, CedillaLettersNeedTheMarkBitsButQ) {
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        const wchar_t* want;
    };
    // S with a small blob under it, then q and y, all on the line of bottom row 27.
    for (const Case& c : {Case{"bits clear", 0, L"S\u015Fy"}, Case{"above only", kAbove, L"S\u015Fy"},
                          Case{"below", kBelow, L"\u015E\u015F\u015F"},
                          Case{"both", kAbove | kBelow, L"\u015E\u015F\u015F"}}) {
        SCOPED_TRACE(c.name);
        CImage img = fixer_fields::whiteField(80, 50);
        Field f;
        block(img, f, 'S', 10, 4, 23, 27);
        // Row 28 stays white, so the blob at rows 29 to 32 lies outside the S box, which ends at
        // row 27, and has to be found in the image rather than in the glyph's own ink.
        fixer_fields::ink(img, 14, 29, 17, 32);
        block(img, f, 'q', 30, 4, 43, 27);
        block(img, f, 'y', 50, 4, 63, 27);
        romania(img, f, c.mask);
        EXPECT_EQ(f.str(), c.want);
        // Text and records are held apart and a repair must change both, so the tests compare the
        // two with the same expected string.
        EXPECT_EQ(f.codes(), c.want);
        EXPECT_EQ(f.n, 3);
    }
}

// The 'q' stays only when a mark bit is set and another glyph follows it. Take away either
// condition and it turns into U+015F as usual.
TEST(RomanianLetterFixerTest, GlyphWiderThanTallStopsAtTheMarkRuleUnlessLast) {
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        bool last;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"marks searched, inside", kAbove, false, L"aqa"},
        {"marks searched, last", kAbove, true, L"a\u015F"},
        {"marks not searched, inside", 0, false, L"a\u015Fa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = fixer_fields::whiteField(120, 50);
        Field f;
        block(img, f, 'a', 6, 10, 17, 27);
        block(img, f, 'q', 24, 16, 51, 27); // 28 wide, 12 high
        // Leaving out this letter is what makes the wide 'q' the last glyph; its own box and ink
        // are the same in all three cases.
        if (!c.last)
            block(img, f, 'a', 58, 10, 69, 27);
        romania(img, f, c.mask);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
}

TEST(RomanianLetterFixerTest, DroppedFinalCedillaLetterIsAppended) {
    for (const AOI_OperationMasks mask : {AOI_OperationMasks{0}, kBelow}) {
        SCOPED_TRACE(mask);
        CImage img = fixer_fields::whiteField(120, 60);
        Field f;
        block(img, f, 'd', 6, 4, 17, 29);
        block(img, f, 'e', 22, 14, 33, 29);
        // Set away from 0.5, so that the check on the appended glyph shows a value of its own and
        // not one copied from its neighbour.
        f.glyphs[1].confidence = 0.8f;
        glyph_bitmaps::draw(img, kSCedilla, 40, 4); // the engine did not read it
        romania(img, f, mask);
        if (mask == 0) {
            EXPECT_EQ(f.str(), L"de");
            continue;
        }
        ASSERT_EQ(f.n, 3);
        EXPECT_EQ(f.str(), L"de\u015F");
        EXPECT_EQ(f.codes(), L"de\u015F");
        const OCR_RES& s = f.at(2);
        // The box is measured from ink and takes in the cedilla: 12 columns from 40 end at 51, and
        // 28 rows from 4 end at 31, four rows below the S body's last row, 27.
        EXPECT_EQ(s.left, 40);
        EXPECT_EQ(s.right, 51);
        EXPECT_EQ(s.top, 4);
        EXPECT_EQ(s.bottom, 31);
        EXPECT_FLOAT_EQ(s.confidence, 0.5f);
    }
}

// The split needs no mark bits. It also must not skip the new glyph: were the 'l' passed over
// after insertion, the result would be "ail" instead of "aii".
TEST(RomanianLetterFixerTest, KAfterASmallLetterSplitsAndTheLIsExaminedNext) {
    CImage img = fixer_fields::whiteField(60, 40);
    Field f;
    block(img, f, 'a', 6, 14, 17, 29);
    fixer_fields::ink(img, 22, 4, 24, 29); // the i's stem
    fixer_fields::ink(img, 30, 4, 32, 12); // an l broken in two: a row gap makes it an i
    fixer_fields::ink(img, 30, 17, 32, 29);
    f.add('K', 22, 4, 37, 29);
    f.glyphs[1].confidence = 0.7f;
    romania(img, f, 0);
    ASSERT_EQ(f.n, 3);
    EXPECT_EQ(f.str(), L"aii");
    EXPECT_EQ(f.codes(), L"aii");
    EXPECT_EQ(f.at(1).right, 24);
    // The second record begins at 27, in the white gap between the stem's end at 24 and the next
    // ink at 30. It keeps the K's right edge, rows and confidence, so only the dividing columns
    // are new.
    EXPECT_EQ(f.at(2).left, 27);
    EXPECT_EQ(f.at(2).right, 37);
    EXPECT_FLOAT_EQ(f.at(2).confidence, 0.7f);
    EXPECT_EQ(f.at(2).top, 4);
    EXPECT_EQ(f.at(2).bottom, 29);
}

// The join needs the above bit and depends on the pair. For 'a' and 'i' the boxes must also
// overlap: a second glyph starting at 34 meets the first one's right edge at 35, while one
// starting at 38 does not.
TEST(RomanianLetterFixerTest, PairsOverAMarkShapeAreJoinedEvenWhenTheLetterStays) {
    // Four bars down the centre of the first glyph of the pair: three or more runs in the centre columns
    // but no two strokes below, so the shape test answers without setting a letter.
    struct Case {
        const char* name;
        wchar_t first, second;
        int secondLeft; // the second glyph spans secondLeft .. secondLeft + 3
        AOI_OperationMasks mask;
        bool joined;
    };
    const Case cases[] = {
        {"ci", 'c', 'i', 38, kAbove, true},
        {"c and i circumflex", 'c', L'\u00EE', 38, kAbove, true},
        {"el", 'e', 'l', 38, kAbove, true},
        {"ef", 'e', 'f', 38, kAbove, true},
        {"ai overlapping", 'a', 'i', 34, kAbove, true},
        {"ai apart", 'a', 'i', 38, kAbove, false},
        {"cl is no pair", 'c', 'l', 38, kAbove, false},
        {"marks not searched", 'c', 'i', 38, kBelow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = fixer_fields::whiteField(60, 40);
        Field f;
        block(img, f, 'X', 4, 4, 15, 29);
        for (const int row : {4, 10, 16})
            fixer_fields::ink(img, 20, row, 35, row + 1);
        fixer_fields::ink(img, 20, 24, 35, 29);
        f.add(c.first, 20, 4, 35, 29);
        block(img, f, c.second, c.secondLeft, 4, c.secondLeft + 3, 29);
        romania(img, f, c.mask);
        // A join keeps the first code and drops the second record, so the field shrinks from three
        // glyphs to two.
        const std::wstring want =
            c.joined ? std::wstring{L'X', c.first} : std::wstring{L'X', c.first, c.second};
        EXPECT_EQ(f.str(), want);
        EXPECT_EQ(f.codes(), want);
        if (c.joined) {
            EXPECT_EQ(f.at(1).left, 20);
            // The surviving box grows to cover both glyphs: to 41 when the second starts at 38, to
            // 37 when it starts at 34.
            EXPECT_EQ(f.at(1).right, std::max(35, c.secondLeft + 3));
        }
    }
}

// All cases run with an empty mask, so these repairs rest on the ink alone. Most come in pairs
// with a near miss that must stay as read: the 'U' splits when its right part is 4 columns wide,
// but not when it is 14.
TEST(RomanianLetterFixerTest, LatinRepairsInEveryField) {
    struct Ink {
        int left, top, right, bottom;
    };
    struct Case {
        const char* name;
        wchar_t read;
        Ink box;
        std::vector<Ink> ink;
        const wchar_t* want;
    };
    const Case cases[] = {
        {"t without a cross bar", 't', {20, 4, 31, 29}, {{24, 4, 26, 29}}, L"XlX"},
        {"t with a cross bar", 't', {20, 4, 31, 29}, {{24, 4, 26, 29}, {20, 10, 31, 12}}, L"XtX"},
        {"U that is L and I",
         'U',
         {20, 4, 50, 29},
         {{20, 4, 22, 29}, {20, 27, 43, 29}, {47, 4, 50, 29}},
         L"XLIX"},
        {"U whose right part is wide",
         'U',
         {20, 4, 60, 29},
         {{20, 4, 22, 29}, {20, 27, 43, 29}, {47, 4, 60, 29}},
         L"XUX"},
        {"n much wider than tall", 'n', {20, 14, 55, 29}, {{20, 14, 55, 29}}, L"XriX"},
        {"n without a right stem", 'n', {20, 14, 31, 29}, {{20, 14, 22, 29}, {20, 14, 31, 16}}, L"XrX"},
        {"n with its right stem",
         'n',
         {20, 14, 31, 29},
         {{20, 14, 22, 29}, {20, 14, 31, 16}, {29, 14, 31, 29}},
         L"XnX"},
        {"l broken in two", 'l', {24, 4, 26, 29}, {{24, 4, 26, 8}, {24, 13, 26, 29}}, L"XiX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = fixer_fields::whiteField(120, 50);
        Field f;
        // An X on each side keeps the tested glyph from being first or last, since the end of a
        // field has rules of its own, as the wide 'q' and the appended letter show.
        block(img, f, 'X', 4, 4, 15, 29);
        for (const Ink& k : c.ink)
            fixer_fields::ink(img, k.left, k.top, k.right, k.bottom);
        f.add(c.read, c.box.left, c.box.top, c.box.right, c.box.bottom);
        block(img, f, 'X', c.box.right + 6, 4, c.box.right + 17, 29);
        romania(img, f, 0);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
        // The count must follow a split: "XLIX" and "XriX" have four glyphs though three were
        // read, while "XrX" keeps three.
        EXPECT_EQ(f.n, static_cast<int>(std::wstring(c.want).size()));
        if (std::wstring(c.want) == L"XLIX") {
            EXPECT_EQ(f.at(1).right, 43);
            // The cut falls right after the L's foot, which ends at 43, so the I's box starts at
            // 44 and includes the white columns 44 to 46 ahead of its ink at 47.
            EXPECT_EQ(f.at(2).left, 44);
            EXPECT_EQ(f.at(2).right, 50);
        }
    }
}

// In a place field '0', '8' and '1' become 'O', 'B' and 'i'. The name is matched with its case, so
// "address" gets none of this and reads on like a personal name.
TEST(RomanianLetterFixerTest, PlaceRepairsOnlyInPlaceFields) {
    struct Case {
        const wchar_t* field;
        const wchar_t* want;
    };
    const Case cases[] = {
        {L"Address", L"X OXXXXXBxix"},  {L"POB", L"X OXXXXXBxix"},     {L"Name", L"X 0XXXXX8x1x"},
        {L"LastName", L"X 0XXXXX8x1x"}, {L"address", L"X 0XXXXX8x1x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.field, c.field + wcslen(c.field)));
        CImage img = fixer_fields::whiteField(300, 50);
        Field f;
        const std::wstring read = L"X 0XXXXX8x1x";
        int x = 6;
        for (wchar_t ch : read) {
            // A space gets a record but no ink, because text and records must have the same length
            // for the fixer to work on the field.
            if (ch == ' ')
                f.add(' ', x, 4, x + 7, 27);
            else if (ch == 'x' || ch == '1')
                block(img, f, ch, x, 14, x + (ch == '1' ? 3 : 11), 27);
            else
                block(img, f, ch, x, 4, x + 11, 27);
            x += ch == ' ' ? 8 : 18;
        }
        romania(img, f, 0, c.field);
        EXPECT_EQ(f.str(), c.want);
        EXPECT_EQ(f.codes(), c.want);
    }
}

// 'q' is the probe because it would change under any mask in a readable field. The fixer is called
// directly, since the helper would pass the text and count that belong together.
TEST(RomanianLetterFixerTest, FieldsItCannotReadStayAsTheyAre) {
    CImage img = fixer_fields::whiteField(40, 40);
    Field f;
    block(img, f, 'q', 6, 4, 17, 27);
    CString shorter = L"";
    int n = 1;
    AOI_OperationMasks mask = kBelow;
    wchar_t name[] = L"Name";
    fnQuindle_FixRomania_OcrResults(img, shorter, f.data(), n, mask, 1.0f, name); // text not in step
    EXPECT_EQ(f.at(0).code, 'q');
    n = 0;
    // With a count of zero the record in the array must not be touched, even though the text still
    // holds one letter.
    fnQuindle_FixRomania_OcrResults(img, f.text, f.data(), n, mask, 1.0f, name);
    EXPECT_EQ(f.at(0).code, 'q');
    CImage empty;
    n = 1;
    fnQuindle_FixRomania_OcrResults(empty, f.text, f.data(), n, mask, 1.0f, name);
    EXPECT_EQ(f.str(), L"q");
    EXPECT_EQ(n, 1);
}

TEST(RomanianLetterFixerTest, ProfileRunsAndFlatRuns) {
    using namespace quindle::romanian_fixer;
    // The longest run of non-zero entries, the first of equal length; a one-entry run ends at -1.
    const int twoRuns[] = {0, 2, 5, 0, 1, 1, 7, 0};
    int start = 0, end = 0, peak = 0, value = 0;
    // The bound is inclusive: the run of entries 4 to 6 gives 3 x 3 = 9, which just passes. The
    // peak is an index into the whole profile, 6, not an offset within the run.
    EXPECT_TRUE(LongestInkRun(twoRuns, 8, start, end, peak, value, 9, 0));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(peak, 6);
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(LongestInkRun(twoRuns, 8, start, end, peak, value, 10, 0)); // 3 x 3 < 10
    EXPECT_TRUE(LongestInkRun(twoRuns, 8, start, end, peak, value, 10, 1));
    const int single[] = {0, 0, 4, 0};
    EXPECT_TRUE(LongestInkRun(single, 4, start, end, peak, value, 3, 0));
    EXPECT_EQ(start, 2);
    // A caller must test for -1 before using the end: a width taken as end - start + 1 would come
    // out as -2 here.
    EXPECT_EQ(end, -1);
    const int none[] = {0, 0, 0};
    // Even a bound of -5 does not help a profile without ink, so false also means that there is no
    // run to report.
    EXPECT_FALSE(LongestInkRun(none, 3, start, end, peak, value, -5, 0));

    // A flat stretch of three followed by a stem more than six times as dense.
    const int flatThenStem[] = {1, 2, 2, 2, 13, 3};
    // Index 2 is the middle of the three equal entries, and the stem passes because 13 > 6 x 2.
    // With 12 in its place the test fails, and a failed search returns the last index, count - 1:
    // 5, 4 and 1 in the calls that follow.
    EXPECT_EQ(FindFlatRunBeforeStem(flatThenStem, 6, 0), 2);
    EXPECT_EQ(FindFlatRunBeforeStem(flatThenStem, 6, 2), 5); // only k > from counts
    const int flatNoStem[] = {2, 2, 2, 12, 0};
    EXPECT_EQ(FindFlatRunBeforeStem(flatNoStem, 5, 0), 4);
    EXPECT_EQ(FindFlatRunBeforeStem(flatNoStem, 2, 0), 1);

    // Column profile of a drawn box: run from entry 1 to the entry before the first empty column.
    CImage img = fixer_fields::whiteField(20, 20);
    fixer_fields::ink(img, 3, 2, 3, 9);  // column 3: 8 rows
    fixer_fields::ink(img, 4, 2, 5, 4);  // columns 4, 5: 3 rows
    // This column is denser than column 3, so a maximum of 8 proves that the peak is taken from
    // the first run alone.
    fixer_fields::ink(img, 8, 2, 8, 12); // after an empty column: not in the run
    int hist[16] = {};
    int maxVal = -1, maxIdx = -1, runStart = -1, runEnd = -1;
    InkProfileRun(img, hist, 8, 2, 12, 2, 9, maxVal, maxIdx, runStart, runEnd, true);
    // Entry 0 stands for column 2, so the run 1 to 3 is columns 3 to 5, and the peak at entry 1 is
    // column 3 with its rows 2 to 9.
    EXPECT_EQ(runStart, 1);
    EXPECT_EQ(runEnd, 3);
    EXPECT_EQ(maxVal, 8);
    EXPECT_EQ(maxIdx, 1);
    maxVal = -1;
    InkProfileRun(img, hist, 8, 5, 5, 2, 9, maxVal, maxIdx, runStart, runEnd, true); // y0 >= y1
    EXPECT_EQ(maxVal, -1);
    // The size of 513 must be refused before anything is written, as hist holds only 16 entries.
    // The -1 left in maxVal by the previous refused call serves as the probe again.
    InkProfileRun(img, hist, 513, 2, 12, 2, 9, maxVal, maxIdx, runStart, runEnd, true);
    EXPECT_EQ(maxVal, -1);
}

// The two shapes are told apart by where the strokes meet: the breve has two arms at the top that
// close below, the circumflex one apex that opens into two.
TEST(RomanianLetterFixerTest, BreveArmsAgainstACircumflexApex) {
    const Bitmap breve = {
        "..11......11..", "..11......11..", "..11......11..", "...11....11...",
        "....111111....", "..............", "..............", "..............",
    };
    const Bitmap circumflex = {
        "......11......", ".....1111.....", "....11..11....", "...11....11...",
        "..11......11..", "..............", "..............", "..............",
    };
    CImage b = glyph_bitmaps::field(breve, 4);
    CImage c = glyph_bitmaps::field(circumflex, 4);
    // The box spans the 14 drawn columns, 4 to 17, and six rows, 4 to 9, so it holds the five
    // inked rows and one blank row under them.
    EXPECT_EQ(quindle::romanian_fixer::bIsBreveMark(b, 4, 17, 4, 9), quindle::romanian_fixer::kBreve);
    EXPECT_NE(quindle::romanian_fixer::bIsBreveMark(c, 4, 17, 4, 9), quindle::romanian_fixer::kBreve);
    EXPECT_EQ(quindle::romanian_fixer::bIsBreveMark(c, 4, 17, 4, 9), quindle::romanian_fixer::kNotBreve);
    CImage blank = fixer_fields::whiteField(20, 20);
    // An area without ink has no arms to find and must give a plain no.
    EXPECT_EQ(quindle::romanian_fixer::bIsBreveMark(blank, 2, 17, 2, 9), quindle::romanian_fixer::kNotBreve);
}

} // namespace
