// The full business-card analysis: a drawn card's line located and read from its band image, the band
// images left out on request, and an exception on the way.
#include "QuindleOcr.h"

#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"
#include "support/ScriptedOcrEngine.h"
#include "tools/render/TextRender.h"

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
        savedFolder = g_resultsFolder;
        CString folder = dir.wide() + L"/";
        fnQuindle_Set_Results_Folder(folder);
        CImage line;
        ASSERT_TRUE(RenderText(L"HELLO 2468", kDejaVuSansFont, 40, line, 4));
        CImage card(400, 200, 24);
        card.Set(255);
        for (int y = 0; y < line.GetHeight(); ++y)
            for (int x = 0; x < line.GetWidth() && x + 20 < 400; ++x) {
                BYTE* p = card.GetPtrXY(x + 20, y + 60);
                p[0] = p[1] = p[2] = *line.GetPtrXY(x, y);
            }
        ASSERT_TRUE(card.ExportFile(dir.wideFile("card.bmp")));
    }
    void TearDown() override {
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_Init_AOIs();
    }
    // The located line of the red band, in its composed image.
    RECT redLine() {
        CImage card;
        EXPECT_NE(card.ImportFile(dir.wideFile("card.bmp")), 0);
        EXPECT_EQ(fnQuindle_LocateLines4BusinessCards(card, nullptr), 0);
        for (int i = 0; i < g_nAoiCount; ++i)
            if (g_aoiTable[i].kind != 2 && g_aoiTable[i].plane == 0)
                return g_aoiTable[i].lineRect;
        ADD_FAILURE() << "no line found in the red band";
        return RECT{0, 0, 0, 0};
    }
    TempFolder dir;
    CString savedFolder;
    CString lines[2048];
};

} // namespace

TEST_F(BusinessCardAnalysisTest, LocatedLinesAreReadFromTheBandImages) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    const RECT r = redLine();
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    // One glyph in the middle of the line, in the composed image's pixels.
    const int cx = (r.left + r.right) / 2, top = r.top + 4, bottom = r.bottom - 4;
    engine.AnswerFile(dir.wideFile("R 0_B0.bmp"),
                      ScriptedReading::Of({ScriptedGlyph('A', cx - 10, cx + 10, 0.9f, top, bottom)}));
    ASSERT_EQ(fnQuindle_DoFull_BusinessCards_Analysis(
                  const_cast<wchar_t*>(dir.wideFile("card.bmp").GetString()), lines, false),
              1);
    EXPECT_EQ(lines[0], L"A");
    // Band images are written unless the flag asks not to.
    EXPECT_TRUE(fs::exists(dir.file("all_col0.bmp")));
}

TEST_F(BusinessCardAnalysisTest, ExceptionIsTracedAndGivesNoLine) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    // The in-memory read of the composed image (twice the card) lets the engine's exception through.
    engine.AnswerImage(800, 400, ScriptedReading::Throwing());
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_DoFull_BusinessCards_Analysis(
                  const_cast<wchar_t*>(dir.wideFile("card.bmp").GetString()), lines, true),
              0);
    EXPECT_FALSE(fs::exists(dir.file("all_col0.bmp")));
    EXPECT_TRUE(trace.contains("Exeption on fnQuindle_DoFull_BusinessCards_Analysis!!!!\n"));
}
