// The ABBYY driver's own treatment of the engine's records: line order and space repair, the glyph
// statistics, the text-line model, the missing-character check, the removal of disallowed characters
// and the merge of stacked copies.
#include "ocr/ABBYY_Analyse.h"

#include "EngineFixtures.h"
#include "contours/TraceCapture.h"
#include "engines/abbyy/AbbyyStandIn.h"

#include "identify/AoiTable.h"
#include "ocr/StackedCopies.h"

#include "CImage.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ocrtest;

OCR_RES rec(wchar_t code, int left, int right, int top = 10, int bottom = 40, float confidence = 0.9f) {
    return OCR_RES{static_cast<uint16_t>(code), confidence,
                   static_cast<int16_t>(left),  static_cast<int16_t>(top),
                   static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
}

std::wstring codes(const std::vector<OCR_RES>& r, int count) {
    std::wstring s;
    for (int i = 0; i < count; ++i)
        s += static_cast<wchar_t>(r[i].code);
    return s;
}

// Five ink bars 10 columns wide and 10 apart, from column 5, rows 5 to 34, on a white field of the width.
CImage fiveBars(int width) {
    CImage field(width, 40, 8);
    field.Set(255);
    for (int b = 0; b < 5; ++b)
        for (int y = 5; y < 35; ++y)
            for (int x = 5 + 20 * b; x < 15 + 20 * b; ++x)
                *field.GetPtrXY(x, y) = 0;
    return field;
}

// A driver for the post-processing alone: its folder holds no engine.
class AbbyyPostTest : public ::testing::Test {
public:
    void use(std::vector<OCR_RES> records, int capacity = 512) {
        r = std::move(records);
        driver.m_count = static_cast<int>(r.size());
        r.resize(static_cast<size_t>(capacity), OCR_RES{});
        driver.m_capacity = capacity;
    }

    TempFolder empty;
    ABBYY_Analyse driver{empty.wide()};
    std::vector<OCR_RES> r;
};

TEST_F(AbbyyPostTest, RightToLeftLineComesOutLeftToRight) {
    // On the page, left to right: alef, comma, bet, full stop, gimel, apostrophe, dalet. The comma and
    // the full stop sit at the foot of the line, the apostrophe at its top; the engine gives the line in
    // its reading order, right to left.
    const std::vector<OCR_RES> page = {
        rec(0x05D0, 10, 25), rec(',', 28, 31, 36, 46), rec(0x05D1, 35, 50), rec('.', 53, 56, 37, 41),
        rec(0x05D2, 60, 75), rec('\'', 78, 80, 5, 14), rec(0x05D3, 83, 98),
    };
    std::vector<OCR_RES> read(page.rbegin(), page.rend());
    read.push_back(rec('\r', 0, 0, 0, 0));
    use(read);
    driver.OrderLines(r.data());
    ASSERT_EQ(driver.m_count, 8);
    for (size_t i = 0; i < page.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].code, page[i].code);
        EXPECT_EQ(r[i].left, page[i].left);
    }
    EXPECT_EQ(r[7].code, '\r');
}

