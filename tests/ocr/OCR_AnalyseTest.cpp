// The dispatcher: which driver reads a field, with which languages and arguments, for the builders' reads
// and for the field reads of fnQuindle_Analyse_File; failure codes and exceptions.
#include "ocr/OCR_Analyse.h"

#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "ocr/ABBYY_Analyse.h"
#include "state/OcrFrontState.h"
#include "support/ScriptedOcrEngine.h"

#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

namespace {

// Runs the OCR dispatcher against a ScriptedOcrEngine, which answers reads with prepared glyphs
// and records each driver call, so the checks see which driver ran and with which arguments.
// builderRead goes through OCR_Analyse::Analyse and fieldRead through fnQuindle_Analyse_File, on
// the same field name. The language selection and the engine table are globals that both paths
// use. Tests therefore construct the scripted engine first, then call fnQuindle_InitOcr, then
// select languages, and read last.
const wchar_t* const kField = L"/r/Name.bmp";
// Letters are written as code points with a closing 0, so these arrays work as wide strings
// whatever encoding the source is read in.
const wchar_t kHebrew[] = {0x05D0, 0x05D1, 0};
const wchar_t kLatinAndHebrew[] = {L'A', 0x05D0, 0};

// The 16 records must stay in step with the capacity of 16 that the helpers and the image reads
// pass; a larger capacity would claim room the array does not have.
struct Read {
    CString text;
    OCR_RES records[16] = {};
};

// The second file name is passed on each builder read, so a driver that does not take it can be
// told from one that does.
int builderRead(Read& r, const wchar_t* allowed = L"AB", bool singleBlock = true) {
    return OCR_Analyse().Analyse(kField, allowed, r.text, r.records, 16, singleBlock, L"/r/second.bmp");
}

// The 30 by 12 size is what AnswerImage(30, 12, ...) matches in the image test below; change both
// together or the scripted answer is not found.
int fieldRead(Read& r, const wchar_t* allowed = L"AB", bool fromImage = false) {
    CImage image(30, 12, 8);
    return fnQuindle_Analyse_File(kField, allowed, r.text, r.records, image, fromImage, 16, true, nullptr);
}

} // namespace

TEST(OCR_AnalyseTest, BuilderReadGoesToTheDriverOfTheFirstLanguage) {
    struct Case {
        const char* name;
        int type;
        int lang1;   // the second language the driver gets
        bool option; // the driver's last argument
    } cases[] = {
        {"ABBYY gets Hebrew as second language and the single-block flag", kOcrAbbyy, 26, true},
        {"RTK reads with its flag set", kOcrRtk, 32, true},
        {"Ligature with its flag clear", kOcrLigature, 32, false},
        {"Tesseract with its flag set", kOcrTesseract, 32, true},
        {"VORN with the second file", kOcrVorn, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOcrEngine engine;
        engine.AnswerFile(kField,
                          ScriptedReading::Of({ScriptedGlyph('A', 0, 9), ScriptedGlyph('B', 12, 20)}));
        ASSERT_TRUE(fnQuindle_InitOcr(c.type, CString(L"/ocr"), 2));
        fnQuindle_SelectOcrLanguage(2);
        // Language 7 is set to be overwritten: ABBYY is expected to get 26 as its second language
        // and the other four drivers 32. The global selection must show the same value after the
        // read.
        fnQuindle_SelectOcrLanguage(7, 1);
        Read r;
        EXPECT_EQ(builderRead(r), 2);
        EXPECT_EQ(r.text, L"AB");
        EXPECT_EQ(r.records[1].code, 'B');
        const auto reads = engine.Reads();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].type, c.type);
        EXPECT_EQ(reads[0].file, kField);
        EXPECT_EQ(reads[0].allowed, L"AB");
        EXPECT_EQ(reads[0].capacity, 16);
        EXPECT_EQ(reads[0].option, c.option);
        EXPECT_EQ(reads[0].form, OcrReadForm::Glyphs);
        EXPECT_EQ(reads[0].lang0, 2);
        EXPECT_EQ(reads[0].lang1, c.lang1);
        // Four of the five drivers must leave this empty although the builder read supplied a
        // second file.
        EXPECT_EQ(reads[0].secondFile, c.type == kOcrVorn ? L"/r/second.bmp" : L"");
        EXPECT_EQ(g_nOcrLang[0], 2);
        EXPECT_EQ(g_nOcrLang[1], c.lang1);
    }
}

