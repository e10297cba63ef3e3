// Check boxes of the table finder: a drawn square from its edge segments, ticks against dots, tables of
// boxes with the answers traced per row, bad table sizes, the best matching box and the narrowing of a
// rectangle to the vertical lines around its centre.
#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"
#include "support/TraceLog.h"

#include "QuindleDocuments.h"

#include "CString.h"

#include <gtest/gtest.h>

namespace {

using table_segments::fillRect;
using table_segments::finder;
using table_segments::paper;
using table_segments::segment;

TABLE_BOX box(int l, int t, int r, int b, bool checked = false, float fill = 1.5f) {
    TABLE_BOX x;
    std::memset(&x, 0, sizeof(x));
    x.left = l;
    x.top = t;
    x.right = r;
    x.bottom = b;
    x.links[0] = x.links[1] = x.links[2] = -1;
    x.checked = checked ? 1 : 0;
    x.fill = fill;
    return x;
}

// A square outline of 2-pixel lines over x, y .. x + 30, y + 30 and its eight edge segments, as the
// cutter leaves them: outer and inner edge of every side.
void drawnSquare(Quindle_Tables& t, CImage& img, int x, int y) {
    fillRect(img, x, y, x + 29, y + 1, 0);
    fillRect(img, x, y + 28, x + 29, y + 29, 0);
    fillRect(img, x, y, x + 1, y + 29, 0);
    fillRect(img, x + 28, y, x + 29, y + 29, 0);
    t.m_LineRecs.Add(segment(x, y, x, y + 30, 2));               // outer left
    t.m_LineRecs.Add(segment(x + 2, y + 2, x + 2, y + 27, 1));   // inner left
    t.m_LineRecs.Add(segment(x + 27, y + 2, x + 27, y + 27, 2)); // inner right
    t.m_LineRecs.Add(segment(x + 30, y, x + 30, y + 30, 1));     // outer right
    t.m_LineRecs.Add(segment(x, y, x + 30, y, 8));               // outer top
    t.m_LineRecs.Add(segment(x + 2, y + 2, x + 27, y + 2, 4));   // inner top
    t.m_LineRecs.Add(segment(x + 2, y + 27, x + 27, y + 27, 8)); // inner bottom
    t.m_LineRecs.Add(segment(x, y + 30, x + 30, y + 30, 4));     // outer bottom
}

TEST(Quindle_TablesCheckBoxesTest, DrawnSquareGivesOneBox) {
    auto t = finder(400, 400);
    CImage img = paper(400, 400);
    drawnSquare(*t, img, 100, 100);
    t->RebuildEndPointGrid(false, false);
    t->LocateCheckBoxes(img);
    ASSERT_EQ(t->m_Boxes.count, 1);
    const TABLE_BOX& b = t->m_Boxes[0];
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.right, 127);
    EXPECT_EQ(b.bottom, 130);
    EXPECT_EQ(b.checked, 0);
    EXPECT_FLOAT_EQ(b.fill, 62.0f / 40.0f);
    for (int i = 0; i < t->m_LineRecs.count; ++i)
        EXPECT_EQ(t->m_LineRecs[i].Kind, Quindle_Tables::kBoxSide) << i;

    // Lines too far apart for a box give none.
    auto wide = finder(400, 400);
    CImage img2 = paper(400, 400);
    fillRect(img2, 100, 100, 101, 130, 0);
    fillRect(img2, 160, 100, 161, 130, 0);
    wide->m_LineRecs.Add(segment(100, 100, 100, 130, 2));
    wide->m_LineRecs.Add(segment(162, 100, 162, 130, 1));
    wide->RebuildEndPointGrid(false, false);
    wide->LocateCheckBoxes(img2);
    EXPECT_EQ(wide->m_Boxes.count, 0);
}