TEST_F(AbbyyPostTest, GlyphsSharingOneBox) {
    struct Case {
        const char* name;
        wchar_t second;
        std::wstring codes;
        int firstRight, secondLeft, secondRight;
    } cases[] = {
        {"a duplicate becomes a thin space", L'A', L"A ", 30, 31, 32},
        {"two glyphs share the box out", L'B', L"AB", 19, 21, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use({rec('A', 10, 30), rec(c.second, 10, 30)});
        driver.OrderLines(r.data());
        EXPECT_EQ(codes(r, 2), c.codes);
        EXPECT_EQ(r[0].right, c.firstRight);
        EXPECT_EQ(r[1].left, c.secondLeft);
        EXPECT_EQ(r[1].right, c.secondRight);
    }
}

TEST_F(AbbyyPostTest, SpacesBecomeThinBoxesBesideANeighbour) {
    // Three records: the previous glyph, a space spanning a gap, the next glyph (in the engine's order;
    // a right-to-left line has the previous glyph on the right).
    struct Case {
        const char* name;
        int p0, p1, s0, s1, n0, n1;
        int left, right; // the space afterwards
    } cases[] = {
        {"1: ends at the previous glyph, away from the next", 50, 60, 30, 50, 10, 20, 49, 50},
        {"2: starts at the previous glyph", 10, 20, 20, 40, 45, 55, 20, 21},
        {"3: ends at the next glyph", 10, 20, 25, 45, 45, 55, 44, 45},
        {"4: starts at the next glyph, right to left", 50, 60, 20, 40, 10, 20, 20, 21},
        {"4: spans the whole gap", 10, 20, 20, 30, 30, 40, 20, 21},
        {"5: ends at the previous glyph and starts at the next", 40, 50, 20, 40, 10, 20, 39, 40},
        {"6: covers the previous glyph", 10, 20, 5, 25, 40, 50, 21, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use({rec('A', c.p0, c.p1), rec(' ', c.s0, c.s1), rec('B', c.n0, c.n1)});
        driver.OrderLines(r.data());
        int space = -1;
        for (int i = 0; i < 3; ++i)
            if (r[i].code == ' ')
                space = i;
        ASSERT_GE(space, 0);
        EXPECT_EQ(r[space].left, c.left);
        EXPECT_EQ(r[space].right, c.right);
        // The line is left to right.
        EXPECT_LT(r[0].left, r[2].left);
    }
}

TEST_F(AbbyyPostTest, SpacesThatFitNoRuleAreTracedOrTrimmed) {
    TraceCapture trace;
    // Overlapping both neighbours: traced, then trimmed off them.
    use({rec('A', 10, 20), rec(' ', 15, 45), rec('B', 40, 50)});
    driver.OrderLines(r.data());
    EXPECT_TRUE(trace.contains("UnKnown Space Type: Non middle and non OverLap [  15,  10 -   45,  40]"))
        << trace.text();
    EXPECT_EQ(r[1].left, 21);
    EXPECT_EQ(r[1].right, 39);
    // In the middle of a gap with nothing touching it: kept as it is.
    trace.clear();
    use({rec('A', 10, 20), rec(' ', 30, 40), rec('B', 50, 60)});
    driver.OrderLines(r.data());
    EXPECT_EQ(r[1].left, 30);
    EXPECT_EQ(r[1].right, 40);
    EXPECT_EQ(trace.text(), "");
    // A space reaching into its glyph before another space goes.
    use({rec('A', 10, 20), rec(' ', 18, 19), rec(' ', 19, 25), rec('B', 30, 40)});
    driver.OrderLines(r.data());
    EXPECT_EQ(codes(r, 4), std::wstring(L"A") + wchar_t(2048) + L" B");
    EXPECT_EQ(r[1].left, 0);
    EXPECT_EQ(r[1].right, 0);
    EXPECT_EQ(r[2].left, 19);
    EXPECT_EQ(r[2].right, 20);
}

TEST_F(AbbyyPostTest, LineSeparatorEndsALine) {
    // Without the line end, the second line's records would be sorted in among the first's.
    use({rec('B', 30, 40), rec('A', 10, 20), rec(0x2028, 45, 46), rec('C', 15, 25), rec('D', 5, 12)});
    driver.OrderLines(r.data());
    EXPECT_EQ(codes(r, 5), L"AB\rDC");
}

TEST_F(AbbyyPostTest, GlyphStatistics) {
    // Heights 30; gaps 3, 4, 5 and 30 (beyond two thirds of the height, not a gap between glyphs).
    use({rec('A', 0, 10), rec('B', 13, 20), rec('C', 24, 30), rec('D', 35, 40), rec('E', 70, 80)});
    driver.GlyphStatistics(r.data());
    EXPECT_FLOAT_EQ(driver.m_avgHeight, 30.0f);
    // The 3 / 2 + 1 = 2 smallest of 3, 4, 5.
    EXPECT_FLOAT_EQ(driver.m_typicalGap, 3.5f);
    use({});
    driver.GlyphStatistics(r.data());
    EXPECT_FLOAT_EQ(driver.m_avgHeight, 0.0f);
    EXPECT_FLOAT_EQ(driver.m_typicalGap, 0.0f);
}

TEST_F(AbbyyPostTest, LineModelNeedsFourReferencePoints) {
    struct Case {
        const char* name;
        std::vector<OCR_RES> records;
        bool fits;
        int last;
    } cases[] = {
        {"three digits", {rec('1', 10, 20), rec('2', 30, 40), rec('3', 50, 60)}, true, 2},
        {"two digits", {rec('1', 10, 20), rec('2', 30, 40)}, true, 1},
        {"one digit", {rec('1', 10, 20)}, false, 1},
        // A comma beside the digits counts for neither line.
        {"one digit and a comma", {rec('1', 10, 20), rec(',', 22, 25, 30, 45)}, false, 2},
        {"a record below the line ends it",
         {rec('4', 10, 20), rec('5', 30, 40), rec('6', 50, 60, 100, 130)},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.records);
        EXPECT_EQ(driver.BuildLineModel(r.data(), 0, false, true, false), c.fits);
        EXPECT_EQ(driver.m_lineFirst, 0);
        EXPECT_EQ(driver.m_lineLast, c.last);
        if (!c.fits)
            continue;
        EXPECT_EQ(driver.m_lineTop, 10);
        EXPECT_EQ(driver.m_lineBottom, 39);
        EXPECT_FLOAT_EQ(driver.m_topLineAtFirst, 10.0f);
        EXPECT_FLOAT_EQ(driver.m_baseLineAtFirst, 40.0f);
        float top = 0, base = 0;
        driver.LinePosition(r[0], top, base);
        EXPECT_FLOAT_EQ(top, 10.0f);
        EXPECT_FLOAT_EQ(base, 40.0f);
    }
}

TEST_F(AbbyyPostTest, LineModelFollowsASlope) {
    // Capitals rising 2 pixels every 20 to the right, with a line 30 high.
    std::vector<OCR_RES> line;
    for (int k = 0; k < 6; ++k)
        line.push_back(rec('A' + k, 10 + 20 * k, 20 + 20 * k, 50 - 2 * k, 80 - 2 * k));
    use(line);
    ASSERT_TRUE(driver.BuildLineModel(r.data(), 0, false, true, false));
    EXPECT_NEAR(driver.m_lineSlope, -0.1f, 1e-4);
    float top = 0, base = 0;
    driver.LinePosition(r[5], top, base);
    EXPECT_NEAR(top, 40.0f, 1e-3);
    EXPECT_NEAR(base, 70.0f, 1e-3);
}

TEST_F(AbbyyPostTest, LineWithoutBaseReferencesTakesTheRobustIntercept) {
    // Yod and final nun reach the top line but not the base line; the bottoms of the line's reference
    // glyphs give the base line instead, when two or more agree within 3 pixels.
    const int yod = 0x05D9, finalNun = 0x05DF;
    use({rec(yod, 10, 16, 10, 20), rec(finalNun, 20, 26, 10, 52), rec(yod, 30, 36, 10, 21),
         rec(finalNun, 40, 46, 10, 51)});
    ASSERT_TRUE(driver.BuildLineModel(r.data(), 0, false, true, false));
    // The two yods' bottoms (20, 21) agree and win over the final nuns' (52, 51) only by coming first.
    EXPECT_FLOAT_EQ(driver.m_baseIntercept, 20.5f);
    use({rec(yod, 10, 16, 10, 20), rec(finalNun, 20, 26, 10, 30), rec(yod, 30, 36, 10, 40),
         rec(finalNun, 40, 46, 10, 50)});
    EXPECT_FALSE(driver.BuildLineModel(r.data(), 0, false, true, false));
}

TEST_F(AbbyyPostTest, NarrowStrokeRatioFallsBack) {
    const int vav = 0x05D5, gimel = 0x05D2;
    struct Case {
        const char* name;
        std::vector<OCR_RES> records;
        float ratio;
    } cases[] = {
        // Width ratios (right - left - 1) / 30: digits 0.3 each.
        {"broad glyphs: 0.6 times their mean", {rec('2', 10, 20), rec('3', 30, 40)}, 0.6f * 0.3f},
        {"narrow only: 1.3 times their mean", {rec(vav, 10, 14), rec(vav, 30, 34)}, 1.3f * 0.1f},
        {"neither class", {rec(gimel, 10, 20), rec(gimel, 30, 40)}, 0.375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.records);
        driver.m_narrowRatio = 5.0f;
        ASSERT_TRUE(driver.BuildLineModel(r.data(), 0, false, true, true));
        EXPECT_NEAR(driver.m_narrowRatio, c.ratio, 1e-5);
    }
    driver.ResetStatistics();
    EXPECT_FLOAT_EQ(driver.m_narrowRatio, 0.375f);
    EXPECT_FLOAT_EQ(driver.m_broadCount, 0.0f);
}

TEST_F(AbbyyPostTest, MissingCharactersMarkATemplateField) {
    // Five ink bars; the reading covers some of them, 9 pixels a glyph.
    const CImage field = fiveBars(110);
    const CString path = empty.wideFile("Name.bmp");
    struct Case {
        int glyphs;
        int missing;
        bool marked;
    } cases[] = {{3, 2, true}, {4, 1, false}, {5, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        fnQuindle_Init_AOIs();
        CImage small(2, 2, 8), colour(2, 2, 24);
        fnQuindle_Add_AOI(RECT{0, 0, 1, 1}, 0, kAoiOpReDoAllowed, path.GetString(), L"Name", L"ABC", 0, 0,
                          0.0f, small, colour, 1.0f, 0, nullptr);
        std::vector<OCR_RES> read;
        for (int k = 0; k < c.glyphs; ++k)
            read.push_back(rec('A', 5 + 20 * k, 14 + 20 * k));
        // Spaces and characters not allowed do not count.
        read.push_back(rec(' ', 100, 109));
        read.push_back(rec('Z', 100, 109));
        use(read);
        TraceCapture trace;
        EXPECT_EQ(driver.CheckMissingChars(field, r.data(), path.GetString(), L"ABC "), c.missing == 0);
        EXPECT_EQ((g_aoiTable[0].opMask & kAoiOpReDoRequested) != 0, c.marked);
        char expected[160];
        std::snprintf(expected, sizeof expected, "Gsize=%5d AbbyySize=%5d avChSize=%5d missingCh=%3d\n", 50,
                      9 * c.glyphs, 9, c.missing);
        EXPECT_EQ(trace.contains(expected), c.missing >= 1) << trace.text();
    }
    fnQuindle_Init_AOIs();
}

TEST_F(AbbyyPostTest, DisallowedCharactersAndDeletedRecordsGo) {
    const std::vector<OCR_RES> read = {rec('A', 0, 5),  rec(' ', 6, 7),    rec('b', 8, 12),
                                       rec(2048, 0, 0), rec(0x05B0, 3, 4), rec('\r', 0, 0, 0, 0),
                                       rec('C', 20, 25)};
    use(read);
    driver.RemoveDisallowed(r.data(), L"AC");
    EXPECT_EQ(codes(r, driver.m_count), L"A \rC");
    use(read);
    driver.RemoveDisallowed(r.data(), L"");
    EXPECT_EQ(codes(r, driver.m_count), L" \r");
    use(read);
    driver.RemoveDisallowed(r.data(), nullptr);
    EXPECT_EQ(codes(r, driver.m_count), L" \r");
}

TEST_F(AbbyyPostTest, StackedCopiesMergeIntoTheTopBand) {
    // "12 3" read three times, in bands 40 pixels high; the best reading of each character differs.
    const float conf[3][4] = {{0.5f, 0.9f, 0.9f, 0.2f}, {0.8f, 0.3f, 0.9f, 0.6f}, {0.6f, 0.95f, 0.9f, 0.4f}};
    std::vector<OCR_RES> read;
    for (int band = 0; band < 3; ++band) {
        const int dy = 40 * band;
        read.push_back(rec('1', 10, 20, 5 + dy, 35 + dy, conf[band][0]));
        read.push_back(rec('2', 25, 35, 5 + dy, 35 + dy, conf[band][1]));
        read.push_back(rec(' ', 36, 37, 5 + dy, 35 + dy, conf[band][2]));
        read.push_back(rec('3', 45, 55, 5 + dy, 35 + dy, conf[band][3]));
        read.push_back(rec('\r', 0, 0, 0, 0));
    }
    use(read);
    driver.MergeStackedCopies(r.data(), 120, 3);
    ASSERT_EQ(codes(r, driver.m_count), L"12 3");
    const float best[4] = {0.8f, 0.95f, 0.9f, 0.6f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(r[i].confidence, best[i]);
        EXPECT_EQ(r[i].top, 5);
        EXPECT_EQ(r[i].bottom, 35);
    }
    // A single copy is left alone.
    use(read);
    driver.MergeStackedCopies(r.data(), 120, 1);
    EXPECT_EQ(driver.m_count, 15);
}

TEST_F(AbbyyPostTest, StackedCopiesOutputKeepsOneRecordSpare) {
    std::vector<OCR_RES> read;
    for (int k = 0; k < 8; ++k)
        read.push_back(rec('A' + k, 10 * k, 10 * k + 5, 5, 30));
    use(read, 6);
    driver.MergeStackedCopies(r.data(), 120, 3);
    EXPECT_EQ(codes(r, driver.m_count), L"ABCDE");
}

// The checks in a run: the missing-character check only while a template run is in progress, the merge
// only while the stacked-copies count is above 1.
TEST(AbbyyRunChecksTest, MissingCheckOnlyInATemplateRun) {
    using quindle::engines::AbbyyScriptParagraph;
    StandIn<quindle::engines::AbbyyStandInControl> abbyy(EnginesDir() + "/FREngine.dll",
                                                         quindle::engines::kAbbyyStandInControlEntry);
    ASSERT_TRUE(abbyy);
    TempFolder dir;
    const CImage field = fiveBars(120);
    const CString path = dir.wideFile("Field.bmp");
    ASSERT_TRUE(field.ExportFile(path));
    AbbyyScriptParagraph p;
    for (int k = 0; k < 2; ++k) {
        quindle::engines::AbbyyScriptChar c;
        c.code = 'A';
        c.left = 5 + 20 * k;
        c.right = 14 + 20 * k;
        c.top = 5;
        c.bottom = 34;
        p.chars.push_back(c);
    }
    abbyy->scripted = true;
    abbyy->blocks.resize(1);
    abbyy->blocks[0].paragraphs = {p};
    ABBYY_Analyse driver(Wide(EnginesDir()));
    driver.SetLanguages(0, 32);
    for (bool templateRun : {false, true}) {
        SCOPED_TRACE(templateRun);
        fnQuindle_Init_AOIs();
        CImage small(2, 2, 8), colour(2, 2, 24);
        fnQuindle_Add_AOI(RECT{0, 0, 1, 1}, 0, kAoiOpReDoAllowed, path.GetString(), L"Name", L"A", 0, 0, 0.0f,
                          small, colour, 1.0f, 0, nullptr);
        g_bTemplateProcess = templateRun;
        CImage image;
        CString text;
        OCR_RES records[16];
        EXPECT_EQ(driver.Analyse(path, L"A", text, records, image, false, 16, true), 3);
        EXPECT_EQ((g_aoiTable[0].opMask & kAoiOpReDoRequested) != 0, templateRun);
    }
    g_bTemplateProcess = false;
    fnQuindle_Init_AOIs();

    // Three copies of the reading stacked in the image's bands come back once.
    g_nStackedCopies = 3;
    AbbyyScriptParagraph stacked;
    for (int band = 0; band < 3; ++band)
        for (int k = 0; k < 2; ++k) {
            quindle::engines::AbbyyScriptChar c;
            c.code = 'A' + k;
            c.left = 10 + 20 * k;
            c.right = 20 + 20 * k;
            c.top = 2 + 13 * band;
            c.bottom = 10 + 13 * band;
            stacked.chars.push_back(c);
        }
    abbyy->blocks[0].paragraphs = {stacked};
    CImage image;
    CString text;
    OCR_RES records[16];
    EXPECT_EQ(driver.Analyse(path, L"AB", text, records, image, false, 16, true), 2);
    EXPECT_EQ(TextOf(text), L"AB");
    g_nStackedCopies = 1;
}

} // namespace
