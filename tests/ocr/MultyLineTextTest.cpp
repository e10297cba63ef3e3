// The multi-line text builders over a table of areas read by a scripted engine: segments and passes, the
// column merge with its vote, spaces from gaps, line breaks, the record fields and the glyph fixes.
#include "QuindleOcr.h"

#include "OCR_CdetectTags.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "ocr/PassMerge.h"
#include "state/OcrFrontState.h"
#include "support/ScriptedOcrEngine.h"

#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Glyphs 17 pixels wide (right - left = 16) of the default width give a space unit of 16 x 25 / 20 = 20.
OCR_RES wide(wchar_t c, int left, float conf = 0.9f) {
    return ScriptedGlyph(c, left, left + 16, conf);
}

// One area of the table: segment number, pass (plane), image path, rectangle.
struct Area {
    int segment, pass;
    std::wstring path;
    RECT rect = {0, 0, 100, 20};
    AOI_OperationMasks mask = 0;
    CImage* field = nullptr;
    int kind = 0;
};

// A test adds areas, scripts a reading for each path, runs a builder and looks at the records. The
// area table is global, so it is emptied before and after each test, and tests that loop over
// cases empty it again for each case.
class MultyLineTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnQuindle_Init_AOIs();
        restart();
    }
    void TearDown() override { fnQuindle_Init_AOIs(); }

    // A fresh engine, as the driver of `type`, with an empty script.
    void restart(int type = kOcrTesseract) {
        // The old engine has to be destroyed before the new one is constructed; a plain assignment
        // would construct the new one first and run the old destructor after it.
        m_engine.reset();
        m_engine = std::make_unique<ScriptedOcrEngine>(std::initializer_list<int>{type});
        // A failed assertion here leaves only this function, not the test that called it.
        ASSERT_TRUE(fnQuindle_InitOcr(type, CString(L"/ocr")));
    }
    // The reference is good only until the next restart(), so tests take it afterwards.
    ScriptedOcrEngine& engine() { return *m_engine; }

    // Field name and allowed characters are the same for every area; a test that needs others
    // writes them into g_aoiTable after the call.
    void add(const Area& a) {
        CImage blank(2, 2, 8), colour(2, 2, 24);
        fnQuindle_Add_AOI(a.rect, a.kind, a.mask, a.path.c_str(), L"Name",
                          L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", a.segment, a.pass, 0.0f,
                          a.field ? *a.field : blank, colour, 1.0f, 0, nullptr);
    }
    void answer(const std::wstring& path, std::vector<OCR_RES> glyphs) {
        engine().AnswerFile(path.c_str(), ScriptedReading::Of(std::move(glyphs)));
    }
    // The false argument makes the builders read the areas by path; the field images are read only
    // when it is true.
    int build(bool medical = false) {
        return medical ? fnQuindle_Build_MultyLineText_ForMedical(false, records)
                       : fnQuindle_Build_MultyLineText(false, records);
    }
    static std::wstring codes(const OCR_SEG_RESULTS& r) {
        std::wstring s;
        for (int i = 0; i < r.nGlyphs; ++i)
            s += static_cast<wchar_t>(r.pGlyphs[i].code);
        return s;
    }

    std::unique_ptr<ScriptedOcrEngine> m_engine;
    // One entry for each segment, counted from 0 in the order of the results.
    OCR_SEG_RESULTS records[8];
};

} // namespace

// With no areas both forms return 0 and leave the caller's record as it was, yet the time is still
// traced.
TEST_F(MultyLineTextTest, EmptyTableWritesNothing) {
    records[0].text = L"kept";
    TraceCapture trace;
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(build(true), 0);
    EXPECT_EQ(records[0].text, L"kept");
    EXPECT_EQ(records[0].nGlyphs, 0);
    EXPECT_TRUE(trace.contains("Total OCR Time = "));
    EXPECT_TRUE(engine().Reads().empty());
}

