// The full business-card analysis: the options given to the line locator, the lines handed back and an
// exception on the way.
#include "QuindleOcr.h"

#include "QuindleIdentify.h"
#include "documents/BusinessCardLines.h"
#include "identify/AoiTable.h"
#include "ocr/OcrDriver.h"
#include "support/ScriptedOcrEngine.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

namespace {

using namespace ocrtest;

class BusinessCardAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnQuindle_Init_AOIs();
        g_businessCardLines.clear();
        CImage card(400, 200, 24);
        card.Set(255);
        ASSERT_TRUE(card.ExportFile(dir.wideFile("card.bmp")));
        // One line and its band image, as the locator leaves them.
        AOI_INFO l;
        l.rect = l.lineRect = RECT{10, 10, 200, 40};
        g_businessCardLines.push_back(l);
        AOI_INFO b;
        b.kind = 2;
        b.rect = RECT{0, 0, 399, 199};
        b.imagePath = dir.wideFile("BandImg0.bmp");
        b.charSet = L"ABC";
        b.fieldImage.Reallocate(400, 200, 8);
        b.fieldImage.Set(255);
        for (int y = 15; y < 35; ++y)
            for (int x = 20; x < 60; ++x)
                *b.fieldImage.GetPtrXY(x, y) = 0;
        g_businessCardLines.push_back(b);
    }
    void TearDown() override {
        g_businessCardLines.clear();
        fnQuindle_Init_AOIs();
    }
    TempFolder dir;
    CString lines[2048];
};

} // namespace

TEST_F(BusinessCardAnalysisTest, OptionsReachTheLocatorAndLinesComeBack) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    engine.AnswerFile(dir.wideFile("R 0_B0.bmp"),
                      ScriptedReading::Of({ScriptedGlyph('A', 20, 40, 0.9f, 15, 35)}));
    const int runs = g_businessCardRuns;
    ASSERT_EQ(fnQuindle_DoFull_BusinessCards_Analysis(
                  const_cast<wchar_t*>(dir.wideFile("card.bmp").GetString()), lines, false),
              1);
    EXPECT_EQ(lines[0], L"A");
    EXPECT_EQ(g_businessCardRuns, runs + 1);
    const BusinessCardRun& o = g_lastBusinessCardRun;
    const bool flags[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o.flags[i], flags[i]) << i;
    EXPECT_EQ(o.value1, 1);
    EXPECT_EQ(o.factor1, 1.5f);
    EXPECT_EQ(o.factor2, 1.5f);
    EXPECT_EQ(o.value2, 0);
    EXPECT_EQ(o.value3, 0.0f);
}

TEST_F(BusinessCardAnalysisTest, ExceptionIsTracedAndGivesNoLine) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    // The in-memory read lets the engine's exception through the OCR front.
    engine.AnswerImage(400, 200, ScriptedReading::Throwing());
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_DoFull_BusinessCards_Analysis(
                  const_cast<wchar_t*>(dir.wideFile("card.bmp").GetString()), lines, true),
              0);
    EXPECT_TRUE(g_lastBusinessCardRun.flags[4]);
    EXPECT_TRUE(trace.contains("Exeption on fnQuindle_DoFull_BusinessCards_Analysis!!!!\n"));
}
