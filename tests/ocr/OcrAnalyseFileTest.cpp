// fnQuindle_Analyse_File: barcode fields by file name, their records and text, and the engine for every
// other name.
#include "QuindleOcr.h"

#include "barcodes/BarcodeReaderSeam.h"
#include "barcodes/BarcodeSettings.h"
#include "barcodes/CPdf417.h"
#include "support/ScratchDir.h"
#include "support/ScriptedOcrEngine.h"

#include "CImage.h"

#include <gtest/gtest.h>

namespace {

// Installs a barcode reader seam for the test.
struct SeamScope {
    SeamScope() { g_pBarcodeReaderSeam = &seam; }
    ~SeamScope() { g_pBarcodeReaderSeam = nullptr; }
    BarcodeReaderSeam seam;
};

BarcodeFinding finding(const std::wstring& text, int kind = 1) {
    BarcodeFinding f;
    f.text = text;
    f.kind = kind;
    return f;
}

struct Field {
    CString text = CString(L"old");
    OCR_RES records[64] = {};
    CImage image = CImage(60, 20, 24);
    int read(const wchar_t* file, int capacity = 64) {
        return fnQuindle_Analyse_File(file, L"0123456789", text, records, image, false, capacity, false,
                                      nullptr);
    }
};

} // namespace

TEST(OcrAnalyseFileTest, LinearBarcodeFieldIsImportedAndReadTwice) {
    ScriptedOcrEngine engine;
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
    SeamScope s;
    // The first reading finds nothing, the one without the start/stop check reads "4711".
    s.seam.linear.push_back(finding(L"", 0));
    s.seam.linear.push_back(finding(L"4711"));
    ScratchDir dir;
    CImage drawn(40, 12, 8);
    drawn.Set(255);
    ASSERT_TRUE(drawn.ExportFile(dir.path("BarCode_1D.bmp")));
    Field f;
    ASSERT_EQ(f.read(dir.path("BarCode_1D.bmp")), 4);
    EXPECT_EQ(f.text, L"4711");
    ASSERT_EQ(s.seam.calls.size(), 2u);
    const BarcodeReadCall& first = s.seam.calls[0];
    EXPECT_EQ(first.capacity, 128);
    EXPECT_EQ(first.mode, 1);
    EXPECT_EQ(first.smoothing, 2);
    EXPECT_TRUE(first.checkStartStop);
    EXPECT_EQ(first.width, 40); // the file's image, not the one handed in
    const BarcodeReadCall& second = s.seam.calls[1];
    EXPECT_EQ(second.capacity, 128);
    EXPECT_EQ(second.mode, 0);
    EXPECT_FALSE(second.checkStartStop);
    EXPECT_TRUE(g_bCheckStartStop1D);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.records[i].code, L"4711"[i]);
        EXPECT_EQ(f.records[i].confidence, 1.0f);
        EXPECT_EQ(f.records[i].left, 10 + 15 * i);
        EXPECT_EQ(f.records[i].right, 20 + 15 * i);
        EXPECT_EQ(f.records[i].top, 10);
        EXPECT_EQ(f.records[i].bottom, 30);
    }
    EXPECT_TRUE(engine.Reads().empty());
}

TEST(OcrAnalyseFileTest, FileNamesChooseTheReader) {
    struct Case {
        const char* name;
        const wchar_t* file;
        int linearCalls, pdf417Calls, engineReads;
    } cases[] = {
        {"linear after a backslash", L"x\\BarCode_1D.bmp", 1, 0, 0},
        {"linear after a slash", L"/results/BarCode_1D.bmp", 1, 0, 0},
        {"linear without a folder", L"BarCode_1D.bmp", 1, 0, 0},
        {"lower case goes to the engine", L"x\\barcode_1d.bmp", 0, 0, 1},
        {"PDF417", L"x\\BarCode_2D.bmp", 0, 1, 0},
        {"compact PDF417", L"x\\BarCode_2DCompact.bmp", 0, 1, 0},
        {"a longer name goes to the engine", L"x\\BarCode_1D.bmp.bmp", 0, 0, 1},
        {"the name in a folder goes to the engine", L"BarCode_1D.bmp\\Name.bmp", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOcrEngine engine;
        ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(L"/ocr")));
        SeamScope s;
        s.seam.linear.push_back(finding(L"12"));
        s.seam.pdf417.push_back(finding(L"12"));
        Field f;
        f.read(c.file);
        int linear = 0, pdf417 = 0;
        for (const BarcodeReadCall& call : s.seam.calls)
            (call.reader == BarcodeReader::Linear ? linear : pdf417)++;
        EXPECT_EQ(linear, c.linearCalls);
        EXPECT_EQ(pdf417, c.pdf417Calls);
        EXPECT_EQ(static_cast<int>(engine.Reads().size()), c.engineReads);
    }
}