TEST(Quindle_TablesCheckBoxesTest, TickChecksADotDoesNot) {
    struct Case {
        const char* name;
        int kind; // 0 nothing, 1 tick, 2 dot
        bool checked;
    };
    const Case cases[] = {{"empty", 0, false}, {"tick", 1, true}, {"3 x 3 dot", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = finder(200, 200);
        t->m_Boxes.Add(box(100, 100, 130, 130));
        CImage img = paper(200, 200, 248);
        fillRect(img, 100, 100, 130, 101, 10); // the box's own sides are outside the interior
        if (c.kind == 1)
            for (int k = 0; k < 24; ++k)
                fillRect(img, 103 + k, 103 + k, 105 + k, 105 + k, 10);
        if (c.kind == 2)
            fillRect(img, 114, 114, 116, 116, 10);
        t->MarkCheckedBoxes(img);
        EXPECT_EQ(t->m_Boxes[0].checked, c.checked ? 1 : 0);
    }
}

TEST(Quindle_TablesCheckBoxesTest, AnswersPerRow) {
    auto t = finder(1000, 1000);
    for (int c = 0; c < 5; ++c)
        t->m_Boxes.Add(box(100 + 50 * c, 100, 130 + 50 * c, 130, c == 1));
    t->m_Boxes.Add(box(100, 200, 130, 230, true));
    t->m_Boxes.Add(box(150, 200, 180, 230, true));
    CB_TABLE tab;
    std::memset(&tab, 0, sizeof(tab));
    tab.nRows = 4;
    tab.nCols = 5;
    for (int c = 0; c < 5; ++c) {
        tab.boxes[0][c] = c;                 // second from the left checked: 4
        tab.boxes[1][c] = c < 2 ? 5 + c : 2; // two checked: X
        tab.boxes[2][c] = c == 3 ? -1 : 0;   // one empty cell, none checked: 5 - 4 + 1
        tab.boxes[3][c] = c < 2 ? -1 : 0;    // two empty cells: 5 + 5
    }
    t->m_Tables.Add(tab);
    CString name(L"Q1");
    TraceLog log;
    t->PrintQResults(name);
    EXPECT_EQ(log.text, ">>>QResults: Q1:   4,X,2,10,,,,\n");
}

TEST(Quindle_TablesCheckBoxesTest, TablesOfBoxes) {
    // Three rows of four boxes in the left half of the page, the third column of every row ticked.
    auto t = finder(1000, 1000);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            t->m_Boxes.Add(box(100 + 100 * c, 100 + 100 * r, 130 + 100 * c, 130 + 100 * r, c == 2));
    CImage img = paper(1000, 1000);
    for (const int bad : {0, 33, -1}) {
        t->LocateCBTables(img, bad, 4);
        t->LocateCBTables(img, 3, bad);
    }
    EXPECT_EQ(t->m_Tables.count, 0);
    t->LocateCBTables(img, 3, 4);
    ASSERT_EQ(t->m_Tables.count, 1);
    const CB_TABLE& tab = t->m_Tables[0];
    EXPECT_EQ(tab.nRows, 3);
    EXPECT_EQ(tab.nCols, 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(tab.boxes[r][c], 4 * r + c) << r << "," << c;
    EXPECT_NEAR(tab.rowY[1] - tab.rowY[0], 100, 4);
    EXPECT_NEAR(tab.colX[3] - tab.colX[0], 300, 4);
    CString name(L"T");
    TraceLog log;
    t->PrintQResults(name);
    EXPECT_EQ(log.text, ">>>QResults: T:   2,2,2,,,,\n");

    // A page whose width is not a multiple of 4 has a bin for its last columns.
    CImage odd = paper(1003, 1001);
    auto edge = finder(1003, 1001);
    edge->m_Boxes.Add(box(-2, 900, 1003, 1001));
    edge->LocateCBTables(odd, 1, 1);
}

TEST(Quindle_TablesCheckBoxesTest, BestMatchAndCropExports) {
    auto& g = GlobalTables();
    g.ClearLines();
    RECT r = {10, 10, 20, 20};
    EXPECT_EQ(fnOCR_ValidateBestMatchCheckBox(r), -1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 20);
    g.m_Boxes.Add(box(100, 100, 130, 130));
    g.m_Boxes.Add(box(125, 100, 160, 130, true));
    r = RECT{120, 105, 150, 125};
    EXPECT_EQ(fnOCR_ValidateBestMatchCheckBox(r), 1);
    EXPECT_EQ(r.left, 125);
    EXPECT_EQ(r.right, 160);

    RECT c = {50, 100, 450, 200};
    EXPECT_EQ(fnOCR_CropRectByVerticalLines(c), 0);
    g.m_nImgWidth = 1000;
    g.m_nImgHeight = 1000;
    for (int x : {100, 150, 300, 400}) {
        TABLE_LINE v = segment(x, 50, x, 300);
        v.Kind = v.Orient = Quindle_Tables::kVertical;
        g.m_FinalLines.Add(v);
    }
    g.RebuildEndPointGrid(true, false);
    EXPECT_EQ(fnOCR_CropRectByVerticalLines(c), 1);
    EXPECT_EQ(c.left, 150);
    EXPECT_EQ(c.right, 300);
    g.ClearLines();
}

} // namespace
