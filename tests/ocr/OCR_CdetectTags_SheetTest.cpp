// The tag-sheet analysis: the grid from the ink profiles, the refusal of sheets without eight bands,
// the choice of the best and second mark per cell, and the marks of a drawn sheet selected end to end.
#include "ocr/CSimpleOCR.h"

#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "tools/sheets/FontSheets.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the tag-sheet analysis step by step and then as a whole. LocateSheetGrid turns drawn bars
// into column bounds and rows, and AssignSpotToSheetCell picks up to two spots per cell on a grid
// set by hand. The last test runs fnOCR_Create_SimpleOcr_TagsDataBase on a drawn sheet and reads
// the results from the globals g_simpleOCR and mainContours, where the cells hold indices into
// spot buffer 0. Boxes drawn here include both end coordinates, whereas the right and bottom
// bounds of the grid lie one past the ink.
void fillBox(CImage& img, int x0, int y0, int x1, int y1) {
    const quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = y0; y <= y1; ++y)
        std::fill(rows[y] + x0, rows[y] + x1 + 1, BYTE{0});
}

// bands solid bars of 10 columns, 20 apart, over rows 10 to 60.
CImage bandsSheet(int bands) {
    // Bar b covers columns 10 + 20b to 19 + 20b, so eight bars end at column 159 of 180. With no
    // bars the sheet is still 20 columns wide and blank.
    CImage img(20 + 20 * bands, 80, 8);
    img.Set(255);
    for (int b = 0; b < bands; ++b)
        fillBox(img, 10 + 20 * b, 10, 19 + 20 * b, 60);
    return img;
}

// A grid set by hand: group A columns 100 to 180, group B 300 to 380, row 0 from 10 to 90.
void handGrid(OCR_CdetectTags& grid) {
    // Each group is 80 wide and split into four columns of 20, so in group A the centres 110, 130,
    // 150 and 170 fall into columns 0 to 3.
    grid.m_sheetRows[0].a = {100, 10, 180, 90};
    grid.m_sheetRows[0].b = {300, 10, 380, 90};
    grid.m_sheetRowCount = 1;
    grid.ResetSheetGrid();
}

} // namespace

