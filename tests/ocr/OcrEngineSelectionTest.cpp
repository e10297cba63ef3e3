// Engine selection: one object per selected type, the per-language form, closing, the getters and the
// ABBYY hooks reached through the selection.
#include "QuindleOcr.h"

#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"
#include "support/ScriptedOcrEngine.h"

#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

namespace {

int objectsAlive() {
    int n = 0;
    for (OcrDriver* d : g_ocrEngines)
        n += d != nullptr;
    return n;
}

} // namespace

TEST(OcrEngineSelectionTest, AllLanguagesFormMakesOneObjectPerType) {
    ScriptedOcrEngine engine;
    TraceCapture trace;
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_InitOcr: Type: 3 - Folder:/ocr\n"));
    // The same type again answers at once: no second object, and the folder is not stored.
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/other")));
    ASSERT_EQ(engine.made.size(), 1u);
    EXPECT_EQ(engine.made[0].second, L"/ocr");
    EXPECT_EQ(g_ocrFolder, L"/ocr");
    for (int lang : {0, 26, 31})
        EXPECT_EQ(fnQuindle_GetLangOcrType(lang), kOcrAbbyy);
    EXPECT_EQ(fnQuindle_GetOcrType(), kOcrAbbyy);
    EXPECT_EQ(fnQuindle_GetLastWorkingOcrType(), kOcrAbbyy);

    // Another type destroys the first object and makes its own.
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/t")));
    EXPECT_EQ(engine.destroyed, 1);
    EXPECT_EQ(g_ocrEngines[kOcrAbbyy], nullptr);
    EXPECT_NE(g_ocrEngines[kOcrTesseract], nullptr);
    EXPECT_EQ(objectsAlive(), 1);
    EXPECT_EQ(fnQuindle_GetLastWorkingOcrType(), kOcrTesseract);
}

TEST(OcrEngineSelectionTest, CloseOcrLeavesNoObjectAndAnswersFalse) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrRtk, CString(L"/ocr"), 3));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"), 4));
    ASSERT_EQ(objectsAlive(), 2);
    TraceCapture trace;
    EXPECT_FALSE(fnQuindle_CloseOcr());
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_CloseOcr\n"));
    EXPECT_EQ(objectsAlive(), 0);
    EXPECT_EQ(engine.destroyed, 2);
    EXPECT_EQ(fnQuindle_GetOcrType(), 0);
    EXPECT_EQ(fnQuindle_GetLangOcrType(4), 0);
    // Type 0 is no working type: the last one stays (the per-language form never sets it).
    EXPECT_EQ(fnQuindle_GetLastWorkingOcrType(), 0);
}

TEST(OcrEngineSelectionTest, PerLanguageFormKeepsTheOtherObjects) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    TraceCapture trace;
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrLigature, CString(L"/lig"), 5));
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_InitOcr: Type: 5 - Folder:/lig - Lang: 5\n"));
    EXPECT_EQ(fnQuindle_GetLangOcrType(5), kOcrLigature);
    EXPECT_EQ(fnQuindle_GetLangOcrType(6), kOcrTesseract);
    EXPECT_EQ(fnQuindle_GetOcrType(), kOcrLigature);
    EXPECT_EQ(fnQuindle_GetLastWorkingOcrType(), kOcrTesseract);
    EXPECT_EQ(g_ocrFolder, L"/lig");
    EXPECT_EQ(objectsAlive(), 2);
    // An object already in the slot answers true and none is made.
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrLigature, CString(L"/lig"), 7));
    EXPECT_EQ(engine.made.size(), 2u);
}

TEST(OcrEngineSelectionTest, PerLanguageFormRefusesTypeZeroAndLanguagesOutOfRange) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    struct Case {
        const char* name;
        int type, lang;
    } cases[] = {{"type 0", 0, 5}, {"lang -1", kOcrRtk, -1}, {"lang 32", kOcrRtk, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fnQuindle_InitOcr(c.type, CString(L"/x"), c.lang));
        for (int lang = 0; lang < kOcrLanguages; ++lang)
            EXPECT_EQ(fnQuindle_GetLangOcrType(lang), kOcrTesseract);
        EXPECT_EQ(fnQuindle_GetOcrType(), kOcrTesseract);
        EXPECT_EQ(g_ocrFolder, L"/ocr");
    }
    EXPECT_EQ(engine.made.size(), 1u);
}