TEST(OcrAnalyseFileTest, UnreadLinearBarcodeGivesNothing) {
    SeamScope s;
    Field f;
    EXPECT_EQ(f.read(L"x\\BarCode_1D.bmp"), 0);
    EXPECT_EQ(f.text, L"");
    EXPECT_EQ(s.seam.calls.size(), 2u);
}

TEST(OcrAnalyseFileTest, LinearCodeLongerThanTheRecordsIsCutToThem) {
    SeamScope s;
    s.seam.linear.push_back(finding(L"123456"));
    Field f;
    EXPECT_EQ(f.read(L"x\\BarCode_1D.bmp", 4), 4);
    EXPECT_EQ(f.text, L"1234");
}

TEST(OcrAnalyseFileTest, Pdf417TextEndsAtItsFirstUnrecordedCharacter) {
    struct Case {
        const char* name;
        std::wstring decoded;
        int records;
        std::wstring text;
    } cases[] = {
        {"bell third",
         std::wstring(L"AB\x0007"
                      L"CD"),
         2, std::wstring(L"AB\x0007")},
        {"line breaks kept", L"A\rB\nC", 5, L"A\rB\nC"},
        {"letters above 192 kept", L"\x00E9\x05D0", 2, L"\x00E9\x05D0"},
        {"U+00C0 is not above 192", L"A\x00C0Z", 1, L"A\x00C0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeamScope s;
        s.seam.pdf417.push_back(finding(c.decoded));
        Field f;
        EXPECT_EQ(f.read(L"x\\BarCode_2D.bmp"), c.records);
        // The text is not emptied first.
        EXPECT_EQ(f.text, CString(L"old") + CString(c.text));
    }
}

TEST(OcrAnalyseFileTest, Pdf417RecordsRestartEachLineAndStayInSixteenBits) {
    SeamScope s;
    s.seam.pdf417.push_back(finding(std::wstring(L"AB\rC") + std::wstring(3000, L'x')));
    std::vector<OCR_RES> records(2048);
    CString text;
    CImage image(60, 20, 24);
    const int n = fnQuindle_Analyse_File(L"BarCode_2D.bmp", L"", text, records.data(), image, false, 2048,
                                         false, nullptr);
    ASSERT_EQ(n, 2048);
    ASSERT_EQ(s.seam.calls.size(), 1u);
    EXPECT_EQ(s.seam.calls[0].capacity, 2048);
    EXPECT_FALSE(s.seam.calls[0].flag);
    EXPECT_EQ(records[0].left, 10);
    EXPECT_EQ(records[1].left, 30);
    EXPECT_EQ(records[2].left, 50);
    EXPECT_EQ(records[3].left, 10); // after the carriage return
    EXPECT_EQ(records[4].left, 30);
    for (int i = 0; i < n; ++i)
        ASSERT_GE(records[i].right, records[i].left) << i;
    EXPECT_EQ(records[n - 1].right, 32767);
}

TEST(OcrAnalyseFileTest, CompactNameSwitchesTheCompactModeForTheReadOnly) {
    SeamScope s;
    s.seam.pdf417.push_back(finding(L"1"));
    s.seam.pdf417.push_back(finding(L"1"));
    Field f;
    f.read(L"x\\BarCode_2DCompact.bmp");
    f.read(L"x\\BarCode_2D.bmp");
    ASSERT_EQ(s.seam.calls.size(), 2u);
    EXPECT_TRUE(s.seam.calls[0].compact);
    EXPECT_FALSE(s.seam.calls[1].compact);
    EXPECT_FALSE(g_Pdf417.m_bCompactEnabled);
}