// Passes 0 and 1 of segment 0 give one record. Its rectangle is the union of both areas: left
// min(10, 8) = 8, top min(5, 6) = 5, right max(50, 40) = 50, bottom max(25, 30) = 30. The other
// fields come from the later area alone.
TEST_F(MultyLineTextTest, OneRecordPerSegmentWithTheLastAreasFields) {
    add({0, 0, L"/r/a0.bmp", {10, 5, 50, 25}});
    add({0, 1, L"/r/a1.bmp", {8, 6, 40, 30}});
    add({1, 0, L"/r/b0.bmp", {0, 40, 60, 60}});
    // These values are set on entry 1 only, so record 0 can have them from nowhere but the last
    // area of its segment.
    g_aoiTable[1].charHeight = 22.0f;
    g_aoiTable[1].charWidth = 11.0f;
    g_aoiTable[1].lineValue = 7;
    g_aoiTable[1].lineInt2 = 9;
    g_aoiTable[1].fieldName = L"Address1";
    answer(L"/r/a0.bmp", {wide('A', 0), wide('B', 20)});
    // Each glyph lies one pixel beside its partner in the first pass, so the passes merge into two
    // columns and not four.
    answer(L"/r/a1.bmp", {wide('A', 1), wide('B', 21)});
    answer(L"/r/b0.bmp", {wide('C', 0)});
    ASSERT_EQ(build(), 2);
    EXPECT_EQ(records[0].text, L"AB");
    EXPECT_EQ(records[0].nGlyphs, 2);
    EXPECT_EQ(records[0].fieldName, L"Address1");
    EXPECT_EQ(records[0].areaName, L"/r/a1.bmp");
    EXPECT_EQ(records[0].heightMeasure, 22.0f);
    EXPECT_EQ(records[0].widthMeasure, 11.0f);
    EXPECT_EQ(records[0].chainRef, 7);
    EXPECT_EQ(records[0].chainValue, 9);
    EXPECT_EQ(records[0].left, 8);
    EXPECT_EQ(records[0].top, 5);
    EXPECT_EQ(records[0].right, 50);
    EXPECT_EQ(records[0].bottom, 30);
    EXPECT_EQ(records[1].text, L"C");
    EXPECT_EQ(records[1].left, 0);
    EXPECT_EQ(records[1].bottom, 60);
    // Every area is read once, with the builders' arguments.
    const auto reads = engine().Reads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].capacity, 5000);
    EXPECT_EQ(reads[0].form, OcrReadForm::Glyphs);
    EXPECT_EQ(reads[0].allowed, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

// A kind other than 0 ends the walk over the table: the area of kind 3 is not read, and neither is
// the one behind it, although its own kind is 0.
TEST_F(MultyLineTextTest, AnAreaKindEndsTheTable) {
    add({0, 0, L"/r/a.bmp"});
    add({1, 0, L"/r/b.bmp"});
    g_aoiTable[1].kind = 3;
    add({2, 0, L"/r/c.bmp"});
    answer(L"/r/a.bmp", {wide('A', 0)});
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(engine().Reads().size(), 1u);
}

// The general form lets two agreeing passes win and falls back on confidence when all readings
// differ. The medical form goes by confidence alone, so in the first case the B at 0.95 beats two
// readings of 8. With two passes there is no majority, and at equal confidence the lower pass wins
// in both forms.
TEST_F(MultyLineTextTest, ColumnChoice) {
    struct Case {
        const char* name;
        std::vector<std::pair<wchar_t, float>> passes; // one glyph per pass, over one place
        wchar_t general, medical;
    } cases[] = {
        {"two agreeing passes outvote a more confident third",
         {{'8', 0.6f}, {'B', 0.95f}, {'8', 0.7f}},
         '8',
         'B'},
        {"all three agree", {{'8', 0.6f}, {'8', 0.95f}, {'8', 0.7f}}, '8', '8'},
        {"three different readings: the most confident", {{'8', 0.6f}, {'B', 0.95f}, {'3', 0.7f}}, 'B', 'B'},
        {"two passes: the more confident", {{'O', 0.6f}, {'0', 0.8f}}, '0', '0'},
        {"two passes of equal confidence: the lower pass", {{'O', 0.8f}, {'0', 0.8f}}, 'O', 'O'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_Init_AOIs();
        restart();
        for (size_t q = 0; q < c.passes.size(); ++q) {
            const std::wstring path = L"/r/p" + std::to_wstring(q) + L".bmp";
            add({0, static_cast<int>(q), path});
            // The left edges 2, 3 and 4 differ a little but overlap, so the glyphs fall into one
            // column and compete.
            engine().AnswerFile(
                path.c_str(),
                ScriptedReading::Of({wide(c.passes[q].first, 2 + static_cast<int>(q), c.passes[q].second)}));
        }
        ASSERT_EQ(build(), 1);
        EXPECT_EQ(records[0].text.str(), std::wstring(1, c.general));
        ASSERT_EQ(records[0].nGlyphs, 1);
        // The agreeing pair gives its more confident member.
        if (c.general == '8' && c.medical == 'B') {
            // The record keeps 0.7, the better of the two readings of 8, and not the 0.95 of the
            // outvoted B.
            EXPECT_FLOAT_EQ(records[0].pGlyphs[0].confidence, 0.7f);
        }
        ASSERT_EQ(build(true), 1);
        EXPECT_EQ(records[0].text.str(), std::wstring(1, c.medical));
    }
}

// The gap runs from the first column's right bound, 16 - 1 = 15, to the next left edge, and only
// whole units of 20 count: 50 / 20 gives two spaces, 19 / 20 none and 20 / 20 one.
TEST_F(MultyLineTextTest, GapsBecomeSpacesOfTheMeanGlyphWidth) {
    struct Case {
        const char* name;
        int secondLeft;
        std::wstring text;
    } cases[] = {
        {"2.5 units: two spaces", 15 + 50, L"A  B"},
        {"just below one unit: none", 15 + 19, L"AB"},
        {"one unit: one space", 15 + 20, L"A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_Init_AOIs();
        add({0, 0, L"/r/gap.bmp"});
        restart();
        engine().AnswerFile(L"/r/gap.bmp", ScriptedReading::Of({wide('A', 0), wide('B', c.secondLeft)}));
        ASSERT_EQ(build(), 1);
        EXPECT_EQ(records[0].text.str(), c.text);
        EXPECT_FLOAT_EQ(g_passStore.meanGlyphWidth, 20.0f);
        if (c.text == L"A  B") {
            // Spaces span one unit each from the right bound of the first column (its right edge less 1).
            EXPECT_EQ(records[0].pGlyphs[1].left, 16);
            EXPECT_EQ(records[0].pGlyphs[1].right, 35);
            EXPECT_EQ(records[0].pGlyphs[2].left, 36);
            EXPECT_EQ(records[0].pGlyphs[2].right, 55);
        }
    }
}

TEST_F(MultyLineTextTest, NarrowGlyphsGiveTheSmallestSpaceUnit) {
    // Glyphs 3 pixels wide measure 2 x 25 / 20 = 2.5 units, below the least space unit of 5: gaps are
    // counted in units of 5.
    add({0, 0, L"/r/narrow.bmp"});
    // The A's right bound is 2 - 1 = 1, so the gap to the B is 12 - 1 = 11. In units of 5 that is
    // 2.2 and gives two spaces; in the medical form's units of 2.5 it is 4.4 and gives four.
    answer(L"/r/narrow.bmp", {ScriptedGlyph('A', 0, 2), ScriptedGlyph('B', 1 + 11, 14)});
    ASSERT_EQ(build(), 1);
    EXPECT_FLOAT_EQ(g_passStore.meanGlyphWidth, 5.0f);
    // The first column's right bound is the glyph's right edge less 1, which leaves a glyph 3 pixels wide
    // to open the next column too; it is merged once.
    EXPECT_EQ(records[0].text, L"A  B");
    // The medical form counts in the plain mean: 4 units of 2.5.
    ASSERT_EQ(build(true), 1);
    EXPECT_FLOAT_EQ(g_passStore.meanGlyphWidth, 2.5f);
    EXPECT_EQ(records[0].text, L"A    B");
}

// A line break ends the reading of a pass, and what follows it is lost. The general form makes an
// exception for a break in first place when more glyphs follow: with three glyphs it counts as a
// space, which is then dropped at the start of the text, but with two it ends the pass. The
// medical form has no such exception, so the same reading gives an empty text.
TEST_F(MultyLineTextTest, LineBreaks) {
    struct Case {
        const char* name;
        std::wstring reading;
        std::wstring general, medical;
    } cases[] = {
        {"a line break ends the pass", L"AB\rCD", L"AB", L"AB"},
        {"a leading line break of a longer pass stands for a space", L"\rAB", L"AB", L""},
        {"a leading line break of a short pass ends it", L"\rA", L"", L""},
        {"only spaces and line breaks", L"  \r", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_Init_AOIs();
        add({0, 0, L"/r/lines.bmp"});
        restart();
        std::vector<OCR_RES> glyphs;
        for (size_t i = 0; i < c.reading.size(); ++i)
            glyphs.push_back(wide(c.reading[i], 20 * static_cast<int>(i)));
        engine().AnswerFile(L"/r/lines.bmp", ScriptedReading::Of(glyphs));
        // A segment whose text comes out empty still counts as a record.
        ASSERT_EQ(build(), 1);
        EXPECT_EQ(records[0].text.str(), c.general);
        ASSERT_EQ(build(true), 1);
        EXPECT_EQ(records[0].text.str(), c.medical);
    }
}

// Both areas have segment 0 and pass 0, so they do not vote: the X is dropped and only the second
// reading is left. The rectangle still joins both areas, left and bottom from the first, top and
// right from the second.
TEST_F(MultyLineTextTest, ALaterReadingOfTheSamePassReplacesTheEarlier) {
    add({0, 0, L"/r/first.bmp", {10, 10, 30, 30}});
    add({0, 0, L"/r/second.bmp", {40, 5, 90, 20}});
    answer(L"/r/first.bmp", {wide('X', 0)});
    answer(L"/r/second.bmp", {wide('Y', 0), wide('Z', 20)});
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].text, L"YZ");
    EXPECT_EQ(records[0].left, 10);
    EXPECT_EQ(records[0].top, 5);
    EXPECT_EQ(records[0].right, 90);
    EXPECT_EQ(records[0].bottom, 30);
    EXPECT_EQ(records[0].areaName, L"/r/second.bmp");
}

TEST_F(MultyLineTextTest, AReusedRecordReleasesItsOldGlyphs) {
    add({0, 0, L"/r/a.bmp"});
    answer(L"/r/a.bmp", {wide('A', 0), wide('B', 20)});
    // The general builder takes over what a record holds and replaces it, so a caller's old list
    // must come from new[] or be null.
    records[0].pGlyphs = new OCR_RES[7];
    records[0].nGlyphs = 7;
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].nGlyphs, 2);
    EXPECT_EQ(codes(records[0]), L"AB");
    // A segment that read nothing keeps its record, without glyphs.
    engine().AnswerFile(L"/r/a.bmp", ScriptedReading::Code(-3));
    engine().AnswerFile(L"/r/a.bmp", ScriptedReading::Code(-3));
    build();
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].nGlyphs, 0);
    EXPECT_EQ(records[0].pGlyphs, nullptr);
    EXPECT_EQ(records[0].text, L"");
}

