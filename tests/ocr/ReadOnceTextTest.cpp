// The read-once text builders of medical cards and invoices over a table of text lines and whole-card
// readings answered by a scripted engine: the split among lines, reading lines again, the zoom, and the
// invoice's narrow spaces and empty lines.
#include "QuindleOcr.h"

#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "ocr/OcrDriver.h"
#include "ocr/PassMerge.h"
#include "state/MedicalCardGlobals.h"
#include "support/ChainInStore.h"
#include "support/ScriptedOcrEngine.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;

constexpr const wchar_t* kCard = L"/r/card0.bmp";

class ReadOnceTextTest : public ::testing::Test {
protected:
    // The glyph scale is the last page-layout run's (a business card's sets 2); these readings are at 1.
    void SetUp() override {
        fnQuindle_Init_AOIs();
        g_bMedicalImageZoomed = false;
        m_scale = fnQuindle_GetGliphsScale();
        fnQuindle_SetGliphsScale(1);
        restart(kOcrTocr);
    }
    void TearDown() override {
        fnQuindle_Init_AOIs();
        g_bMedicalImageZoomed = false;
        fnQuindle_SetGliphsScale(m_scale);
    }
    void restart(int type) {
        m_engine.reset();
        m_engine = std::make_unique<ScriptedOcrEngine>(std::initializer_list<int>{type});
        ASSERT_TRUE(fnQuindle_InitOcr(type, CString(L"/ocr")));
    }
    // A text line of the card: its line number, pass, rectangle (also its line rectangle) and path.
    AOI_INFO& line(int number, int pass, RECT r, const std::wstring& path = L"/r/line.bmp") {
        CImage field(40, 20, 8), colour(2, 2, 24);
        field.Set(255);
        fnQuindle_Add_AOI(r, 0, 0, path.c_str(), L"Line", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ ", number, pass, 0.0f,
                          field, colour, 1.0f, 0, nullptr);
        AOI_INFO& a = g_aoiTable[g_nAoiCount - 1];
        a.lineRect = r;
        a.chainIndex = 0;
        return a;
    }
    // The whole-card reading of a pass.
    void card(int pass, const std::wstring& path = kCard) {
        CImage blank(2, 2, 8), colour(2, 2, 24);
        fnQuindle_Add_AOI(RECT{0, 0, 600, 400}, 2, 0, path.c_str(), L"Card", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ ",
                          0, pass, 0.0f, blank, colour, 1.0f, 0, nullptr);
    }
    void answer(const std::wstring& path, std::vector<OCR_RES> glyphs) {
        m_engine->AnswerFile(path.c_str(), ScriptedReading::Of(std::move(glyphs)));
    }
    static OCR_RES at(wchar_t c, int left, int top, float conf = 0.9f) {
        return ScriptedGlyph(c, left, left + 16, conf, top, top + 20);
    }
    int medical() { return fnQuindle_Build_MultyLineText_ForMedical_Once(false, records); }
    int invoice() { return fnQuindle_Build_MultyLineText_ForInvoice_Once(false, records); }

    std::unique_ptr<ScriptedOcrEngine> m_engine;
    OCR_SEG_RESULTS records[8];
    int m_scale = 1;
};

} // namespace

TEST_F(ReadOnceTextTest, CardReadingIsSplitAmongTheLinesByOverlap) {
    line(0, 0, {0, 0, 300, 40});
    line(1, 0, {0, 50, 300, 90});
    line(1, 1, {0, 52, 300, 92});
    card(0);
    answer(kCard, {at('A', 10, 10), at('B', 30, 12), at(13, 50, 12), at('C', 10, 60), at('Z', 400, 300)});
    TraceCapture trace;
    ASSERT_EQ(medical(), 2);
    EXPECT_TRUE(trace.contains("totalFields = 2\n"));
    EXPECT_TRUE(trace.contains("Field# - [0/  0]: [   0,   0 -  300,  40]AB\n"));
    EXPECT_EQ(records[0].text, L"AB");
    ASSERT_EQ(records[0].nGlyphs, 2);
    EXPECT_EQ(records[0].pGlyphs[1].left, 30);
    EXPECT_EQ(records[1].text, L"C");
    // Only the line's pass that holds glyphs makes its rectangle.
    EXPECT_EQ(records[1].top, 50);
    EXPECT_EQ(records[1].bottom, 90);
    // The card is read once, as a file, with the line text as second path.
    const auto reads = m_engine->Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].capacity, 5000);
}

TEST_F(ReadOnceTextTest, LoneLineZeroMakesOneLine) {
    line(0, 0, {0, 0, 300, 40});
    card(0);
    answer(kCard, {at('A', 10, 10)});
    TraceCapture trace;
    ASSERT_EQ(medical(), 1);
    EXPECT_TRUE(trace.contains("totalFields = 1\n"));
    EXPECT_EQ(records[0].text, L"A");
}

