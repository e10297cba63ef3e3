// The area text builders of business cards and checks over a table of text lines and band images read
// by a scripted engine: the region and its work rectangle, the lines taken, the reading-image names and
// files, empty images, the OCR time, and ABBYY's unrated glyphs.
#include "QuindleOcr.h"

#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "ocr/OcrDriver.h"
#include "state/OcrFrontState.h"
#include "support/ScriptedOcrEngine.h"

#include "EngineFixtures.h"

#include "CImage.h"
#include "CImageDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;

// Each test fills the global AOI table with text lines and one band image, scripts the engine's
// answer for the cut it expects, then calls a builder and inspects the records, the reads and the
// files. An answer is found by file name, so it must be registered under the exact reading name
// before the builder runs.
class AreaTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The AOI table is global, so it is emptied before and after each test; entries left over
        // would count as lines or bands of the next one.
        fnQuindle_Init_AOIs();
        restart(kOcrTocr);
        m_band = dir.wideFile("BandImg0.bmp").GetString();
    }
    void TearDown() override { fnQuindle_Init_AOIs(); }
    void restart(int type) {
        // The old engine is destroyed first. Plain assignment would construct the new engine while
        // the old one still exists and run the old destructor last.
        m_engine.reset();
        m_engine = std::make_unique<ScriptedOcrEngine>(std::initializer_list<int>{type});
        // A failed ASSERT leaves only this helper, not its caller.
        ASSERT_TRUE(fnQuindle_InitOcr(type, CString(L"/ocr")));
    }
    // Gives the entry tiny placeholder images, as the pixels to read come from the band entry. The
    // line's rectangle is set afterwards on the newest table entry, which is also what the
    // returned reference points to.
    AOI_INFO& line(int number, int pass, RECT r, int kind = 0) {
        CImage blank(2, 2, 8), colour(2, 2, 24);
        fnQuindle_Add_AOI(r, kind, 0, L"/r/line.bmp", L"Line", L"ABC", number, pass, 0.0f, blank, colour,
                          1.0f, 0, nullptr);
        AOI_INFO& a = g_aoiTable[g_nAoiCount - 1];
        a.lineRect = r;
        return a;
    }
    // A band image of 1000 x 500 with a dark block (ink pixels) at (x, y)-(x + 69, y + 39) unless blank.
    AOI_INFO& band(int pass, bool blank = false, const std::wstring& path = L"", int x0 = 20, int y0 = 20) {
        CImage image(1000, 500, 8), colour(2, 2, 24);
        image.Set(255);
        if (!blank)
            for (int y = y0; y < y0 + 40; ++y)
                for (int x = x0; x < x0 + 70; ++x)
                    *image.GetPtrXY(x, y) = 0;
        // Kind 2 marks the entry as a band. Its rectangle has inclusive edges, so 0 to 999 covers
        // 1000 columns.
        fnQuindle_Add_AOI(RECT{0, 0, 999, 499}, 2, 0, (path.empty() ? m_band : path).c_str(), L"Band", L"ABC",
                          pass, pass, 0.0f, image, colour, 1.0f, 0, nullptr);
        return g_aoiTable[g_nAoiCount - 1];
    }
    // The call index is padded with a space to two places: call 0 of pass 0 gives "R 0_B0.bmp",
    // call 10 would give "R10_B0.bmp".
    std::wstring readingName(int call, int pass) const {
        wchar_t tail[32];
        swprintf(tail, 32, L"R%2d_B%1d.bmp", call, pass);
        return dir.wideFile("").GetString() + std::wstring(tail);
    }
    int business(RECT region, int call = 0) {
        return fnQuindle_Build_MultyLineText_ForBusiness_AOIs(false, region, call, records);
    }
    int checks(RECT region, int call = 0) {
        return fnQuindle_Build_MultyLineText_ForChecks_AOIs(false, region, call, records);
    }

    // Declared before the engine, so the folder is destroyed after it.
    TempFolder dir;
    std::wstring m_band;
    std::unique_ptr<ScriptedOcrEngine> m_engine;
    OCR_SEG_RESULTS records[8];
};

} // namespace