TEST(OCR_AnalyseTest, TocrReadsTryTheTypelessSlotFirst) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocrServer, CString(L"/ocr")));
    Read r;
    // No answer is scripted here, so the result is ignored; the test is about which type the
    // engine records.
    builderRead(r);
    // Once this slot is filled it wins over the configured server: the next read is recorded with
    // type 0 instead of kOcrTocrServer.
    engine.FillTypelessTocrSlot();
    builderRead(r);
    const auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].type, kOcrTocrServer);
    EXPECT_EQ(reads[1].type, 0);
    // TOCR gets no language selection.
    EXPECT_EQ(engine.calls.size(), 2u);
}

TEST(OCR_AnalyseTest, LigatureTypeWithoutItsObjectFallsBackToTesseractForBuildersOnly) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"), 1));
    // Type 5 in the language table without a Ligature object.
    g_ocrLangEngine[0] = kOcrLigature;
    Read r;
    builderRead(r);
    auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 1u);
    // The table names Ligature, but without its object the builder read reaches Tesseract, with
    // the same set flag as a direct Tesseract read.
    EXPECT_EQ(reads[0].type, kOcrTesseract);
    EXPECT_TRUE(reads[0].option);
    EXPECT_EQ(fieldRead(r), 0);
    // The count stays at 1, so the field read returned 0 without calling a driver. The fallback
    // belongs to the builders' path.
    EXPECT_EQ(engine.Reads().size(), 1u);
}

TEST(OCR_AnalyseTest, BuilderReadTurnsADriverExceptionIntoZeroFieldReadLetsItPass) {
    ScriptedOcrEngine engine;
    engine.AnswerFile(kField, ScriptedReading::Throwing());
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    TraceCapture trace;
    Read r;
    EXPECT_EQ(builderRead(r), 0);
    EXPECT_TRUE(trace.contains("Exception On OCR calling 6\n"));
    // Code that calls the field read has to handle driver exceptions itself, whereas a builder
    // sees the same failure as an empty result.
    EXPECT_THROW(fieldRead(r), std::exception);
    CImage image(4, 4, 8);
    // Tesseract has no image read, so this 0 comes from the dispatcher and not from a caught
    // exception.
    EXPECT_EQ(OCR_Analyse().AnalyseImage(image, L"A", r.text, r.records, 16, false, nullptr), 0);
}

TEST(OCR_AnalyseTest, DriverFailureCodesPassThrough) {
    ScriptedOcrEngine engine;
    engine.AnswerFile(kField, ScriptedReading::Code(-4));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrRtk, CString(L"/ocr")));
    Read r;
    // A negative result is a failure code, not a glyph count, so callers must test the sign before
    // using it as a number of records.
    EXPECT_EQ(builderRead(r), -4);
    EXPECT_EQ(fieldRead(r), -4);
}

TEST(OCR_AnalyseTest, NoObjectOrNoEngineReadsNothing) {
    ScriptedOcrEngine engine;
    Read r;
    // Before fnQuindle_InitOcr there is no driver object to choose, and both paths give 0 instead
    // of failing.
    EXPECT_EQ(builderRead(r), 0);
    EXPECT_EQ(fieldRead(r), 0);
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr"), 3));
    fnQuindle_SelectOcrLanguage(4); // no engine for language 4
    EXPECT_EQ(builderRead(r), 0);
    EXPECT_TRUE(engine.Reads().empty());
}

