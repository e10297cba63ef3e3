// One OCR run per language over the table of areas: namesake fields merged by majority, the page laid out
// left- or right-aligned, the page file per engine, characters handed out by band, and the confusion
// table of disallowed characters.
#include "ocr/MergeByLanguage.h"

#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"
#include "support/ScriptedOcrEngine.h"

#include "EngineFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ocrtest;

// A white 8-bit field of w x h with black columns x0..x1 (all rows).
CImage field(int w, int h, int x0, int x1) {
    // Columns beyond the right edge are clipped, but x0 must not be negative. Every row is the
    // same, so a test may look at any one of them.
    CImage img(w, h, 8);
    img.Set(255);
    for (int y = 0; y < h; ++y)
        for (int x = x0; x <= x1 && x < w; ++x)
            *img.GetPtrXY(x, y) = 0;
    return img;
}

// The area table and the results folder are global, so each test starts from an empty table and a
// folder of its own, and the old folder is put back afterwards.
class MergeByLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnQuindle_Init_AOIs();
        m_saved = g_resultsFolder;
        // The closing slash is needed because page() appends the file name directly.
        g_resultsFolder = CString((dir.wide().GetString() + std::wstring(L"/")).c_str());
    }
    void TearDown() override {
        g_resultsFolder = m_saved;
        fnQuindle_Init_AOIs();
    }
    // The language travels as byte 4 of the settings block, so it must fit in one byte. The path
    // built from the name is what a segment later reports as its area name.
    void add(const wchar_t* name, int lang, const CImage& image, const wchar_t* chars = L"ABC0O",
             AOI_OperationMasks mask = 0) {
        unsigned char block[16] = {};
        block[4] = static_cast<unsigned char>(lang);
        CImage img(image), colour(2, 2, 24);
        const std::wstring path = std::wstring(L"/r/") + name + L".bmp";
        fnQuindle_Add_AOI(RECT{0, 0, 10, 10}, 0, mask, path.c_str(), name, chars, 0, 0, 0.0f, img, colour,
                          1.0f, 0, block);
    }
    // Gives the full path of a page file, used both to script the engine's answer and to load the
    // written page.
    std::wstring page(const wchar_t* name) const { return g_resultsFolder.GetString() + std::wstring(name); }

    TempFolder dir;
    CString m_saved;
    OCR_SEG_RESULTS segments[8];
};

} // namespace

// Two namesakes have no majority, so ink in either image counts; with three, a pixel needs ink in
// two of them. In the second case column 6 is black in the first and second image and column 13 in
// the second and third, while columns 2 and 17 are black in one image only and come out white.
TEST_F(MergeByLanguageTest, NamesakesMergeByMajority) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> inks; // the black columns of each namesake
        std::vector<int> black, white;         // columns of the merged image
    } cases[] = {
        {"two: either image", {{0, 4}, {10, 14}}, {2, 12}, {7, 18}},
        {"three: two of them", {{0, 9}, {5, 14}, {12, 19}}, {6, 13}, {2, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own table, so the areas of the case before have to go first.
        fnQuindle_Init_AOIs();
        for (auto [x0, x1] : c.inks)
            add(L"Name", 0, field(20, 8, x0, x1));
        // A wider area with another name: it must neither widen the result beyond 20 nor be marked
        // as done.
        add(L"Other", 0, field(30, 8, 0, 0));
        uint8_t done[kMaxAois] = {};
        int w = 0, h = 0;
        FieldImageSize(0, w, h, done);
        EXPECT_EQ(w, 20);
        for (size_t k = 1; k < c.inks.size(); ++k)
            EXPECT_EQ(done[k], 1);
        EXPECT_EQ(done[c.inks.size()], 0);
        // MergeFieldImages gets flags of its own, since FieldImageSize has already marked the
        // namesakes in the first array.
        uint8_t done2[kMaxAois] = {};
        CImage merged;
        MergeFieldImages(0, merged, done2);
        ASSERT_EQ(merged.GetWidth(), 20);
        for (int x : c.black)
            EXPECT_EQ(*merged.GetPtrXY(x, 3), 0) << x;
        for (int x : c.white)
            EXPECT_EQ(*merged.GetPtrXY(x, 3), 255) << x;
    }
}

// Each page keeps 10 white pixels around its fields and 20 between them. The Latin page is 40 + 2
// x 10 = 60 wide and 10 + 10 + 20 + 10 + 10 = 50 high; the Hebrew one is 50 + 2 x 10 = 70 wide. A
// field is shifted so that its ink, not its image edge, meets the margin.
TEST_F(MergeByLanguageTest, PagesAreLaidOutPerLanguageAndReadOnce) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    add(L"Latin1", 0, field(40, 10, 5, 20));
    // The Hebrew area stands between the two Latin ones, so the results show grouping by language:
    // both Latin segments come first, although Latin2 was added last.
    add(L"Hebrew", 26, field(50, 12, 8, 30), L"\u05D0\u05D1");
    add(L"Latin2", 0, field(30, 10, 3, 9));
    // Latin page: bands at y 10..20 and 30..40.
    engine.AnswerFile(page(L"Merge_0.Bmp").c_str(),
                      ScriptedReading::Of({ScriptedGlyph('A', 10, 20, 0.9f, 11, 19), ScriptedGlyph(13, 0, 0),
                                           ScriptedGlyph('0', 10, 16, 0.9f, 31, 39)}));
    engine.AnswerFile(page(L"Merge_26.Bmp").c_str(),
                      ScriptedReading::Of({ScriptedGlyph(' ', 0, 5, 0.9f, 11, 20),
                                           ScriptedGlyph(L'\u05D0', 20, 30, 0.9f, 11, 20),
                                           ScriptedGlyph(' ', 40, 45, 0.9f, 11, 20)}));
    ASSERT_EQ(fnQuindle_MergeGliphsByLanguage(segments), 3);
    EXPECT_EQ(segments[0].fieldName, L"Latin1");
    EXPECT_EQ(segments[0].text, L"A");
    EXPECT_EQ(segments[1].fieldName, L"Latin2");
    EXPECT_EQ(segments[1].areaName, L"/r/Latin2.bmp");
    EXPECT_EQ(segments[1].text, L"0");
    EXPECT_EQ(segments[2].text, L"\u05D0");
    // The spaces before and after the letter are dropped from the glyphs as well as from the text.
    ASSERT_EQ(segments[2].nGlyphs, 1);
    EXPECT_EQ(g_nOcrLang[0], 0);
    // Three fields need two reads, one for each language page.
    ASSERT_EQ(engine.Reads().size(), 2u);
    EXPECT_EQ(engine.Reads()[0].allowed, L"ABC0O");
    // Latin fields start their ink at column 10; the Hebrew one ends it 10 pixels before the right edge.
    CImage latin, hebrew;
    ASSERT_NE(latin.ImportFile(page(L"Merge_0.Bmp").c_str()), 0);
    ASSERT_NE(hebrew.ImportFile(page(L"Merge_26.Bmp").c_str()), 0);
    EXPECT_EQ(latin.GetWidth(), 60);
    EXPECT_EQ(latin.GetHeight(), 50);
    EXPECT_EQ(FirstInkColumn(latin), 10);
    // Row 35 lies in the second band: the ink of Latin2, which began at column 3 of its field, has
    // also moved to column 10.
    EXPECT_EQ(*latin.GetPtrXY(10, 35), 0);
    EXPECT_EQ(hebrew.GetWidth(), 70);
    EXPECT_EQ(LastInkColumn(hebrew), 70 - 10);
}

