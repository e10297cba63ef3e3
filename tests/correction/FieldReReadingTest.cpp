// Field re-reading: the uncovered share of a text line (spots of a chain of the contour store against
// the glyphs read), the three-copy re-do image, the whitening of rules and the re-reads of field images
// through a scripted engine.
#include "QuindleBinarise.h"
#include "QuindleCorrection.h"

#include "CContours.h"
#include "correction/FieldReReading.h"
#include "identify/IdentifySettings.h"
#include "support/ChainInStore.h"
#include "support/ImagePatterns.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kBuf = 3;
using ChainInStore = ChainInStoreBuffer<kBuf>;

OCR_RES glyph(wchar_t c, int l, int r) {
    return OCR_RES{static_cast<uint16_t>(c), 0.9f, static_cast<int16_t>(l), 10, static_cast<int16_t>(r), 30};
}

} // namespace

TEST(FieldReReadingTest, UncoveredSpotsInCharacterWidths) {
    // Four spots of 9 columns on a pitch of 10: the chain is 40 wide, its average character 10.
    ChainInStore chain({{0, 9}, {10, 19}, {20, 29}, {30, 39}});
    struct Case {
        const char* name;
        std::vector<OCR_RES> glyphs;
        float expected;
    } cases[] = {
        {"every spot covered",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph('C', 20, 29), glyph('D', 30, 39)},
         0.0f},
        {"one glyph over two spots", {glyph('M', 0, 19), glyph('C', 20, 29), glyph('D', 30, 39)}, 0.0f},
        {"one spot without a glyph", {glyph('A', 0, 9), glyph('B', 10, 19), glyph('D', 30, 39)}, 0.9f},
        {"a space covers nothing",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph(' ', 20, 29), glyph('D', 30, 39)},
         0.9f},
        {"half a spot covered",
         {glyph('A', 0, 9), glyph('B', 10, 19), glyph('C', 20, 24), glyph('D', 30, 39)},
         0.5f},
        {"no glyphs", {}, 3.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OCR_RES> g = c.glyphs;
        EXPECT_FLOAT_EQ(fnQuindle_fNeedReDoOcr(g.data(), static_cast<int>(g.size()), kBuf, 0), c.expected);
    }
}

TEST(FieldReReadingTest, OneUncoveredSpotOfTheMeanWidthIsOneCharacter) {
    // Spots 10 columns apart, each of extent 10 (left to right): the mean width (41 / 4, rounded) is 10.
    ChainInStore chain({{0, 10}, {10, 20}, {20, 30}, {30, 40}});
    std::vector<OCR_RES> g = {glyph('A', 0, 10), glyph('B', 10, 20), glyph('D', 30, 40)};
    EXPECT_FLOAT_EQ(fnQuindle_fNeedReDoOcr(g.data(), 3, kBuf, 0), 1.0f);
}

TEST(FieldReReadingTest, ChainsOutsideTheStoreGiveZero) {
    ChainInStore chain({{0, 9}, {10, 19}});
    OCR_RES g = glyph('A', 0, 9);
    for (auto [buffer, index] : {std::pair{-1, 0}, {4, 0}, {kBuf, 1}, {kBuf, -1}, {kBuf, 5000}}) {
        SCOPED_TRACE(testing::Message() << buffer << "/" << index);
        EXPECT_EQ(fnQuindle_fNeedReDoOcr(&g, 1, buffer, index), 0.0f);
    }
}

// ---- The re-do image and the re-reads of a field image