TEST(OCR_AnalyseTest, FieldReadOfTocrRefusesAccentedAndHebrewLetters) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocrServer, CString(L"/ocr")));
    const wchar_t accented[] = {L'A', 0x00E9, 0};
    Read r;
    // One accented letter is enough for a refusal, even next to a plain A. The refusal comes
    // before the driver, as the empty call list below shows.
    EXPECT_EQ(fieldRead(r, accented), 0);
    EXPECT_EQ(fieldRead(r, kHebrew), 0);
    EXPECT_TRUE(engine.Reads().empty());
    fieldRead(r, L"ABC");
    const auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 1u);
    // Field reads ask TOCR for the text form, while builder reads ask for glyphs.
    EXPECT_EQ(reads[0].form, OcrReadForm::Text);
    EXPECT_FALSE(reads[0].fromImage);
}

TEST(OCR_AnalyseTest, FieldReadOfAbbyyChoosesItsLanguagesFromTheAllowedCharacters) {
    struct Case {
        const char* name;
        const wchar_t* allowed;
        int lang0, lang1;
    } cases[] = {
        {"digits", L"0123456789", 0, 32},
        {"Hebrew letters only", kHebrew, 26, 32},
        {"Latin and Hebrew letters", kLatinAndHebrew, 0, 26},
        {"nothing allowed", L"", 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOcrEngine engine;
        ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
        // Languages 5 and 9 appear in no expected result, so a selection left over from here would
        // show up as a mismatch.
        fnQuindle_SelectOcrLanguage(5);
        fnQuindle_SelectOcrLanguage(9, 1);
        Read r;
        fieldRead(r, c.allowed);
        const auto reads = engine.Reads();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].lang0, c.lang0);
        EXPECT_EQ(reads[0].lang1, c.lang1);
        EXPECT_TRUE(reads[0].option); // the single-block flag
        // The choice is written back to the global selection and not just handed to the driver.
        // For Latin and Hebrew letters together, 5 and 9 become 0 and 26.
        EXPECT_EQ(g_nOcrLang[0], c.lang0);
        EXPECT_EQ(g_nOcrLang[1], c.lang1);
    }
}

TEST(OCR_AnalyseTest, LetterTestsLookAtTheFirst256AllowedCharacters) {
    // The digits fill indices 0 to 255, which puts the A at 256 and the Hebrew letter at 257, both
    // just outside the part that is searched.
    std::wstring allowed(256, L'1');
    allowed += L"A";
    allowed += wchar_t(0x05D0);
    EXPECT_FALSE(ABBYY_Analyse::HasLatinLetter(allowed.c_str()));
    EXPECT_FALSE(ABBYY_Analyse::HasHebrewLetter(allowed.c_str()));
    // Index 255 is the last one searched, and 0x05EA is the last Hebrew letter, so this checks
    // both upper limits at once.
    allowed[255] = 0x05EA;
    EXPECT_TRUE(ABBYY_Analyse::HasHebrewLetter(allowed.c_str()));
    EXPECT_FALSE(ABBYY_Analyse::HasLatinLetter(nullptr));
    EXPECT_TRUE(ABBYY_Analyse::HasLatinLetter(L"12z"));
    // 0x05EB is one past the last Hebrew letter and must not count.
    EXPECT_FALSE(ABBYY_Analyse::HasHebrewLetter(L"\x05EB"));
}

TEST(OCR_AnalyseTest, FieldReadLeavesTheFirstLanguageEnglish) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    fnQuindle_SelectOcrLanguage(26);
    fnQuindle_SelectOcrLanguage(4, 1);
    TraceCapture trace;
    Read r;
    fieldRead(r);
    // The field read replaces the selection 26 and 4 with 0 and 32 and does not restore it. A
    // caller that needs its own languages afterwards must select them again.
    EXPECT_EQ(g_nOcrLang[0], 0);
    EXPECT_EQ(g_nOcrLang[1], 32);
    // The trace already shows 0 and not 26, so the language is reset before this line is written.
    EXPECT_TRUE(trace.contains(">>>>>>>OCR_Analyse::Analyse_File: OcrType: 6 (nOcrLang[0]= 0)"));
    const auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].lang0, 0);
    EXPECT_TRUE(reads[0].option);
}