// The medical form writes the text but leaves the glyph list alone. Here the text has 2 characters
// and the old list 3 entries, so glyphs must not be looked up by their position in the text after
// a medical run.
TEST_F(MultyLineTextTest, MedicalRecordsKeepTheirGlyphs) {
    add({0, 0, L"/r/a.bmp"});
    answer(L"/r/a.bmp", {wide('A', 0), wide('B', 20)});
    records[0].pGlyphs = new OCR_RES[3];
    records[0].pGlyphs[0].code = 'q';
    records[0].nGlyphs = 3;
    ASSERT_EQ(build(true), 1);
    EXPECT_EQ(records[0].text, L"AB");
    EXPECT_EQ(records[0].nGlyphs, 3);
    EXPECT_EQ(records[0].pGlyphs[0].code, 'q');
}

// Codes up to 255 are read as Windows-1252 for the text: 0x80 becomes 0x20AC, while 0xE9 has the
// same value in Unicode. Larger codes pass unchanged, so two different codes end as the same euro
// sign.
TEST_F(MultyLineTextTest, TextTakesCodesAbove255AsThemselves) {
    const wchar_t alef = 0x05D0;
    add({0, 0, L"/r/codes.bmp"});
    // 0x80 is the euro sign of Windows-1252; 0x20AC the euro sign itself.
    answer(L"/r/codes.bmp", {wide(alef, 0), wide(0xE9, 20), wide(0x80, 40), wide(0x20AC, 60)});
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].text.str(), (std::wstring{alef, 0xE9, 0x20AC, 0x20AC}));
}