// With no allowed characters the page is still written and the segment still counted, but the
// engine is not asked. The old text must be cleared, or it would pass for a result of this run.
TEST_F(MergeByLanguageTest, LanguageWithoutCharactersGetsAPageButNoRead) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    add(L"Name", 3, field(40, 10, 5, 20), L"");
    segments[0].text = L"old";
    ASSERT_EQ(fnQuindle_MergeGliphsByLanguage(segments), 1);
    EXPECT_TRUE(fs::exists(dir.file("Merge_3.Bmp")));
    EXPECT_TRUE(engine.Reads().empty());
    EXPECT_EQ(segments[0].text, L"");
    EXPECT_EQ(segments[0].nGlyphs, 0);
}

// The Ligature driver is given the page as a .tif file with one bit per pixel, where the tests
// above find a .Bmp file; the path it reads must be the one that was written.
TEST_F(MergeByLanguageTest, LigaturePageIsOneBitTiff) {
    ScriptedOcrEngine engine({kOcrLigature});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrLigature, CString(L"/ocr")));
    add(L"Name", 0, field(40, 10, 5, 20));
    fnQuindle_MergeGliphsByLanguage(segments);
    CImage tif;
    ASSERT_NE(tif.ImportFile(page(L"Merge_0.tif").c_str()), 0);
    EXPECT_EQ(tif.GetBitCount(), 1);
    ASSERT_EQ(engine.Reads().size(), 1u);
    EXPECT_EQ(engine.Reads()[0].file, page(L"Merge_0.tif").c_str());
}

// A replacement is made only if the area allows it: o becomes O where only O is allowed, but 0
// where both are. A character without an allowed replacement stays, as g and X do with ABC, so the
// result can still hold disallowed characters. In S5 the S becomes 5 and the allowed 5 is left
// alone.
TEST_F(MergeByLanguageTest, DisallowedCharactersTakeTheirFirstAllowedReplacement) {
    struct Case {
        const wchar_t *text, *allowed, *expected;
    } cases[] = {
        {L"0", L"ABO", L"O"}, {L"o", L"O", L"O"},   {L"o", L"0O", L"0"},
        {L"g", L"ABC", L"g"}, {L"X", L"ABC", L"X"}, {L"S5", L"5", L"55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<char>(c.text[0]) << " in " << static_cast<char>(c.allowed[0]));
        OCR_SEG_RESULTS seg;
        seg.text = c.text;
        seg.nGlyphs = static_cast<int>(std::wcslen(c.text));
        // The glyph list matches the text one to one, since a replacement has to change both.
        seg.pGlyphs = new OCR_RES[seg.nGlyphs];
        for (int i = 0; i < seg.nGlyphs; ++i)
            seg.pGlyphs[i] = ScriptedGlyph(c.text[i], i * 10, i * 10 + 8);
        ReplaceDisallowedChars(seg, c.allowed);
        EXPECT_EQ(seg.text, c.expected);
        EXPECT_EQ(seg.pGlyphs[0].code, c.expected[0]);
    }
}