TEST_F(AreaTextTest, RegionWithoutWidthTouchesNothing) {
    line(0, 0, {10, 10, 100, 40});
    band(0);
    // A marker that would be lost if a refused region still cleared or filled the records.
    records[0].text = L"kept";
    EXPECT_EQ(business(RECT{10, 10, 10, 50}), 0);
    // This region has width but no height (50 to 50) and is refused in the same way.
    EXPECT_EQ(checks(RECT{10, 50, 100, 50}), 0);
    EXPECT_EQ(records[0].text, L"kept");
    EXPECT_TRUE(m_engine->Reads().empty());
    EXPECT_FALSE(fs::exists(dir.file("BandImg0.bmp")));
}

TEST_F(AreaTextTest, LinesAreTakenOnlyInsideTheWidenedRegion) {
    line(0, 0, {10, 10, 200, 40});
    // The region's bottom edge 100 is widened by 4 to 104, and this line ends at 105. The glyph B
    // lies within the line, so it would appear in a record if the line were taken.
    line(1, 0, {10, 60, 200, 105}); // 5 pixels below the region
    band(0);
    m_engine->AnswerFile(readingName(0, 0).c_str(),
                         ScriptedReading::Of({ScriptedGlyph('A', 20, 40, 0.9f, 15, 35),
                                              ScriptedGlyph('B', 20, 40, 0.9f, 65, 95)}));
    ASSERT_EQ(business(RECT{0, 0, 300, 100}), 1);
    EXPECT_EQ(records[0].text, L"A");
    EXPECT_EQ(records[0].callIndex, 0);
}

TEST_F(AreaTextTest, ReadingImageIsCutNamedAndCleanedOnce) {
    line(0, 0, {10, 10, 200, 40});
    AOI_INFO& b = band(0);
    b.colourTag[0] = 4;
    const std::wstring first = readingName(0, 0), second = readingName(1, 0);
    m_engine->AnswerFile(first.c_str(), ScriptedReading::Of({ScriptedGlyph('A', 20, 40, 0.9f, 15, 35)}));
    m_engine->AnswerFile(second.c_str(), ScriptedReading::Of({ScriptedGlyph('A', 20, 40, 0.9f, 15, 35)}));
    ASSERT_EQ(business(RECT{0, 0, 300, 100}), 1);
    // The band image is written once to its own path, the cut to "R 0_B0.bmp" beside it.
    EXPECT_TRUE(fs::exists(dir.file("BandImg0.bmp")));
    CImage cut;
    ASSERT_NE(cut.ImportFile(first.c_str()), 0);
    // Columns 0 to 300 gain 4 on the right and are held at 0 on the left: 0 to 304 is 305 columns.
    // The rows give 105 in the same way.
    EXPECT_EQ(cut.GetWidth(), 305);
    EXPECT_EQ(cut.GetHeight(), 105);
    // Deleting the file lets the check after the second call show whether the band image was
    // written again.
    fs::remove(dir.file("BandImg0.bmp"));
    g_fOcrTime = 5.0f;
    ASSERT_EQ(business(RECT{0, 0, 300, 100}, 1), 1);
    // A call index other than 0 adds to the running time, so the 5 set above remains as the lower
    // bound.
    EXPECT_GE(fnQuindle_GetOcrTime(), 5.0f);
    EXPECT_FALSE(fs::exists(dir.file("BandImg0.bmp")));
    ASSERT_EQ(m_engine->Reads().size(), 2u);
    EXPECT_EQ(m_engine->Reads()[1].file, second.c_str());
    // Call index 0 starts the OCR time again.
    g_fOcrTime = 1000.0f;
    business(RECT{0, 0, 300, 100}, 0);
    EXPECT_LT(fnQuindle_GetOcrTime(), 1000.0f);
}

// A line and a band are both present, so the missing ink alone keeps the engine from being called.
TEST_F(AreaTextTest, ImageWithoutInkInTheRegionReadsNothing) {
    line(0, 0, {10, 10, 200, 40});
    band(0, true);
    EXPECT_EQ(business(RECT{0, 0, 300, 100}), 0);
    EXPECT_EQ(checks(RECT{0, 0, 300, 100}), 0);
    EXPECT_TRUE(m_engine->Reads().empty());
}