namespace {

using quindle::imaging::RowTable;

void fillRect(CImage& img, int l, int t, int r, int b, BYTE v) {
    RowTable<BYTE> rows(img);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            rows[y][x] = v;
}

// Bars as letters in rows 10 to 30 of a 200 x 40 two-level field, with a rule over the whole width on
// rows 8 and 9.
CImage ruledField() {
    CImage img(200, 40, 8);
    img.Set(255);
    for (int l = 20; l < 180; l += 40)
        fillRect(img, l, 10, l + 7, 30, 0);
    fillRect(img, 0, 8, 199, 9, 0);
    return img;
}

// The results folder points into a scratch folder and a scripted Tesseract reads; both are put back.
struct ReReadScope {
    ScratchDir dir;
    ScriptedOcrEngine engine{6};
    CString savedFolder = g_resultsFolder;
    ReReadScope() {
        g_resultsFolder = dir.path("");
        fnQuindle_InitOcr(6, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
    ~ReReadScope() { g_resultsFolder = savedFolder; }
};

} // namespace

TEST(FieldReReadingTest, GreyReDoImageStacksThinnedFieldAndThickened) {
    // The field itself in the middle third; above it the grey dilation (the lightest of the four axis
    // neighbours: a 3 x 3 ink block keeps only its centre), below the erosion (the darkest: the block
    // grows by a cross to 21 pixels).
    CImage field = image_patterns::makePattern(8, 100, 20);
    fillRect(field, 50, 9, 52, 11, 0);
    fillRect(field, 40, 0, 64, 7, 255);
    fillRect(field, 40, 13, 64, 19, 255);
    fillRect(field, 40, 8, 48, 12, 255);
    fillRect(field, 54, 8, 64, 12, 255);
    fillRect(field, 49, 8, 53, 8, 255);
    fillRect(field, 49, 12, 53, 12, 255);
    fillRect(field, 49, 9, 49, 11, 255);
    fillRect(field, 53, 9, 53, 11, 255);
    CImage target;
    EXPECT_EQ(BuildReDoImage(field, target, false), 0);
    ASSERT_EQ(target.GetWidth(), 100);
    ASSERT_EQ(target.GetHeight(), 60);
    ASSERT_EQ(target.GetBitCount(), 8);
    const RowTable<const BYTE> in(field), out(target);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(out[20 + y][x], in[y][x]) << x << "," << y;
    int thin = 0, thick = 0;
    for (int y = 2; y < 18; ++y)
        for (int x = 44; x < 60; ++x) {
            thin += out[y][x] == 0;
            thick += out[40 + y][x] == 0;
        }
    EXPECT_EQ(thin, 1);
    EXPECT_EQ(out[10][51], 0);
    EXPECT_EQ(thick, 21);

    // The copies are those of the morphology code's dilation and erosion by 1, also for a two-level field
    // (whose ink touching background becomes 250 above, background touching ink 10 below).
    CImage twoLevel = ruledField();
    for (const CImage* f : {&field, &twoLevel}) {
        CImage stackedCopies, dilated(*f), eroded(*f);
        ImageDilation(dilated, 1);
        ImageErosion(eroded, 1);
        BuildReDoImage(*f, stackedCopies, false);
        const RowTable<const BYTE> got(stackedCopies), up(dilated), down(eroded);
        for (int y = 0; y < f->GetHeight(); ++y)
            for (int x = 0; x < f->GetWidth(); ++x) {
                ASSERT_EQ(got[y][x], up[y][x]) << x << "," << y;
                ASSERT_EQ(got[2 * f->GetHeight() + y][x], down[y][x]) << x << "," << y;
            }
    }

    // The field may be the target itself.
    CImage self = field;
    BuildReDoImage(self, self, false);
    ASSERT_EQ(self.GetHeight(), 60);
    EXPECT_EQ(RowTable<const BYTE>(self)[30][7], in[10][7]);

    // A field that is not 8-bit gives a white stacked image.
    CImage colourField(30, 10, 24), white;
    colourField.Set(0);
    BuildReDoImage(colourField, white, false);
    ASSERT_EQ(white.GetHeight(), 30);
    const RowTable<const BYTE> w(white);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(w[y][x], 255);
}

TEST(FieldReReadingTest, ColourSourceIsCutToTheCentredFieldBeforeStacking) {
    const CImage field = image_patterns::makePattern(8, 100, 20);
    CImage source(110, 26, 24);
    {
        RowTable<BYTE> rows(source);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 110; ++x)
                for (int c = 0; c < 3; ++c)
                    rows[y][3 * x + c] = static_cast<BYTE>((x * 3 + y * 11 + c * 50) % 256);
    }
    const CImage original = source;
    BuildReDoImage(field, source, true);
    ASSERT_EQ(source.GetWidth(), 100);
    ASSERT_EQ(source.GetHeight(), 60);
    ASSERT_EQ(source.GetBitCount(), 24);
    const RowTable<const BYTE> in(original), out(source);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(out[y][x], in[y + 3][x + 15]) << "top copy starts at (5, 3)";