TEST(OcrEngineSelectionTest, LanguageOutsideTheTableHasNoEngine) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    for (int lang : {-1, 32, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(fnQuindle_GetLangOcrType(lang), 0);
    }
}

TEST(OcrEngineSelectionTest, AllLanguagesFormReleasesTheObjectThePerLanguageFormLeft) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrLigature, CString(L"/a"), 2));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/b"), 1));
    // Ligature is not the current type (Tesseract is), so the all-languages form makes a new object;
    // the one the per-language form left in the slot is released, not lost.
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrLigature, CString(L"/c")));
    EXPECT_EQ(engine.made.size(), 3u);
    EXPECT_EQ(engine.destroyed, 2); // the Tesseract object and the first Ligature object
    EXPECT_EQ(objectsAlive(), 1);
    EXPECT_EQ(engine.made.back().second, L"/c");
}

TEST(OcrEngineSelectionTest, TypesWithoutADriverMakeNoObject) {
    ScriptedOcrEngine engine;
    engine.Refuse(kOcrRtk);
    struct Case {
        const char* name;
        int type;
    } cases[] = {{"above 7", 8}, {"negative", -1}, {"refused by its factory", kOcrRtk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fnQuindle_InitOcr(c.type, CString(L"/ocr")));
        EXPECT_EQ(objectsAlive(), 0);
        EXPECT_EQ(fnQuindle_GetOcrType(), c.type);
        EXPECT_FALSE(fnQuindle_InitOcr(c.type, CString(L"/ocr"), 3));
    }
    EXPECT_TRUE(engine.made.empty());
}

TEST(OcrEngineSelectionTest, AbbyyWhoseEngineDidNotLoadStaysSelectedButReportsFalse) {
    ScriptedOcrEngine engine;
    engine.SetEngineLoaded(false);
    EXPECT_FALSE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
    ASSERT_NE(g_ocrEngines[kOcrAbbyy], nullptr);
    // Later reads still go to it.
    CString text;
    OCR_RES records[4];
    CImage image(1, 1, 8);
    fnQuindle_Analyse_File(L"/f/Name.bmp", L"AB", text, records, image, false, 4, false, nullptr);
    EXPECT_EQ(engine.Reads().size(), 1u);
}

TEST(OcrEngineSelectionTest, RotationAndSkewComeFromAbbyyOnly) {
    ScriptedOcrEngine engine;
    engine.SetPageRotation(2, 1.5f);
    int rotation = -1;
    float skew = -1.0f;
    fnQuindle_GetOcr_RotAndSkewAngs(rotation, skew);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(skew, 0.0f);
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
    fnQuindle_GetOcr_RotAndSkewAngs(rotation, skew);
    EXPECT_EQ(rotation, 2);
    EXPECT_EQ(skew, 1.5f);
    // The ABBYY object stays, but another current type answers 0.
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"), 4));
    fnQuindle_GetOcr_RotAndSkewAngs(rotation, skew);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(skew, 0.0f);
}

TEST(OcrEngineSelectionTest, StatisticsResetOnlyWhenTheFirstLanguageReadsWithAbbyy) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"), 4));
    fnQuindle_SelectOcrLanguage(4);
    fnQuindle_InitOcrStatistics();
    EXPECT_EQ(engine.statisticsResets, 0);
    fnQuindle_SelectOcrLanguage(0);
    fnQuindle_InitOcrStatistics();
    EXPECT_EQ(engine.statisticsResets, 1);
}

TEST(OcrEngineSelectionTest, LanguageSelectorsSetTheirSlotAndTrace) {
    ScriptedOcrEngine engine; // restores the languages
    TraceCapture trace;
    fnQuindle_SelectOcrLanguage(26);
    fnQuindle_SelectOcrLanguage(2, 1);
    fnQuindle_SelectOcrLanguage(9, 2);
    EXPECT_EQ(g_nOcrLang[0], 26);
    EXPECT_EQ(g_nOcrLang[1], 2);
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_SelectOcrLanguage:  Lang:26\n"));
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_SelectOcrLanguage: Lang: 9 - Index: 2\n"));
    const int docLanguage = g_nDocLanguage;
    fnQuindle_SelectDocLanguage(26);
    EXPECT_EQ(g_nDocLanguage, 26);
    EXPECT_TRUE(trace.contains(">>>>fnQuindle_SelectDocLanguage: Lang:26\n"));
    g_nDocLanguage = docLanguage;
}