TEST(OCR_AnalyseTest, ImageReadsExistForTocrAndVornOnly) {
    struct Case {
        const char* name;
        int type;
        bool reads;
    } cases[] = {{"TOCR server", kOcrTocrServer, true}, {"TOCR", kOcrTocr, true},
                 {"ABBYY", kOcrAbbyy, false},           {"RTK", kOcrRtk, false},
                 {"Tesseract", kOcrTesseract, false},   {"VORN", kOcrVorn, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOcrEngine engine;
        // The answer is tied to the image size, so the image below must also be 40 by 12.
        engine.AnswerImage(40, 12, ScriptedReading::Of({ScriptedGlyph('Z', 1, 9)}));
        ASSERT_TRUE(fnQuindle_InitOcr(c.type, CString(L"/ocr")));
        CImage image(40, 12, 8), second(40, 12, 8);
        Read r;
        EXPECT_EQ(OCR_Analyse().AnalyseImage(image, L"Z", r.text, r.records, 16, false, &second),
                  c.reads ? 1 : 0);
        EXPECT_EQ(r.text, c.reads ? L"Z" : L"");
        const auto reads = engine.Reads();
        ASSERT_EQ(reads.size(), c.reads ? 1u : 0u);
        // With no recorded read, reads[0] would be out of range.
        if (!c.reads)
            continue;
        EXPECT_EQ(reads[0].kind, ScriptedOcrCall::Image);
        EXPECT_TRUE(reads[0].fromImage);
        EXPECT_EQ(reads[0].file, L"");
        EXPECT_EQ(reads[0].imageWidth, 40);
        EXPECT_EQ(reads[0].form, OcrReadForm::Glyphs);
        EXPECT_EQ(reads[0].secondImage, true);
    }
}

TEST(OCR_AnalyseTest, FieldReadOfAnImageUsesTheTextReadAndVornAlwaysReadsTheImage) {
    ScriptedOcrEngine engine;
    engine.AnswerImage(30, 12, ScriptedReading::Of({ScriptedGlyph('Q', 1, 9)}));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    Read r;
    EXPECT_EQ(fieldRead(r, L"Q", true), 1);
    // The scripted engine stays the same across this second initialisation and its call list keeps
    // growing, so the VORN read is found at index 1.
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrVorn, CString(L"/ocr")));
    TraceCapture trace;
    // fromImage is false and no file answer is scripted, so the single glyph must come from the
    // image.
    EXPECT_EQ(fieldRead(r, L"Q", false), 1);
    const auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].type, kOcrTocr);
    EXPECT_EQ(reads[0].form, OcrReadForm::Text);
    EXPECT_EQ(reads[0].kind, ScriptedOcrCall::Image);
    EXPECT_EQ(reads[1].type, kOcrVorn);
    EXPECT_EQ(reads[1].kind, ScriptedOcrCall::Image);
    EXPECT_FALSE(trace.contains("get into 'cOCR.Analyse_File'"));
}

TEST(OCR_AnalyseTest, LogicalOrderReordersTheTextNotTheRecords) {
    ScriptedOcrEngine engine;
    const wchar_t alef = 0x05D0, bet = 0x05D1, gimel = 0x05D2;
    // The glyphs are scripted in page order from left to right: gimel at 0, bet at 10, alef at 20.
    // Hebrew is read from the right, so the logical text is alef, bet, gimel.
    engine.AnswerFile(kField, ScriptedReading::Of({ScriptedGlyph(gimel, 0, 8), ScriptedGlyph(bet, 10, 18),
                                                   ScriptedGlyph(alef, 20, 28)}));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    fnQuindle_SetLogicalOrder(true);
    Read r;
    ASSERT_EQ(fieldRead(r, kHebrew), 3);
    const wchar_t logical[] = {alef, bet, gimel, 0};
    EXPECT_EQ(r.text, logical);
    // After reordering, text and records no longer share an index: text[0] is alef while
    // records[0] is still gimel. Do not look up a character's box by its text position.
    EXPECT_EQ(r.records[0].code, gimel);
    EXPECT_EQ(r.records[2].code, alef);
    // The builders' reads are never reordered.
    Read b;
    builderRead(b, kHebrew);
    EXPECT_EQ(b.text[0], gimel);
}
