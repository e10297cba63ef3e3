// The A4 page reader: the prepared page file, the characters asked for, a page the engine found rotated,
// bad pages, and the shipped page read end to end by Tesseract.
#include "QuindleImaging.h"
#include "QuindleOcr.h"

#include "documents/Quindle_A4OCR.h"
#include "engines/LigatureStandIn.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"
#include "support/EditDistance.h"
#include "support/RotationSheet.h"
#include "support/ScriptedOcrEngine.h"

#include "EngineFixtures.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <set>
#include <string>

namespace {

using namespace ocrtest;

class A4PageOcrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedFolder = g_resultsFolder;
        g_resultsFolder = CString((dir.wide().GetString() + std::wstring(L"/")).c_str());
        m_file = g_resultsFolder.GetString() + std::wstring(L"\\A4page.bmp");
    }
    void TearDown() override { g_resultsFolder = m_savedFolder; }
    // A grey page of 60 x 40 with a dark block in its top left corner.
    static CImage page(int bits = 24) {
        CImage p(60, 40, bits);
        p.Set(230);
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 22; ++x)
                for (int b = 0; b < bits / 8; ++b)
                    p.GetPtrXY(x, y)[b] = 20;
        return p;
    }

    TempFolder dir;
    CString m_savedFolder;
    std::wstring m_file;
    OCR_RES records[64];
    CString text;
};

// The shipped page as 8-bit grey.
bool shippedPage(CImage& p) {
    if (!p.ImportFile(Wide(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif")))
        return false;
    if (p.GetBitCount() == 1 && !p.DitherTo24Bit())
        return false;
    if (p.GetBitCount() == 24 && !p.ColorToGray())
        return false;
    return p.GetBitCount() == 8;
}

std::wstring printable() {
    std::wstring s;
    for (wchar_t c = L'!'; c <= L'}'; ++c)
        if (c != L'`' && c != L'|')
            s += c;
    return s;
}

} // namespace

TEST_F(A4PageOcrTest, PreparedPageHoldsTwoLevelsAndIsReadWithPrintableAscii) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    engine.AnswerFile(m_file.c_str(), ScriptedReading::Of({ScriptedGlyph('A', 2, 10)}));
    CImage p = page(24);
    int rotation = -1;
    EXPECT_EQ(fnOCR_OCR_A4(p, text, records, rotation, 64), 1);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(p.GetBitCount(), 8);
    const auto reads = engine.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].allowed, printable().c_str());
    EXPECT_EQ(reads[0].capacity, 64);
    CImage written;
    ASSERT_NE(written.ImportFile(m_file.c_str()), 0);
    std::set<int> levels;
    for (int y = 0; y < written.GetHeight(); ++y)
        for (int x = 0; x < written.GetWidth(); ++x)
            levels.insert(*written.GetPtrXY(x, y));
    EXPECT_EQ(levels, (std::set<int>{10, 248}));
}

TEST_F(A4PageOcrTest, AbbyyPageRotationTurnsThePageUpright) {
    ScriptedOcrEngine engine({kOcrAbbyy});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrAbbyy, CString(L"/ocr")));
    engine.SetPageRotation(1, 0.0f);
    CImage p = page(8);
    int rotation = 0;
    fnOCR_OCR_A4(p, text, records, rotation, 64);
    EXPECT_EQ(rotation, 1);
    // Three clockwise quarter turns: the top left block ends at the bottom left.
    ASSERT_EQ(p.GetWidth(), 40);
    ASSERT_EQ(p.GetHeight(), 60);
    EXPECT_LT(*p.GetPtrXY(5, 55), 128);
    EXPECT_GT(*p.GetPtrXY(35, 5), 128);
    const auto reads = engine.Reads();
    ASSERT_FALSE(reads.empty());
    const std::wstring allowed = reads.back().allowed.GetString();
    EXPECT_EQ(allowed.substr(0, printable().size()), printable());
    EXPECT_EQ(allowed.back(), L'\u05F4');
}

TEST_F(A4PageOcrTest, BadPagesReadNothing) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    CImage empty, oneBit(20, 20, 1);
    for (CImage* p : {&empty, &oneBit}) {
        int rotation = 5;
        text = L"old";
        EXPECT_EQ(fnOCR_OCR_A4(*p, text, records, rotation, 64), 0);
        EXPECT_EQ(rotation, 0);
        EXPECT_EQ(text, L"");
    }
    CImage p = page(8);
    int rotation = 0;
    EXPECT_EQ(fnOCR_OCR_A4(p, text, nullptr, rotation, 64), 0);
    EXPECT_TRUE(engine.Reads().empty());
}