TEST_F(MultyLineTextTest, ReadingsBeyond500GlyphsAreCut) {
    // At a pitch of 20 the gap is 20 - 15 = 5, less than a unit, so no spaces arise and the limit
    // meets the 600 glyphs themselves.
    add({0, 0, L"/r/long.bmp", {0, 0, 30000, 20}});
    std::vector<OCR_RES> glyphs;
    for (int i = 0; i < 600; ++i)
        glyphs.push_back(wide(static_cast<wchar_t>('A' + i % 26), 20 * i));
    answer(L"/r/long.bmp", glyphs);
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].nGlyphs, 500);
    EXPECT_EQ(records[0].text.GetLength(), 500);
    // With the gaps as spaces, the merged list fills at 500 too.
    glyphs.clear();
    // At a pitch of 40 the gap is 40 - 15 = 25, one space. The 300 glyphs and 299 spaces would
    // make 599 entries, so the limit holds for glyphs and spaces together.
    for (int i = 0; i < 300; ++i)
        glyphs.push_back(wide('W', 40 * i));
    engine().AnswerFile(L"/r/long.bmp", ScriptedReading::Of(glyphs));
    engine().AnswerFile(L"/r/long.bmp", ScriptedReading::Of(glyphs));
    build();
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].nGlyphs, 500);
}

