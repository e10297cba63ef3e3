// Template validation through the OCR front's scripted engine, the undoing of a failed location run, and
// the last-template record with its getters.
#include "QuindleIdentify.h"

#include "CStatesId.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"
#include "ocr/EngineFixtures.h"
#include "support/MatcherFixtures.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using matcher_fixtures::MatcherScope;
using matcher_fixtures::selectForTest;
using matcher_fixtures::TemplateSet;

namespace {

// The validator, the area table and the last-template record as at load, before and after a test.
struct ValidationScope {
    ValidationScope() { reset(); }
    ~ValidationScope() { reset(); }
    static void reset() {
        g_TemplateValid.Reset();
        fnQuindle_Init_AOIs();
        ResetLastTemplateInfo(&g_LastTemplateInfo);
    }
    MatcherScope matcher;
};

// A blank field image written to the folder under name; its full path.
CString writeField(const ScratchDir& dir, const std::string& name) {
    CImage img(80, 20, 8);
    img.Set(255);
    const CString path = dir.path(name);
    EXPECT_TRUE(img.ExportFile(path));
    return path;
}

void addArea(const CString& path, AOI_OperationMasks mask) {
    CImage field(2, 2, 8), colour(2, 2, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 1, 1}, 0, mask, path, L"Title", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 0, 0.0f,
                      field, colour, 1.0f, 0, nullptr);
}

void setText(WCHAR* buffer, const wchar_t* text) {
    CTemplateMem().CopyText(buffer, text, kTemplateStringChars);
}

// One keyword area, "Title.bmp", that the scripted engine reads as reading, and a state of n templates
// whose template t holds the keywords.
struct KeywordRun {
    ValidationScope scope;
    ScriptedOcrEngine engine;
    ScratchDir dir;
    CString path;
    TemplateSet set;
    CImage card{10, 10, 24};
    KeywordRun(const wchar_t* reading, const wchar_t* keywords, int n = 1, int t = 0) : set(n) {
        EXPECT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
        path = writeField(dir, "Title.bmp");
        engine.AnswerFile(path, ScriptedReading::Of(reading, {}));
        addArea(path, kAoiOpKeyword);
        setText(set[t].String3, keywords);
    }
};

} // namespace

TEST(CTemplateValidTest, KeywordsAgainstTheReadField) {
    struct Area {
        const char* file;       // nullptr: a path that does not exist
        bool keyword;           // the area asks for validation
        const wchar_t* reading; // the scripted text
    };
    struct Case {
        const char* name;
        const wchar_t* keywords;
        std::vector<Area> areas;
        int result;
        size_t reads;
        const wchar_t* matched; // the keyword compared last
    };
    const Case cases[] = {
        {"one letter missing validates",
         L"DRIVER LICENSE",
         {{"Title.bmp", true, L"LICNSE"}},
         1,
         1,
         L"LICENSE"},
        {"separators are left out on both sides",
         L"DRIVER, LICENSE;",
         {{"Title.bmp", true, L"L.I.C.E.N.S.E"}},
         1,
         1,
         L"LICENSE"},
        {"no keyword read", L"DRIVER LICENSE", {{"Title.bmp", true, L"PASSPORT"}}, 0, 1, L"LICENSE"},
        {"the second keyword area validates",
         L"LICENSE",
         {{"Other.bmp", true, L"NOTHING"}, {"Title.bmp", true, L"LICENSE"}},
         1,
         2,
         L"LICENSE"},
        {"areas without the keyword bit are not read",
         L"LICENSE",
         {{"Title.bmp", false, L"LICENSE"}},
         -1,
         0,
         L""},
        {"an empty reading is not compared", L"LICENSE", {{"Title.bmp", true, L""}}, 0, 1, L""},
        {"a keyword area whose file is missing", L"LICENSE", {{nullptr, true, L"LICENSE"}}, 0, 0, L""},
        {"keywords all under 4 characters: no read",
         L"ID DL A.B.C",
         {{"Title.bmp", true, L"ID"}},
         -1,
         0,
         L""},
        {"no keywords: no read", L"", {{"Title.bmp", true, L"LICENSE"}}, -1, 0, L""},
        {"short keywords are skipped", L"DL LICENSE", {{"Title.bmp", true, L"DL"}}, 0, 1, L"LICENSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationScope scope;
        ScriptedOcrEngine engine;
        ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
        ScratchDir dir;
        for (const Area& a : c.areas) {
            const CString path = a.file ? writeField(dir, a.file) : dir.path("Missing.bmp");
            engine.AnswerFile(path, ScriptedReading::Of(a.reading, {}));
            addArea(path, a.keyword ? kAoiOpKeyword | kAoiOpPlane0 : kAoiOpPlane0);
        }
        TemplateSet set(1);
        setText(set[0].String3, c.keywords);
        g_TemplateValid.SetValidationParams(1, 0);
        CImage card(10, 10, 24);
        EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.state(), 0), c.result);
        EXPECT_EQ(g_TemplateValid.m_result, c.result);
        EXPECT_EQ(engine.Reads().size(), c.reads);
        EXPECT_EQ(g_TemplateValid.m_matchedKeyword, CString(c.matched));
        EXPECT_EQ(g_nAoiCount, static_cast<int>(c.areas.size())) << "the areas stay without invalidation";
        if (c.reads > 0) {
            EXPECT_EQ(engine.Reads()[0].capacity, 512);
        }
    }
}

