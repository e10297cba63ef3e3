// The segment layer: the magnetic-ink line of a drawn check read in the band it reads best in, the
// table of areas turned by half a turn, and segment texts laid out on a character grid.
#include "ocr/SegmentLayer.h"

#include "QuindleIdentify.h"
#include "identify/AoiTable.h"
#include "ocr/CChecksOCR.h"
#include "state/IdentifyGlobals.h"

#include "MicrFixtures.h"
#include "contours/ChainStageFixtures.h"
#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace micr_fixtures;

namespace {

// Only the box and the text are set; flags, glyphs and field name keep what the record already
// holds.
void segment(OCR_SEG_RESULTS& s, int l, int t, int r, int b, const wchar_t* text = L"") {
    s.left = l, s.top = t, s.right = r, s.bottom = b;
    s.text = text;
}

} // namespace

// The line is copied in from row 500 down, so after the half turn its first row lies at 99 and it
// is upside down near the top. Band 1 is the upper band. The segment boxes are in half resolution:
// rows 28 to 43 stand for about 56 to 87 of the image.
TEST(SegmentLayerTest, UpsideDownMicrLineIsReadInTheUpperBand) {
    ASSERT_TRUE(g_checksOCR.BuildFromSheet(drawnSheet()));
    // A check of 1000 x 600 with its line low on the page, then turned by half a turn.
    const CImage line = drawnLine(L"<0451<  :77:", 37);
    CImage check(1000, 600, 8);
    check.Set(255);
    for (int y = 0; y < line.GetHeight(); ++y)
        std::memcpy(check.GetPtrXY(150, 500 + y), line.GetPtrXY(0, y), size_t(line.GetWidth()));
    ASSERT_TRUE(check.Rotate90ClockWise(2));
    OCR_SEG_RESULTS segs[3];
    // The line's ink at half resolution, and two text lines of the check's middle.
    segment(segs[0], 147, 28, 364, 43);
    segment(segs[1], 100, 120, 300, 140);
    segment(segs[2], 100, 150, 300, 170);
    // A flag left from earlier must be cleared on a segment that is not the magnetic-ink line.
    segs[1].micrFlag = 1;
    CString text;
    int band = -1;
    fnQuindle_MarkMicRCandidates(segs, 3, check, text, band);
    EXPECT_EQ(band, 1);
    // The two blanks drawn between the groups come back as one, so the text has 6 + 1 + 4 = 11
    // characters, the glyph count expected below.
    EXPECT_EQ(text, L"<0451< :77:");
    EXPECT_EQ(segs[0].micrFlag, 1);
    EXPECT_EQ(segs[0].fieldName, L"MICR000");
    EXPECT_EQ(segs[0].text, text);
    // The glyph array holds the line's characters, cleared.
    ASSERT_EQ(segs[0].nGlyphs, 11);
    EXPECT_EQ(segs[0].pGlyphs[10].code, 0);
    EXPECT_EQ(segs[1].micrFlag, 0);
    EXPECT_EQ(segs[2].fieldName, L"");

    // The magnetic-ink segment joins no text area; the last area covers it with its flag.
    RECT_AOI areas[8];
    segs[1].nGlyphs = 0;
    const int n = fnQuindle_CollectAois(segs, 3, areas, 8);
    ASSERT_GE(n, 2);
    // Members are indices into the segments, and 0 is the magnetic-ink one. The loop stops before
    // the last area, which is that segment's own.
    for (int a = 0; a + 1 < n; ++a)
        for (int m = 0; m < areas[a].nMembers; ++m)
            EXPECT_NE(areas[a].members[m], 0);
    EXPECT_EQ(areas[n - 1].flags, kAoiMicr);
    EXPECT_EQ(areas[n - 1].left, 147);
    EXPECT_EQ(areas[n - 1].bottom, 43);
}

// The box is the previous test's mirrored in a half-size page of 300 rows: 299 - 43 = 256 and 299
// - 28 = 271. The segment is marked even though the blank image yields no character; the text is
// emptied and the band falls back to 0.
TEST(SegmentLayerTest, UprightLineKeepsTheLowerBandAndNoLineLeavesTheTextEmpty) {
    ASSERT_TRUE(g_checksOCR.BuildFromSheet(drawnSheet()));
    CImage blank(1000, 600, 8);
    blank.Set(255);
    OCR_SEG_RESULTS segs[1];
    segment(segs[0], 147, 256, 364, 271);
    CString text = L"old";
    int band = -1;
    fnQuindle_MarkMicRCandidates(segs, 1, blank, text, band);
    EXPECT_EQ(band, 0);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(segs[0].fieldName, L"MICR000");
    EXPECT_EQ(segs[0].nGlyphs, 0);
}

