// Field analysis: a field named by its index is read from the file its area names, through the OCR front
// (a scripted engine) and the correction stage; the failures answer 0 and leave the outputs alone.
#include "QuindleIdentify.h"

#include "identify/AoiTable.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The comparison respects case, so a name must be spelled as in the table. An unknown name gives
// -1, which the analysis answers with 0 like any bad index; that is why the first test asserts the
// index before using it.
int fieldIndex(const wchar_t* name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (CString(g_fieldNames[i]).Compare(name) == 0)
            return i;
    return -1;
}

// A table of areas whose images are files of a scratch folder, and a scripted Tesseract.
struct AnalysisScope {
    // Declared before the engine, so it is destroyed after it: the destructor body empties the
    // table first, then the engine goes, then the folder that holds the images.
    ScratchDir dir;
    ScriptedOcrEngine engine{6};
    AnalysisScope() {
        fnQuindle_Init_AOIs();
        fnQuindle_InitOcr(6, CString(L"/ocr"));
        fnQuindle_SelectOcrLanguage(0);
    }
    // The area table and the template flag are globals; without this reset, the areas and a flag
    // left true would carry over into the next test.
    ~AnalysisScope() {
        fnQuindle_Init_AOIs();
        g_bTemplateProcess = false;
    }
    // The image can stay blank because the script supplies the reading, but the file must exist.
    // The rectangle's edges are inclusive: 5..44 gives 40 columns and 6..25 gives 20 rows, the
    // size of the image.
    CString add(const char* file, const wchar_t* name, const wchar_t* chars, AOI_OperationMasks mask = 0) {
        const CString path = dir.path(file);
        CImage field(40, 20, 8), colour(40, 20, 24);
        field.Set(255);
        field.ExportFile(path);
        fnQuindle_Add_AOI(RECT{5, 6, 44, 25}, 0, mask, path, name, chars, 0, 0, 0.0f, field, colour, 1.0f, 0,
                          nullptr);
        return path;
    }
};

} // namespace

TEST(FieldAnalysisTest, AFieldIsReadFromItsFileAndCorrectedEachTime) {
    AnalysisScope s;
    const CString path = s.add("LastName.bmp", L"LastName", L"ABC");
    s.engine.AnswerFile(path, ScriptedReading::Of({ScriptedGlyph('A', 0, 9), ScriptedGlyph('B', 10, 19)}));
    const int field = fieldIndex(L"LastName");
    ASSERT_GE(field, 0);
    // Both rounds must give the same answer and reach the engine, hence the two entries in Reads()
    // below: a first result is not reused for the second.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        g_bTemplateProcess = true;
        CString text;
        OCR_RES chars[16] = {};
        CRect rect;
        EXPECT_EQ(fnQuindle_Analyse_Field(field, text, chars, 16, CString(), rect), 2);
        EXPECT_EQ(std::wstring(text.GetString()), L"AB");
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.bottom, 25);
        EXPECT_TRUE(g_bTemplateProcess) << "no re-reading: the correction leaves the flag";
    }
    const auto reads = s.engine.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(std::wstring(reads[0].allowed.GetString()), L"ABC");
    // A character set given replaces the area's.
    CString text;
    OCR_RES chars[16] = {};
    // The script still answers A and B, so the count stays 2 although neither is in XYZ. What
    // matters here is the set handed to the engine.
    EXPECT_EQ(fnQuindle_Fix_Linked_Field(field, text, chars, 16, CString(L"XYZ")), 2);
    EXPECT_EQ(std::wstring(s.engine.Reads().back().allowed.GetString()), L"XYZ");
}

TEST(FieldAnalysisTest, OfTwoNamesDifferingInCaseTheFirstIsRead) {
    AnalysisScope s;
    const CString first = s.add("lastname.bmp", L"lastname", L"A");
    // The second image gets a folder of its own, because on a file system that ignores case the
    // two names would be one file.
    std::filesystem::create_directories(s.dir.path("b").ToUtf8());
    const CString second = s.add("b/LASTNAME.bmp", L"LASTNAME", L"A");
    s.engine.AnswerFile(first, ScriptedReading::Of({ScriptedGlyph('A', 0, 9)}));
    CString text;
    OCR_RES chars[4] = {};
    EXPECT_EQ(fnQuindle_Analyse_Field(fieldIndex(L"LastName"), text, chars, 4, CString()), 1);
    ASSERT_EQ(s.engine.Reads().size(), 1u);
    EXPECT_EQ(std::wstring(s.engine.Reads()[0].file.GetString()), std::wstring(first.GetString()));
}

TEST(FieldAnalysisTest, FailuresAnswerZeroAndLeaveTheOutputs) {
    AnalysisScope s;
    s.add("LastName.bmp", L"LastName", L"ABC");
    s.add("fName1.bmp", L"fName1", L"");
    const CString gone = s.add("Birthdate.bmp", L"Birthdate", L"0123456789");
    // The area stays in the table with its path, so the lookup succeeds and the failure comes from
    // the file.
    std::filesystem::remove(gone.ToUtf8());
    struct Case {
        const char* name;
        int field;
    };
    const Case cases[] = {
        {"index 369", 369},
        {"index -1", -1},
        {"no area of that name", fieldIndex(L"Nationality")},
        {"an empty character set", fieldIndex(L"fName1")},
        {"a deleted file", fieldIndex(L"Birthdate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values: a failure that cleared or partly filled the outputs would show up here.
        CString text(L"kept");
        OCR_RES chars[2] = {};
        chars[0].code = 'K';
        EXPECT_EQ(fnQuindle_Analyse_Field(c.field, text, chars, 2, CString()), 0);
        EXPECT_EQ(std::wstring(text.GetString()), L"kept");
        EXPECT_EQ(chars[0].code, 'K');
    }
    EXPECT_TRUE(s.engine.Reads().empty());
}

TEST(FieldAnalysisTest, AnIdentityMarkIsDetectedNotRead) {
    AnalysisScope s;
    // An empty character set alone would leave the text as it was, as the test above shows. Here
    // the text is emptied, which tells the detection path from that failure.
    const CString path = s.add("Sex.bmp", L"Sex", L"", 0x200000);
    CString text(L"x");
    OCR_RES chars[2] = {};
    // No signature bank of identity marks here: the detection fails, the text is empty.
    EXPECT_EQ(fnQuindle_Analyse_Field(fieldIndex(L"Sex"), text, chars, 2, CString()), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(s.engine.Reads().empty());
    AOI_OperationMasks plain = 0, mark = 0x200000;
    // Called directly, the detection separates two failures: -2 for a mask without the mark bit,
    // -10 with it. Through the field analysis, the marked area answers plain 0.
    EXPECT_EQ(fnQuindle_Analyse_IDsMarks(const_cast<wchar_t*>(path.GetString()), plain, RECT{}, text, chars),
              -2);
    // The detection's own answer: the bank cannot be opened.
    EXPECT_EQ(fnQuindle_Analyse_IDsMarks(const_cast<wchar_t*>(path.GetString()), mark, RECT{}, text, chars),
              -10);
    EXPECT_TRUE(text.IsEmpty());
}