TEST(CTemplateValidTest, ScoreOfTheMatchedKeyword) {
    KeywordRun run(L"DRIVER LICNSE", L"LICENSE");
    TemplateSet& set = run.set;
    CImage& card = run.card;
    g_TemplateValid.SetValidationParams(1, 1);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.templates(), 0), 1);
    EXPECT_EQ(g_TemplateValid.m_readText, CString(L"DRIVER LICNSE"));
    EXPECT_NEAR(g_TemplateValid.m_matchScore, 600.0 / 7.0, 1e-9);
    EXPECT_EQ(g_nAoiCount, 1);
    // The next validation starts from nothing.
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.state(), 1), 0);
    EXPECT_EQ(g_TemplateValid.m_readText, CString(L""));
    EXPECT_EQ(g_TemplateValid.m_matchScore, 0.0);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.templates(), -1), 0);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, static_cast<STATES_LIST_ITEM*>(nullptr), 0), 0);
}

TEST(CTemplateValidTest, DisabledValidationReadsNothing) {
    KeywordRun run(L"PASSPORT", L"LICENSE");
    EXPECT_EQ(g_TemplateValid.m_enabled, 0) << "disabled at load";
    fnOCR_SetTemplateValidationParams(0, 1);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(run.card, run.set.state(), 0), -1);
    EXPECT_EQ(g_TemplateValid.m_result, -1);
    EXPECT_TRUE(run.engine.Reads().empty());
    EXPECT_EQ(g_nAoiCount, 1);
}

TEST(CTemplateValidTest, AFailedValidationWithInvalidationUndoesTheRun) {
    KeywordRun run(L"PASSPORT", L"LICENSE", 2, 1);
    TemplateSet& set = run.set;
    CImage& card = run.card;
    selectForTest(set, 1);
    SetLastTemplateInfo(&g_LastTemplateInfo, set.state(), 1);
    CString name;
    ASSERT_EQ(fnQuindle_GetLastTemplate(name), 1);
    fnOCR_SetTemplateValidationParams(1, 1);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.state(), 1), 0);
    EXPECT_EQ(g_nAoiCount, 0);
    EXPECT_EQ(GlobalIdClass.m_selected, -1);
    EXPECT_EQ(fnQuindle_GetLastTemplate(name), -1);
    EXPECT_EQ(name, CString(L""));
    CString type;
    EXPECT_EQ(fnQuindle_GetLastTemplateType(type), -1);
    float q = 1.0f;
    EXPECT_EQ(fnQuindle_GetLastTemplateQuality(q), -1);
    EXPECT_EQ(q, 0.0f);
    // Unknown (no keyword area) is not a failure: nothing is undone.
    addArea(run.path, kAoiOpPlane0);
    EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.state(), 1), -1);
    EXPECT_EQ(g_nAoiCount, 1);
}

TEST(CTemplateValidTest, ADrawnKeywordReadByTesseract) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    struct Case {
        const char* name;
        const wchar_t* drawn;
        const wchar_t* read; // the area allows capitals only: no blank between the words
        int result;
    };
    const Case cases[] = {{"the title as printed", L"DRIVER LICENSE", L"DRIVERLICENSE", 1},
                          {"another title", L"PASSPORT", L"PASSPORT", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationScope scope;
        // Tesseract through its process, from a folder of the test's own where the driver writes its files.
        ocrtest::TempFolder dir;
        std::filesystem::create_directory(dir.file("configs"));
        std::filesystem::create_symlink(ocrtest::EnginesDir() + "/tesseract.exe", dir.file("tesseract.exe"));
        ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, dir.wide()));
        ASSERT_TRUE(ocrtest::DrawnField(c.drawn, 36).ExportFile(dir.wideFile("Title.bmp")));
        addArea(dir.wideFile("Title.bmp"), kAoiOpKeyword);
        TemplateSet set(1);
        setText(set[0].String3, L"DRIVER LICENSE");
        g_TemplateValid.SetValidationParams(1, 0);
        CImage card(10, 10, 24);
        EXPECT_EQ(g_TemplateValid.ValidateTemplate(card, set.state(), 0), c.result);
        EXPECT_EQ(ocrtest::TextOf(g_TemplateValid.m_readText), c.read);
        fnQuindle_CloseOcr();
    }
}