// Without a page area the first call changes nothing, as there is no size to turn about. Once one
// is added, rect turns within the half-size page of 100 x 50 and lineRect within the full 200 x
// 100. Left and right swap roles: 10 to 30 becomes 70 to 90.
TEST(SegmentLayerTest, TableTurnsWithItsPageAreaOnly) {
    fnQuindle_Init_AOIs();
    CImage page(200, 100, 8), blank(2, 2, 8), colour(2, 2, 24);
    page.Set(255);
    *page.GetPtrXY(0, 0) = 0;
    const RECT r{10, 5, 30, 15};
    fnQuindle_Add_AOI(r, 0, 0, L"a", L"A", L"", 0, 0, 0.0f, blank, colour, 1.0f, 0, nullptr);
    fnQuindle_Add_AOI(r, 3, 0, L"b", L"B", L"", 1, 0, 0.0f, blank, colour, 1.0f, 0, nullptr);
    g_aoiTable[0].lineRect = g_aoiTable[1].lineRect = RECT{20, 10, 60, 30};
    fnQuindle_RotateGlyphsBy180();
    EXPECT_EQ(g_aoiTable[0].rect.left, 10);
    EXPECT_EQ(g_aoiTable[0].lineRect.left, 20);
    fnQuindle_Add_AOI(RECT{0, 0, 199, 99}, 2, 0, L"p", L"P", L"", 0, 0, 0.0f, page, colour, 1.0f, 0, nullptr);
    fnQuindle_RotateGlyphsBy180();
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const AOI_INFO& a = g_aoiTable[i];
        EXPECT_EQ(a.rect.left, 100 - 30);
        EXPECT_EQ(a.rect.top, 50 - 15);
        EXPECT_EQ(a.rect.right, 100 - 10);
        EXPECT_EQ(a.rect.bottom, 50 - 5);
        EXPECT_EQ(a.lineRect.left, 200 - 60);
        EXPECT_EQ(a.lineRect.bottom, 100 - 10);
    }
    // The page's own image turns too: its one black pixel moves from corner 0, 0 to the opposite
    // corner.
    EXPECT_EQ(*g_aoiTable[2].fieldImage.GetPtrXY(199, 99), 0);
    fnQuindle_Init_AOIs();
}

// Characters are 10 pixels wide (40 / 4) and rows 10 high. "EFGH" has its centre at 25, so it goes
// to row 2, and its left edge 20 gives column 2. The right edge 60 makes 6 columns, and 3 more
// give lines of 9 characters.
TEST(SegmentLayerTest, TextGridPlacesTextsByCentreAndLeftEdge) {
    CString lines[8];
    // No segment 10 pixels tall: one line of three spaces.
    OCR_SEG_RESULTS low[1];
    segment(low[0], 0, 0, 50, 5, L"AB");
    ASSERT_EQ(fnQuindle_LineRes2Text_ForMedical(low, 1, lines), 1);
    EXPECT_EQ(lines[0], L"   ");

    OCR_SEG_RESULTS segs[3];
    segment(segs[0], 0, 0, 40, 10, L"ABCD");   // 10 wide per character
    segment(segs[1], 20, 20, 60, 30, L"EFGH"); // row 2, from column 2
    segment(segs[2], 0, 40, 40, 45, L"XY");    // too low: left out
    ASSERT_EQ(fnQuindle_LineRes2Text_ForMedical(segs, 3, lines), 4);
    EXPECT_EQ(lines[0], L"ABCD     "); // 6 columns of 10 pixels and 3 more
    EXPECT_EQ(lines[1], L"         ");
    EXPECT_EQ(lines[2], L"  EFGH   ");
}

TEST(SegmentLayerTest, SegmentsTakeTheirAreasUnionAndTheCharactersOfTheirLine) {
    fnQuindle_Init_AOIs();
    const int savedScale = g_nGliphsScale;
    g_nGliphsScale = 1;
    chainstage_fixtures::ChainBuilder cb(mainContours, 0);
    const int chain = cb.line(100, 100, 5, 10, 20, 14);
    CImage blank(2, 2, 8), colour(2, 2, 24), page(400, 300, 8);
    // Segment 0 alone (index 0 makes a segment), in two planes; segment 1 without characters.
    fnQuindle_Add_AOI(RECT{}, 0, 0, L"a", L"Name", L"", 0, 0, 0.0f, blank, colour, 1.0f, 0, nullptr);
    fnQuindle_Add_AOI(RECT{}, 0, 0, L"b", L"Name", L"", 0, 1, 0.0f, blank, colour, 1.0f, 0, nullptr);
    fnQuindle_Add_AOI(RECT{}, 0, 0, L"c", L"Other", L"", 1, 0, 0.0f, blank, colour, 1.0f, 0, nullptr);
    g_aoiTable[0].lineRect = RECT{95, 96, 170, 122};
    g_aoiTable[1].lineRect = RECT{97, 95, 180, 125};
    g_aoiTable[2].lineRect = RECT{95, 200, 170, 222};
    for (int i = 0; i < 3; ++i)
        g_aoiTable[i].chainIndex = i < 2 ? chain : 50;
    // The second plane has no chain, so the five characters come from the first, while the
    // gradient and pAoi come from the second.
    g_aoiTable[1].chainIndex = -1;
    g_aoiTable[0].reDoMode = 5;
    g_aoiTable[1].charHeight = 20.0f;
    g_aoiTable[1].refGradient = 3.0f;
    OCR_SEG_RESULTS segs[3];
    CString text = L"old";
    int rotation = -1;
    ASSERT_EQ(fnQuindle_FillSegmentsInfo(segs, page, false, text, rotation), 1);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(segs[0].left, 95 + 2);
    EXPECT_EQ(segs[0].top, 95 + 1);
    EXPECT_EQ(segs[0].right, 180 - 2);
    EXPECT_EQ(segs[0].bottom, 125 - 1);
    EXPECT_EQ(segs[0].nGlyphs, 5);
    EXPECT_EQ(segs[0].heightMeasure, 17.0f);
    EXPECT_EQ(segs[0].gradMeasure, 3.0f);
    EXPECT_EQ(segs[0].pAoi, &g_aoiTable[1]);
    g_nGliphsScale = savedScale;
    fnQuindle_Init_AOIs();
}