TEST_F(ReadOnceTextTest, ZoomedImageHalvesTheRecordBoxes) {
    line(0, 0, {100, 40, 300, 60});
    card(0);
    answer(kCard, {at('A', 110, 40)});
    g_bMedicalImageZoomed = true;
    ASSERT_EQ(medical(), 1);
    EXPECT_EQ(records[0].left, 50);
    EXPECT_EQ(records[0].top, 20);
    EXPECT_EQ(records[0].right, 150);
    EXPECT_EQ(records[0].bottom, 30);
}

TEST_F(ReadOnceTextTest, PoorLineIsReadAgainAndReplacedOnlyWithMoreGlyphs) {
    TempFolder dir;
    const std::wstring path = dir.wideFile("line0.bmp").GetString();
    // Five letters of 10 pixels on the line; the card reading covers only the first: 2.0 characters
    // uncovered, above 1.5.
    ChainInStoreBuffer<0> chain({{0, 10}, {20, 30}, {40, 50}, {60, 70}, {80, 90}});
    struct Case {
        const char* name;
        std::vector<OCR_RES> again;
        const wchar_t* text;
    } cases[] = {
        {"more letters", {at('A', 0, 0), at('B', 20, 0)}, L"AB"},
        {"as many letters", {at('Q', 0, 0), at(' ', 20, 0)}, L"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnQuindle_Init_AOIs();
        restart(kOcrTocr);
        line(0, 0, {100, 40, 300, 60}, path);
        card(0);
        answer(kCard, {at('A', 100, 40)});
        answer(path, c.again);
        TraceCapture trace;
        ASSERT_EQ(medical(), 1);
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_TRUE(trace.contains("Old Res: A\nNew Res: "));
        // The line image was written for the engine, and a new reading lies in the card's coordinates.
        EXPECT_TRUE(fs::exists(dir.file("line0.bmp")));
        EXPECT_EQ(records[0].pGlyphs[0].left, 100);
        EXPECT_EQ(m_engine->Reads().size(), 2u);
    }
}

TEST_F(ReadOnceTextTest, LastWorkingTesseractSplitsNothing) {
    TempFolder dir;
    const std::wstring path = dir.wideFile("line0.bmp").GetString();
    ChainInStoreBuffer<0> chain({{0, 10}, {20, 30}, {40, 50}, {60, 70}, {80, 90}});
    restart(kOcrTesseract);
    line(0, 0, {0, 0, 300, 40}, path);
    card(0);
    answer(kCard, {at('A', 10, 10)});
    // Lines get glyphs only by being read again, and the record's merge is empty.
    answer(path, {at('B', 10, 10)});
    ASSERT_EQ(medical(), 1);
    EXPECT_EQ(records[0].text, L"");
    EXPECT_EQ(records[0].nGlyphs, 0);
}

TEST_F(ReadOnceTextTest, InvoiceDropsASpaceOnlyWhereTheGapIsNarrow) {
    // K, L and M 20 pixels wide: half the narrower is 10.
    struct Case {
        int gap;
        const wchar_t* text;
    } cases[] = {{9, L"KLM"}, {10, L"KLM"}, {11, L"KL M"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        fnQuindle_Init_AOIs();
        restart(kOcrTocr);
        line(0, 0, {0, 0, 300, 40});
        card(0);
        const int mLeft = 44 + c.gap - 1;
        answer(kCard, {ScriptedGlyph('K', 0, 19, 0.9f, 5, 25), ScriptedGlyph('L', 25, 44, 0.9f, 5, 25),
                       ScriptedGlyph(' ', 45, mLeft - 1, 0.9f, 5, 25),
                       ScriptedGlyph('M', mLeft, mLeft + 19, 0.9f, 5, 25)});
        TraceCapture trace;
        ASSERT_EQ(invoice(), 1);
        EXPECT_EQ(records[0].text, c.text) << trace.text();
    }
}

TEST_F(ReadOnceTextTest, InvoiceReadsAgainOnlyLinesEmptyInEveryPassFromRedoModeSix) {
    TempFolder dir;
    const std::wstring path = dir.wideFile("line0.bmp").GetString();
    for (int mode : {5, 6}) {
        SCOPED_TRACE(mode);
        fnQuindle_Init_AOIs();
        restart(kOcrTocr);
        line(0, 0, {100, 40, 300, 60}, path).reDoMode = mode;
        card(0);
        answer(kCard, {at('A', 110, 40)});
        answer(path, {at('X', 0, 0), at('Y', 20, 0), at('Z', 40, 0)});
        TraceCapture trace;
        ASSERT_EQ(invoice(), 1);
        if (mode == 6) {
            EXPECT_EQ(records[0].text, L"XYZ");
            EXPECT_EQ(records[0].pGlyphs[0].left, 100);
            EXPECT_EQ(m_engine->Reads().back().capacity, 500);
            EXPECT_TRUE(trace.contains("Res: XYZ  (len=3)\n"));
        } else {
            EXPECT_EQ(records[0].text, L"A");
            EXPECT_EQ(m_engine->Reads().size(), 1u);
        }
    }
}