TEST(CTemplateValidTest, LastTemplateRecord) {
    struct Case {
        const char* name;
        int docType;
        std::vector<const wchar_t*> fields;
        int lineInfo, barcode;
        const wchar_t* type;
    };
    const Case cases[] = {
        {"plain fields", 2, {L"Name", L"Address1"}, 3, 3, L"DL"},
        {"Line2 sets the line-info flag", 1, {L"Name", L"Line2"}, 1, 3, L"ID"},
        {"LineInfo and Line3 too", 16, {L"mrz_lineinfo"}, 1, 3, L"Travel Document"},
        {"BarCode_1D sets the barcode flag", 3, {L"BarCode_1D"}, 3, 1, L"Passport"},
        {"a type index past the table", 17, {L"Name"}, 3, 3, L"Not Set"},
        {"a negative type index", -1, {L"Name"}, 3, 3, L"Not Set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationScope scope;
        TemplateSet set(2);
        setText(set[1].Name, L"CA DL 2020");
        set[1].DocType = static_cast<INT16>(c.docType);
        set[1].Flags = (1u << 17) | (2u << 19) | (3u << 21) | 0x20;
        for (const wchar_t* f : c.fields)
            set.field(1, 0, 0, 9, 9, 1, f);
        GlobalIdClass.m_quality = 0.75f;
        SetLastTemplateInfo(&g_LastTemplateInfo, set.state(), 1);
        CString name, type;
        float q = 0.0f;
        EXPECT_EQ(fnQuindle_GetLastTemplate(name), 1);
        EXPECT_EQ(name, CString(L"CA DL 2020"));
        EXPECT_EQ(fnQuindle_GetLastTemplateType(type), 1);
        EXPECT_EQ(type, CString(c.type));
        EXPECT_EQ(fnQuindle_GetLastTemplateQuality(q), 1);
        EXPECT_FLOAT_EQ(q, 0.75f);
        int a = -1, b = -1, d = -1;
        EXPECT_EQ(fnQuindle_GetLastTemplateFrontBackData(0, a, b, d), 1);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, c.lineInfo);
        EXPECT_EQ(d, c.barcode);
        EXPECT_EQ(fnQuindle_GetLastTemplateFrontBackData(1, a, b, d), 1);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(d, 3);
    }
    // A template index outside the state: the index alone.
    ValidationScope scope;
    TemplateSet set(1);
    SetLastTemplateInfo(&g_LastTemplateInfo, set.state(), 4);
    CString name(L"old");
    EXPECT_EQ(fnQuindle_GetLastTemplate(name), 4);
    EXPECT_EQ(name, CString(L""));
    int a = -1, b = -1, d = -1;
    EXPECT_EQ(fnQuindle_GetLastTemplateFrontBackData(0, a, b, d), 4);
    EXPECT_EQ(a + b + d, 0);
    ResetLastTemplateInfo(&g_LastTemplateInfo);
    EXPECT_EQ(fnQuindle_GetLastTemplate(name), -1);
}

TEST(CTemplateValidTest, SdkRecordsOfTheWorkingTemplate) {
    ValidationScope scope;
    TemplateSet set(1);
    set[0].nSdkFields = 2;
    set[0].SdkFields[1].Id = 42;
    selectForTest(set, 0);
    SetLastTemplateInfo(&g_LastTemplateInfo, set.state(), 0);
    CString name;
    short count = 0;
    void* records = nullptr;
    EXPECT_EQ(fnQuindle_GetLastSdkTemplate(name, count, &records), 0);
    EXPECT_EQ(name, CString(L"T0"));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(records, static_cast<void*>(GlobalIdClass.m_workTemplate.SdkFields));
    EXPECT_EQ(static_cast<SDK_FIELD_INFO*>(records)[1].Id, 42);
    EXPECT_EQ(fnQuindle_GetLastSdkTemplate(name, count, nullptr), 0);
}

TEST(CTemplateValidTest, DocumentTypeNames) {
    ASSERT_EQ(kTemplateTypeCount, 17);
    EXPECT_STREQ(g_templateType[0], L"Not Set");
    EXPECT_STREQ(g_templateType[13], L"ID/DL");
    EXPECT_STREQ(g_templateType[14], L"Professional Regulation Commission");
    EXPECT_STREQ(g_templateType[16], L"Travel Document");
}