TEST(TagSheetTest, FewerThanEightBandsLeaveTheMissingBounds) {
    struct Case {
        int bands;
        bool located;
        int x[4]; // -7: left as it was
    } cases[] = {{0, false, {-7, -7, -7, -7}},
                 {3, false, {10, -7, -7, -7}},
                 {5, false, {10, 80, 90, -7}},
                 {8, true, {10, 80, 90, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bands);
        CSimpleOCR grid(&mainContours);
        // The sentinel -7 shows which bounds were left unwritten, since a sheet with too few bands
        // still gets the bounds that could be found.
        for (SHEET_ROW& r : grid.m_sheetRows)
            r.a = r.b = {-7, -7, -7, -7};
        CImage sheet = bandsSheet(c.bands);
        EXPECT_EQ(grid.LocateSheetGrid(sheet), c.located);
        for (int r = 0; r < 9; ++r) {
            // The four bounds come from bands 1, 4, 5 and 8. With five bands, the first starts at
            // 10, the fourth ends at 79 and gives 80, the fifth starts at 90, and the missing
            // eighth leaves -7.
            EXPECT_EQ(grid.m_sheetRows[r].a.left, c.x[0]);
            EXPECT_EQ(grid.m_sheetRows[r].a.right, c.x[1]);
            EXPECT_EQ(grid.m_sheetRows[r].b.left, c.x[2]);
            EXPECT_EQ(grid.m_sheetRows[r].b.right, c.x[3]);
        }
        EXPECT_EQ(grid.m_sheetRows[9].a.left, -7) << "the tenth row record keeps its bounds";
    }
    CSimpleOCR grid(&mainContours);
    CImage colour = bandsSheet(8);
    ASSERT_TRUE(colour.DitherTo24Bit());
    // The eight bands are still there, so the refusal is due to the 24-bit format.
    EXPECT_FALSE(grid.LocateSheetGrid(colour));
}

TEST(TagSheetTest, RowsHigherThanTwentyCount) {
    // Eight bands of 10 columns; group B holds runs of 20, 21 and 30 rows, group A one of 40.
    CImage tall(180, 110, 8);
    tall.Set(255);
    auto run = [&](int firstBand, int top, int bottom) {
        for (int b = firstBand; b < firstBand + 4; ++b)
            fillBox(tall, 10 + 20 * b, top, 19 + 20 * b, bottom);
    };
    // One-row runs are far below the height limit and must not become rows in either group.
    run(0, 5, 5);
    run(4, 5, 5);
    // Rows 10 to 29 make exactly 20, which is not enough; the next run, 40 to 60, has 21 and
    // becomes row 0.
    run(4, 10, 29);
    run(4, 40, 60);
    run(4, 70, 99);
    run(0, 20, 59);
    CSimpleOCR grid(&mainContours);
    ASSERT_TRUE(grid.LocateSheetGrid(tall));
    EXPECT_EQ(grid.m_sheetRowCount, 2);
    EXPECT_EQ(grid.m_sheetRows[0].b.top, 40);
    EXPECT_EQ(grid.m_sheetRows[0].b.bottom, 61);
    EXPECT_EQ(grid.m_sheetRows[1].b.top, 70);
    EXPECT_EQ(grid.m_sheetRows[1].b.bottom, 100);
    // Rows are numbered within each group: the run of group A from 20 to 59 is its row 0, although
    // group B has its own row 0 at 40. The row count is 2 even though group A has a single run.
    EXPECT_EQ(grid.m_sheetRows[0].a.top, 20);
    EXPECT_EQ(grid.m_sheetRows[0].a.bottom, 60);
}

TEST(TagSheetTest, CellsTakeTheHighestMarkAndOneLevelWithIt) {
    // Row 0 is 80 high: e = 10. Spot boxes are given by their centre (x, y).
    struct Spot {
        int id, x, y;
    };
    // Spots are offered in the listed order, which is part of each case. In the much higher mark
    // case, spot 2 at y 60 is best and spot 3 at y 70 is second. Spot 4 at y 20 is then 40 above
    // the best, more than e, so it takes the cell alone.
    struct Case {
        const char* name;
        std::vector<Spot> spots;
        int group, column, best, second;
    } cases[] = {
        {"the letter, then a mark above it", {{1, 110, 70}, {2, 110, 20}}, 0, 0, 2, -1},
        {"two dots level", {{1, 130, 70}, {2, 126, 20}, {3, 134, 20}}, 0, 1, 2, 3},
        {"the second dot 10 lower is kept", {{2, 150, 20}, {3, 154, 30}}, 0, 2, 2, 3},
        {"the second dot 11 lower is not", {{2, 150, 20}, {3, 154, 31}}, 0, 2, 2, -1},
        {"a higher mark pushes the best down when level", {{2, 170, 25}, {3, 172, 20}}, 0, 3, 3, 2},
        {"a much higher mark drops both", {{2, 170, 60}, {3, 172, 70}, {4, 172, 20}}, 0, 3, 4, -1},
        {"group B", {{5, 310, 30}}, 1, 0, 5, -1},
        {"a centre on X0 belongs to no column", {{5, 100, 30}}, 0, 0, -1, -1},
        {"a centre on X1 belongs to no column", {{5, 180, 30}}, 0, 3, -1, -1},
        {"a centre on the row's top or bottom belongs to no row", {{5, 110, 10}, {6, 110, 90}}, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleOCR grid(&mainContours);
        handGrid(grid);
        // A box reaching 2 to each side has its centre exactly at the given point, which the cases
        // on the grid's borders depend on.
        for (const Spot& s : c.spots)
            grid.AssignSpotToSheetCell(s.id, s.x - 2, s.y - 2, s.x + 2, s.y + 2);
        const SHEET_ROW& row = grid.m_sheetRows[0];
        const int32_t* spots = c.group == 0 ? row.spotA[c.column] : row.spotB[c.column];
        EXPECT_EQ(spots[0], c.best);
        EXPECT_EQ(spots[1], c.second);
        for (int col = 0; col < 4; ++col)
            for (int g = 0; g < 2; ++g)
                if (col != c.column || g != c.group) {
                    // The other seven cells of the row must still be empty, so a spot cannot leak
                    // into a neighbouring column or the other group.
                    EXPECT_EQ((g == 0 ? row.spotA : row.spotB)[col][0], -1) << g << " " << col;
                }
    }
}

TEST(TagSheetTest, TheMarksOfADrawnSheetAreSelected) {
    CImage sheet;
    ocr_sheets::MakeTagSheet(sheet, 3);
    fnOCR_Create_SimpleOcr_TagsDataBase(sheet);
    const OCR_CdetectTags& grid = g_simpleOCR;
    ASSERT_EQ(grid.m_sheetRowCount, 3);
    EXPECT_EQ(grid.m_sheetX[0], ocr_sheets::TagSheetColumn(0, 0) + 4);
    EXPECT_EQ(grid.m_sheetX[1], ocr_sheets::TagSheetColumn(0, 3) + 20);
    EXPECT_EQ(grid.m_sheetX[2], ocr_sheets::TagSheetColumn(1, 0) + 4);
    EXPECT_EQ(grid.m_sheetX[3], ocr_sheets::TagSheetColumn(1, 3) + 20);
    const SPOT_INFO* spots = mainContours.pSpots[0];
    auto centreY = [&](int id) { return (spots[id].Top + spots[id].Bottom) / 2; };
    for (int r = 0; r < 3; ++r)
        for (int g = 0; g < 2; ++g) {
            // The number combines row and group: 21 means row 2, group B.
            SCOPED_TRACE(r * 10 + g);
            const SHEET_ROW& row = grid.m_sheetRows[r];
            const RECT& box = g == 0 ? row.a : row.b;
            EXPECT_EQ(box.top, ocr_sheets::TagSheetRow(r));
            EXPECT_EQ(box.bottom, ocr_sheets::TagSheetRow(r) + 50);
            auto cell = [&](int c) { return g == 0 ? row.spotA[c] : row.spotB[c]; };
            // Column 1: the dot; column 2: both dots, level; column 3: the upper dot only.
            ASSERT_GE(cell(1)[0], 0);
            EXPECT_EQ(cell(1)[1], -1);
            // A centre in the top 12 rows of the cell tells the dot from the letter body below it.
            EXPECT_LT(centreY(cell(1)[0]), box.top + 12);
            ASSERT_GE(cell(2)[0], 0);
            ASSERT_GE(cell(2)[1], 0);
            EXPECT_EQ(centreY(cell(2)[0]), centreY(cell(2)[1]));
            // Equal heights alone would also hold for one spot stored twice; different left edges
            // prove that there are two.
            EXPECT_NE(spots[cell(2)[0]].Left, spots[cell(2)[1]].Left);
            ASSERT_GE(cell(3)[0], 0);
            EXPECT_EQ(cell(3)[1], -1);
            for (int c = 1; c < 4; ++c)
                for (int k = 0; k < 2; ++k)
                    if (cell(c)[k] >= 0) {
                        // Selection is also recorded in the spot itself, as kind 17, so it can be
                        // checked without going through the grid.
                        EXPECT_EQ(spots[cell(c)[k]].Kind, 17);
                    }
        }
    // The lower dot of column 3 is not selected.
    int lowerDots = 0;
    // The lower dot has no cell entry to look it up by, so it is searched for by its position in
    // row 0 of group A.
    for (int k = 0; k < mainContours.nSpots[0]; ++k) {
        const SPOT_INFO& s = spots[k];
        if (s.Left >= ocr_sheets::TagSheetColumn(0, 3) + 10 &&
            s.Right < ocr_sheets::TagSheetColumn(0, 3) + 20 && s.Bottom < ocr_sheets::TagSheetRow(0) + 20 &&
            s.Top > ocr_sheets::TagSheetRow(0) + 9) {
            ++lowerDots;
            EXPECT_NE(s.Kind, 17);
        }
    }
    // Without this check the loop would pass even if no spot had been found at that position.
    EXPECT_GE(lowerDots, 1);
    // The grid is framed in entry 251, which then becomes 0xff0000; the selected contours are drawn in 253.
    const quindle::imaging::RowTable<const BYTE> rows(sheet);
    // This point lies on the left edge of group A, halfway down the 50-high row 0. The pixel keeps
    // index 251, as the colour change is made in the palette.
    EXPECT_EQ(rows[ocr_sheets::TagSheetRow(0) + 25][ocr_sheets::TagSheetColumn(0, 0) + 4], 251);
    EXPECT_EQ(sheet.GetPaletteColor(251).rgbBlue, 0xff);
    const SPOT_INFO& dot = spots[grid.m_sheetRows[0].spotA[1][0]];
    // The start point of a spot lies on its contour, so it must carry the drawing index of the
    // selected dot.
    EXPECT_EQ(rows[dot.StartY][dot.StartX], 253);
}