// Reading the line in the upper band turns everything at once: the caller's image, the page area's
// image, the table's rectangles and the segment. Rotation 2 counts quarter turns.
TEST(SegmentLayerTest, CheckShowingItsMicrLineUpsideDownIsTurnedUpright) {
    ASSERT_TRUE(g_checksOCR.BuildFromSheet(drawnSheet()));
    fnQuindle_Init_AOIs();
    const int savedScale = g_nGliphsScale;
    g_nGliphsScale = 2;
    const CImage line = drawnLine(L"<0451<  :77:", 37);
    CImage check(1000, 600, 8);
    check.Set(255);
    for (int y = 0; y < line.GetHeight(); ++y)
        std::memcpy(check.GetPtrXY(150, 500 + y), line.GetPtrXY(0, y), size_t(line.GetWidth()));
    ASSERT_TRUE(check.Rotate90ClockWise(2));
    // The line's text area (image pixels) with its characters as a chain at glyph scale, and the page.
    chainstage_fixtures::ChainBuilder cb(mainContours, 0);
    // At glyph scale 2 the chain's start at 150, 30 means image pixel 300, 60, inside the line
    // rectangle set below.
    const int chain = cb.line(150, 30, 5, 10, 10, 14);
    CImage blank(2, 2, 8), colour(2, 2, 24);
    fnQuindle_Add_AOI(RECT{}, 0, 0, L"a", L"Line", L"", 0, 0, 0.0f, blank, colour, 1.0f, 0, nullptr);
    g_aoiTable[0].lineRect = RECT{294, 56, 728, 87};
    g_aoiTable[0].chainIndex = chain;
    g_aoiTable[0].charHeight = 20.0f;
    g_aoiTable[0].reDoMode = 8;
    fnQuindle_Add_AOI(RECT{0, 0, 999, 599}, 2, 0, L"p", L"Page", L"", 0, 0, 0.0f, check, colour, 1.0f, 0,
                      nullptr);
    OCR_SEG_RESULTS segs[2];
    CString text;
    int rotation = 0;
    ASSERT_EQ(fnQuindle_FillSegmentsInfo(segs, check, true, text, rotation), 1);
    EXPECT_EQ(rotation, 2);
    EXPECT_EQ(text, L"<0451< :77:");
    EXPECT_EQ(segs[0].fieldName, L"MICR000");
    EXPECT_EQ(segs[0].nGlyphs, 11);
    // The segment turned about the centre of the half-size page, the line back at the bottom.
    EXPECT_EQ(segs[0].left, 500 - 362);
    EXPECT_EQ(segs[0].top, 300 - 42);
    EXPECT_EQ(segs[0].right, 500 - 149);
    EXPECT_EQ(segs[0].bottom, 300 - 29);
    // Counts pixels darker than 128 over the full width, from row y0 up to but not including y1.
    auto ink = [](const CImage& img, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                n += *img.GetPtrXY(x, y) < 128;
        return n;
    };
    EXPECT_GT(ink(check, 500, 560), 0);
    EXPECT_EQ(ink(check, 40, 100), 0);
    EXPECT_GT(ink(g_aoiTable[1].fieldImage, 500, 560), 0);
    EXPECT_EQ(g_aoiTable[0].lineRect.top, 600 - 87);
    g_nGliphsScale = savedScale;
    fnQuindle_Init_AOIs();
}

// The lowest edge 30010 asks for 30010 / 10 + 1 = 3002 rows, but writing stops at 2048. "CD"
// belongs near row 3000 and is lost, while "AB" in row 0 stays. The call passes no array size, so
// the caller has to provide for that limit.
TEST(SegmentLayerTest, TextGridStopsAtItsLineCapacity) {
    std::vector<CString> lines(2048);
    OCR_SEG_RESULTS segs[2];
    segment(segs[0], 0, 0, 40, 10, L"AB");
    segment(segs[1], 0, 29990, 40, 30010, L"CD");
    TraceCapture trace;
    EXPECT_EQ(fnQuindle_LineRes2Text_ForMedical(segs, 2, lines.data()), 2048);
    EXPECT_TRUE(trace.contains("totalLines = 3002\n"));
    EXPECT_TRUE(trace.contains("Text grid needs 3002 lines, 2048 written\n"));
    EXPECT_EQ(lines[0].Left(2), L"AB");
}