// The Hebrew letters are appended to the area's own characters, and the pound and euro signs come
// last, so a long list loses the additions first.
TEST_F(MultyLineTextTest, AbbyyFieldsAlsoAllowHebrewAndOnRequestTheCurrencies) {
    restart(kOcrAbbyy);
    ScriptedOcrEngine& abbyy = engine();
    add({0, 0, L"/r/a.bmp"});
    g_aoiTable[0].charSet = CString(std::wstring(250, L'7'));
    build();
    // The switch is global and is turned off again below, so that later tests do not get the
    // currencies.
    fnQuindle_SetLocateCurrenciesSymbols(true);
    g_aoiTable[0].charSet = L"0123";
    build();
    fnQuindle_SetLocateCurrenciesSymbols(false);
    const auto reads = abbyy.Reads();
    ASSERT_EQ(reads.size(), 2u);
    // 250 allowed characters and the first 5 of the Hebrew letters: the buffer holds 255.
    EXPECT_EQ(reads[0].allowed.GetLength(), 255);
    // The appended letters start at 0x05D0 in position 250, so position 254 holds 0x05D0 + 4 =
    // 0x05D4.
    EXPECT_EQ(reads[0].allowed[254], 0x05D4);
    EXPECT_EQ(reads[1].allowed.GetLength(), 4 + 29 + 2);
    EXPECT_EQ(reads[1].allowed.Right(2), L"\u00A3\u20AC");
    EXPECT_TRUE(reads[0].option); // the single-block flag
}