TEST_F(AreaTextTest, ShortBandPathGivesAnEmptyNamePrefix) {
    line(0, 0, {10, 10, 200, 40});
    band(0, false, L"b.bmp");
    business(RECT{0, 0, 300, 100});
    // Asserted before the read is indexed, since an empty list has no element 0.
    ASSERT_EQ(m_engine->Reads().size(), 1u);
    EXPECT_EQ(m_engine->Reads()[0].file, L"R 0_B0.bmp");
    // With no folder in the name these files land in the working directory, which the temporary
    // folder does not clean up.
    fs::remove("R 0_B0.bmp");
    fs::remove("b.bmp");
}

TEST_F(AreaTextTest, CheckRegionIsAlwaysDoubled) {
    // (100, 50)-(400, 90) widened by 4 and doubled: (192, 92)-(808, 188).
    line(0, 0, {100, 50, 400, 90});
    // The ink is moved to (300, 100)-(369, 139), inside the doubled region. The default block ends
    // at (89, 59), outside it, and the builder would stop before making a cut.
    band(0, false, L"", 300, 100);
    const std::wstring name = readingName(0, 0);
    // A glyph at (10, 5) of the cut lies at (202, 97) of the page: outside the line, so it joins none.
    m_engine->AnswerFile(name.c_str(), ScriptedReading::Of({ScriptedGlyph('A', 10, 30, 0.9f, 5, 25)}));
    EXPECT_EQ(checks(RECT{100, 50, 400, 90}), 0);
    CImage cut;
    // The cut is on disk although the call returned 0, because it is written before the glyphs are
    // matched to lines.
    ASSERT_NE(cut.ImportFile(name.c_str()), 0);
    EXPECT_EQ(cut.GetWidth(), 808 - 192 + 1);
    EXPECT_EQ(cut.GetHeight(), 188 - 92 + 1);
}

TEST_F(AreaTextTest, UnratedGlyphsStillMakeColumns) {
    struct Case {
        const char* name;
        int type;
        bool checks;
        const wchar_t* text;
    } cases[] = {
        {"checks with ABBYY", kOcrAbbyy, true, L"AB"},
        {"business card with ABBYY", kOcrAbbyy, false, L"AB"},
        {"business card with TOCR", kOcrTocr, false, L"AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table and a new engine, as all of them use the same
        // reading name.
        fnQuindle_Init_AOIs();
        restart(c.type);
        // The check rectangle is half the business one because the check builder doubles it: 150
        // by 25 becomes 300 by 50, which holds glyphs reaching down to row 35.
        line(0, 0, c.checks ? RECT{0, 0, 150, 25} : RECT{0, 0, 300, 50});
        band(0);
        m_engine->AnswerFile(readingName(0, 0).c_str(),
                             ScriptedReading::Of({ScriptedGlyph('A', 20, 40, 0.0f, 15, 35),
                                                  ScriptedGlyph('B', 45, 65, 0.0f, 15, 35)}));
        const int n = c.checks ? checks(RECT{0, 0, 150, 25}) : business(RECT{0, 0, 300, 100});
        ASSERT_EQ(n, 1);
        EXPECT_EQ(records[0].text, c.text);
    }
}

// Cutting U+05D0 down to a byte would leave 0xD0, so the expected text shows that the higher code
// is kept whole.
TEST_F(AreaTextTest, CheckTextTakesLowCodesAsBytesAndHigherOnesAsThemselves) {
    line(0, 0, {0, 0, 150, 25});
    band(0);
    m_engine->AnswerFile(readingName(0, 0).c_str(),
                         ScriptedReading::Of({ScriptedGlyph(L'A', 20, 40, 0.9f, 15, 35),
                                              ScriptedGlyph(L'\u05D0', 45, 65, 0.9f, 15, 35)}));
    ASSERT_EQ(checks(RECT{0, 0, 150, 25}), 1);
    EXPECT_EQ(records[0].text, L"A\u05D0");
}