    // A target that is not 24-bit is left alone.
    CImage grey = image_patterns::makePattern(8, 40, 10);
    BuildReDoImage(field, grey, true);
    EXPECT_EQ(grey.GetWidth(), 40);
    EXPECT_EQ(grey.GetHeight(), 10);
}

TEST(FieldReReadingTest, RuleOnTheLetterTopsIsWhitenedBetweenLetters) {
    ReReadScope s;
    CImage img = ruledField();
    const CString file = s.dir.path("Surname.bmp");
    s.engine.AnswerFile(file, ScriptedReading::Of({ScriptedGlyph('A', 20, 27)}));
    s.engine.AnswerFile(file, ScriptedReading::Code(-3));
    wchar_t name[] = L"Surname";
    CString text(L"old");
    OCR_RES glyphs[512] = {};
    int count = 3;
    fnQuindle_SplitTopBot(img, name, L"AB", text, glyphs, count, 0);
    const RowTable<const BYTE> rows(img);
    EXPECT_EQ(rows[8][5], 255) << "rule between letters whitened";
    EXPECT_EQ(rows[9][90], 255);
    EXPECT_EQ(rows[8][20], 0) << "columns through letters keep their ink";
    EXPECT_EQ(rows[20][22], 0);
    ASSERT_EQ(s.engine.Reads().size(), 1u);
    EXPECT_EQ(std::wstring(s.engine.Reads()[0].file.GetString()), std::wstring(file.GetString()));
    EXPECT_EQ(std::wstring(text.GetString()), L"A");
    EXPECT_EQ(count, 1);
    CImage written;
    ASSERT_TRUE(written.ImportFile(file));
    EXPECT_EQ(RowTable<const BYTE>(written)[8][5], 255);

    // A failing read keeps the reading the field had (the file's second answer).
    CImage again = ruledField();
    fnQuindle_SplitTopBot(again, name, L"AB", text, glyphs, count, 0);
    EXPECT_EQ(std::wstring(text.GetString()), L"A");
    EXPECT_EQ(count, 1);
}

TEST(FieldReReadingTest, ShortRunsAreLettersAndNothingIsReadAgain) {
    ReReadScope s;
    // Dashes along the top that are narrower than one and a half line heights, beside letters without a
    // rule: no column changes, nothing is written or read.
    CImage img(200, 40, 8);
    img.Set(255);
    for (int l = 20; l < 100; l += 20)
        fillRect(img, l, 10, l + 7, 30, 0);
    fillRect(img, 120, 10, 129, 11, 0);
    fillRect(img, 150, 10, 159, 11, 0);
    const CImage before = img;
    wchar_t name[] = L"Surname";
    CString text(L"AB");
    OCR_RES glyphs[512] = {};
    int count = 2;
    fnQuindle_SplitTopBot(img, name, L"AB", text, glyphs, count, 0);
    EXPECT_EQ(std::memcmp(img.GetBits(), before.GetBits(), img.GetSize()), 0);
    EXPECT_TRUE(s.engine.Reads().empty());
    EXPECT_FALSE(s.dir.exists("Surname.bmp"));
    EXPECT_EQ(count, 2);

    // A blank field has no edges at all.
    CImage blank(50, 20, 8);
    blank.Set(255);
    fnQuindle_SplitTopBot(blank, name, L"AB", text, glyphs, count, 0);
    EXPECT_TRUE(s.engine.Reads().empty());
}

TEST(FieldReReadingTest, GlyphPartIsWrittenAndReadKeepingTheReadingOnFailure) {
    ReReadScope s;
    CImage part = image_patterns::makePattern(8, 30, 20);
    const CString file = s.dir.path("Number_ReDoFld.bmp");
    wchar_t name[] = L"Number";
    CString text(L"7");
    OCR_RES glyphs[512] = {};
    int count = 1;
    s.engine.AnswerFile(file, ScriptedReading::Code(-2));
    s.engine.AnswerFile(file, ScriptedReading::Of({ScriptedGlyph('1', 2, 9), ScriptedGlyph('2', 12, 20)}));
    ReDo_Ocr_For_GliphPart(part, name, L"0123456789", text, glyphs, count);
    EXPECT_TRUE(s.dir.exists("Number_ReDoFld.bmp"));
    EXPECT_EQ(std::wstring(text.GetString()), L"7");
    EXPECT_EQ(count, 1);
    ReDo_Ocr_For_GliphPart(part, name, L"0123456789", text, glyphs, count);
    EXPECT_EQ(std::wstring(text.GetString()), L"12");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(glyphs[1].code, '2');
    ASSERT_EQ(s.engine.Reads().size(), 2u);
    EXPECT_EQ(s.engine.Reads()[0].capacity, 512);
}