TEST_F(MultyLineTextTest, FromImageReadsTheFieldImages) {
    restart(kOcrVorn);
    ScriptedOcrEngine& vorn = engine();
    // The scripted answer is found by image size, so the field must be exactly 64 x 18. No answer
    // is scripted for the path.
    CImage field(64, 18, 8);
    add({0, 0, L"/r/a.bmp", {0, 0, 63, 17}, 0, &field});
    vorn.AnswerImage(64, 18, ScriptedReading::Of({wide('Q', 0)}));
    // Called directly because build() passes false, which would read the file.
    ASSERT_EQ(fnQuindle_Build_MultyLineText(true, records), 1);
    EXPECT_EQ(records[0].text, L"Q");
    const auto reads = vorn.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].kind, ScriptedOcrCall::Image);
    EXPECT_EQ(reads[0].imageWidth, 64);
}

// The bar fills columns 18 to 20 and rows 5 to 34, the right edge of the glyph's box over its full
// height. Bit 0x400 turns the shape test on, and 0x800 only chooses between 1 and J as the result;
// on its own it leaves the 3 as read.
TEST_F(MultyLineTextTest, ShapeTestOfThreesOnRequest) {
    // A field with a '3' whose right stroke is one straight bar.
    CImage field(30, 40, 8);
    field.Set(255);
    for (int y = 5; y <= 34; ++y)
        for (int x = 18; x <= 20; ++x)
            *field.GetPtrXY(x, y) = 0;
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        wchar_t code;
    } cases[] = {{"with 0x400 and 0x800", 0x400 | 0x800, '1'},
                 {"with 0x400", 0x400, 'J'},
                 {"without 0x400", 0x800, '3'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_Init_AOIs();
        restart();
        // The shape test looks at the pixels, so this area gets the drawn field and not the blank
        // image.
        add({0, 0, L"/r/three.bmp", {0, 0, 29, 39}, c.mask, &field});
        engine().AnswerFile(L"/r/three.bmp", ScriptedReading::Of({ScriptedGlyph('3', 8, 20, 0.9f, 5, 34)}));
        ASSERT_EQ(build(), 1);
        EXPECT_EQ(records[0].text.str(), std::wstring(1, c.code));
        // Text and glyph list have to change together.
        EXPECT_EQ(records[0].pGlyphs[0].code, c.code);
        // The medical form runs no glyph fix.
        ASSERT_EQ(build(true), 1);
        EXPECT_EQ(records[0].text, L"3");
    }
}

// The mark is matched to a letter by place: it spans columns 22 to 34, inside the U at 20 to 36,
// so only that letter changes. Mask bit 0x200 asks for the fix.
TEST_F(MultyLineTextTest, GermanUmlautsOnRequest) {
    // The list of marks is global, so it is cleared before the test and again after it.
    g_detectTags.ClearTags();
    // Segment number 4: a two-dot mark over the U.
    const RECT mark{22, -6, 34, -1};
    // The mark carries segment number 4 and the area is added with the same number. As the only
    // segment it still fills record 0, since records are not indexed by segment number.
    g_detectTags.AddTag(4, &mark, 1, 0, kTagDiaeresis, 0, -1, -1);
    add({4, 0, L"/r/name.bmp", {0, 0, 130, 20}, 0x200});
    std::vector<OCR_RES> glyphs;
    const std::wstring word = L"MULLER";
    for (size_t i = 0; i < word.size(); ++i)
        glyphs.push_back(
            ScriptedGlyph(word[i], 20 * static_cast<int>(i), 20 * static_cast<int>(i) + 16, 0.9f, -4, 20));
    engine().AnswerFile(L"/r/name.bmp", ScriptedReading::Of(L"MULLER", glyphs));
    ASSERT_EQ(build(), 1);
    EXPECT_EQ(records[0].text, L"M\u00DCLLER");
    EXPECT_EQ(records[0].pGlyphs[1].code, 0x00DC);
    g_detectTags.ClearTags();
}