// The Tesseract process driver asks for one text line ("-psm 7") of every field it reads, so a page goes
// to the engine that reads blocks of lines: the Ligature stand-in, which recognises with libtesseract.
TEST_F(A4PageOcrTest, ShippedPageReadByTesseract) {
    StandIn<quindle::engines::LigatureStandInControl> lig(EnginesDir() + "/limngr32.dll",
                                                          quindle::engines::kLigatureStandInControlEntry);
    ASSERT_TRUE(lig);
    CImage p;
    ASSERT_TRUE(shippedPage(p));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrLigature, Wide(EnginesDir())));
    std::vector<OCR_RES> many(4000);
    int rotation = 0;
    const int n = fnOCR_OCR_A4(p, text, many.data(), rotation, 4000);
    fnQuindle_CloseOcr();
    EXPECT_GT(n, 0);
    auto squeeze = [](const std::wstring& s) {
        std::wstring out;
        for (wchar_t c : s)
            if (!std::iswspace(c))
                out += c;
        return out;
    };
    const std::string expectedUtf8 = ReadFile(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.txt");
    const std::wstring expected = squeeze(TextOf(Wide(expectedUtf8)));
    const std::wstring read = squeeze(TextOf(text));
    const double cer = static_cast<double>(text_distance::editDistance(read, expected)) / expected.size();
    EXPECT_LT(cer, 0.05) << n << " characters read";
}

// Grey strokes lighter than mid-grey after the stretch are still ink: the page is binarised against the
// level map of its edges, not against a fixed 128.
TEST_F(A4PageOcrTest, LightStrokesAreInkThroughTheLevelMap) {
    ScriptedOcrEngine engine({kOcrTocr});
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTocr, CString(L"/ocr")));
    CImage p(120, 80, 8);
    p.Set(220);
    auto box = [&](int x0, int y0, int x1, int y1, BYTE v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                *p.GetPtrXY(x, y) = v;
    };
    // A dark block keeps the stretch's black end at 20; the strokes of 150 then stretch to about 166.
    box(5, 5, 24, 74, 20);
    box(50, 20, 57, 60, 150);
    box(80, 20, 100, 27, 150);
    int rotation = 0;
    fnOCR_OCR_A4(p, text, records, rotation, 64);
    CImage written;
    ASSERT_NE(written.ImportFile(m_file.c_str()), 0);
    EXPECT_EQ(*written.GetPtrXY(53, 40), 10);
    EXPECT_EQ(*written.GetPtrXY(90, 23), 10);
    EXPECT_EQ(*written.GetPtrXY(70, 40), 248);
}

// A page asked for its orientation is voted on by its text against the rotation bank and prepared
// upright: the shipped page turned a quarter and a half comes back as the upright page prepares, with the
// turn found; without the request, or upright, nothing turns.
TEST_F(A4PageOcrTest, PageTurnedAQuarterOrAHalfIsPreparedUpright) {
    LatinRotationBankScope bank;
    if (!bank.ok)
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    CImage upright;
    ASSERT_TRUE(shippedPage(upright));
    fnQuindle_HistogramStratch(upright, 0.02f, 255);
    CImage expected;
    {
        CImage page = upright, work1, work2;
        uint32_t counters[256] = {};
        int rotation = 0;
        CString file;
        Quindle_A4OCR().Prepare(page, work1, work2, counters, rotation, file, true);
        expected = page;
    }
    struct Case {
        const char* name;
        int turnedBy; // quarter turns clockwise
        int asked;    // rotation on entry
        int found;
    } cases[] = {{"upright", 0, 1, 0},
                 {"a quarter turn", 1, 1, 1},
                 {"a half turn", 2, 1, 2},
                 {"three quarters", 3, 1, 3},
                 {"not asked, a quarter", 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page = upright, work1, work2;
        page.Rotate90ClockWise(c.turnedBy);
        uint32_t counters[256] = {};
        int rotation = c.asked;
        CString file;
        Quindle_A4OCR work;
        work.Prepare(page, work1, work2, counters, rotation, file, true);
        EXPECT_EQ(rotation, c.found);
        // The size of the page the search was handed.
        EXPECT_EQ(work.m_nWidth, c.turnedBy % 2 ? upright.GetHeight() : upright.GetWidth());
        if (c.asked == 0)
            continue;
        ASSERT_EQ(page.GetWidth(), expected.GetWidth());
        ASSERT_EQ(page.GetHeight(), expected.GetHeight());
        EXPECT_EQ(std::memcmp(page.GetBits(), expected.GetBits(), expected.GetSize()), 0);
        CImage written;
        ASSERT_NE(written.ImportFile(m_file.c_str()), 0);
        EXPECT_EQ(written.GetWidth(), expected.GetWidth());
    }
}
