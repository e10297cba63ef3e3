// The end-point grid of the table finder and the neighbour queries over it: nearest end, nearest
// vertical on either side, end neighbours, box sides met twice, parallels, verticals across a
// rectangle, the slope tolerance, and a full cell.
#include "documents/CCoordsSort.h"

#include "documents/Quindle_Tables.h"

#include "support/TableSegments.h"
#include "support/TraceLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using table_segments::finder;
using table_segments::segment;

TEST(CCoordsSortTest, NearestEndIsNeverThePointItself) {
    CCoordsSort grid(400, 400, 5);
    grid.AddPoint(0, 100, 100, 1, 0);
    grid.AddPoint(1, 100, 100, 1, 0);
    grid.AddPoint(0, 105, 100, 1, 1);
    grid.AddPoint(2, 300, 300, 2, 0); // beyond the 3 x 3 cells
    int kind = -1, d2 = -1;
    EXPECT_EQ(grid.FindNearest(100, 100, &kind, &d2), 0);
    EXPECT_EQ(d2, 25);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(grid.FindNearest(300, 300, &kind, &d2), -1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(d2, 1000000);
    // Outside the grid nothing is found and nothing is kept.
    grid.AddPoint(3, 5000, 5, 1, 0);
    grid.AddPoint(3, -1, 5, 1, 0);
    EXPECT_EQ(grid.m_nPoints, 4);
    EXPECT_EQ(grid.FindNearest(-50, -50, &kind, &d2), -1);
}

TEST(CCoordsSortTest, FullCellDropsPointsAndTracesOnce) {
    // Shift 1: cells of 4 pixels with room for 16 entries.
    CCoordsSort grid(64, 64, 1);
    TraceLog log;
    for (int i = 0; i < 20; ++i)
        grid.AddPoint(static_cast<UINT16>(i), 1, 1, 1, 0);
    int n = 0;
    grid.CellEntries(0, 0, n);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(grid.m_nPoints, 16);
    const std::string::size_type first = log.text.find("is full");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.text.find("is full", first + 1), std::string::npos);
}

TEST(CCoordsSortTest, SlopeToleranceSteps) {
    struct Case {
        int n;
        float tol;
    };
    const Case cases[] = {{0, 0.075f},  {49, 0.075f}, {50, 0.0625f}, {99, 0.0625f},
                          {100, 0.05f}, {299, 0.05f}, {300, 0.03f},  {5000, 0.03f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Quindle_Tables::SlopeTolerance(c.n), c.tol) << c.n;
}

TEST(CCoordsSortTest, NearestVerticalOnTheAskedSideOnly) {
    auto t = finder(1000, 1000);
    TABLE_LINE v = segment(495, 200, 495, 400);
    v.Kind = v.Orient = Quindle_Tables::kVertical;
    t->m_FinalLines.Add(v);
    TABLE_LINE shortLine = segment(498, 290, 498, 320); // 31 rows: too short
    shortLine.Kind = shortLine.Orient = Quindle_Tables::kVertical;
    t->m_FinalLines.Add(shortLine);
    TABLE_LINE far = segment(520, 250, 520, 350);
    far.Kind = far.Orient = Quindle_Tables::kCancelled; // cancelled lines count
    t->m_FinalLines.Add(far);
    t->RebuildEndPointGrid(true, false);

    int dir = -10000;
    EXPECT_EQ(t->FindNearestVertical(500, 300, &dir), 0);
    EXPECT_EQ(dir, 5);
    dir = 10000;
    EXPECT_EQ(t->FindNearestVertical(500, 300, &dir), 2);
    EXPECT_EQ(dir, 20);
    // Beyond the line's rows by more than 10 pixels: nothing.
    dir = -1;
    EXPECT_EQ(t->FindNearestVertical(500, 420, &dir), -1);
    EXPECT_EQ(dir, 100000);
    dir = -1;
    EXPECT_EQ(t->FindNearestVertical(500, 410, &dir), 0);
}

TEST(CCoordsSortTest, EndNeighboursOnTheLineAhead) {
    auto t = finder(1000, 400);
    t->m_LineRecs.Add(segment(100, 100, 199, 100));    // 0: the one asked about
    t->m_LineRecs.Add(segment(230, 101, 330, 101));    // 1: ahead, gap 31
    t->m_LineRecs.Add(segment(210, 103, 330, 103));    // 2: 3 pixels across: no
    t->m_LineRecs.Add(segment(205, 100, 330, 100, 8)); // 3: other side: no
    t->m_LineRecs.Add(segment(190, 100, 300, 100));    // 4: starts behind the end: no
    t->m_LineRecs.Add(segment(215, 100, 315, 110));    // 5: slope 0.1: no
    t->m_LineRecs.Add(segment(210, 99, 260, 99, 12));  // 6: both sides: yes, gap 11
    t->RebuildEndPointGrid(false, false);
    std::vector<int> lines;
    std::vector<float> gaps;
    ASSERT_EQ(t->FindEndNeighbours(0, true, lines, gaps), 2);
    EXPECT_EQ(lines[0], 6);
    EXPECT_FLOAT_EQ(gaps[0], 11.0f);
    EXPECT_EQ(lines[1], 1);
    EXPECT_FLOAT_EQ(gaps[1], 31.0f);
    // Looking back from segment 1's first end finds segment 0's second end; 6 ends ahead of it.
    ASSERT_EQ(t->FindEndNeighbours(1, false, lines, gaps), 1);
    EXPECT_EQ(lines[0], 0);
    EXPECT_FLOAT_EQ(gaps[0], 31.0f);
    // No grid, no neighbours.
    auto bare = finder(100, 100);
    bare->m_LineRecs.Add(segment(10, 10, 50, 10));
    EXPECT_EQ(bare->FindEndNeighbours(0, true, lines, gaps), 0);
}

TEST(CCoordsSortTest, BoxSideSegmentIsMetOncePerEnd) {
    auto t = finder(400, 400);
    t->m_LineRecs.Add(segment(100, 100, 120, 100)); // both ends near (110, 100)
    t->m_LineRecs.Add(segment(100, 100, 100, 125)); // vertical: another label
    t->m_LineRecs.Add(segment(100, 140, 180, 140)); // too far across (offset 40)
    t->RebuildEndPointGrid(false, false);
    std::vector<int> lines;
    std::vector<float> offsets;
    ASSERT_EQ(t->FindBoxSideLines(110, 102, kLineDir0 | kLineDir180, 50, lines, offsets), 2);
    EXPECT_EQ(lines[0], 0);
    EXPECT_EQ(lines[1], 0);
    EXPECT_FLOAT_EQ(offsets[0], 4.0f);
    // The extent must stay below maxLen.
    EXPECT_EQ(t->FindBoxSideLines(110, 102, kLineDir0 | kLineDir180, 20, lines, offsets), 0);
    EXPECT_EQ(t->FindBoxSideLines(102, 112, kLineDir90 | kLineDir270, 50, lines, offsets), 2);
}

TEST(CCoordsSortTest, ParallelsAndVerticalsAcross) {
    auto t = finder(1000, 1000);
    t->m_FinalLines.Add(segment(100, 100, 500, 100)); // 0
    t->m_FinalLines.Add(segment(300, 104, 700, 104)); // 1: overlap 201 > 100: parallel at 4
    t->m_FinalLines.Add(segment(480, 110, 900, 110)); // 2: overlap 21: no
    t->m_FinalLines.Add(segment(120, 90, 460, 90));   // 3: parallel at 10
    t->m_FinalLines.Add(segment(200, 50, 200, 300));  // 4: vertical across the rectangle
    t->m_FinalLines.Add(segment(260, 160, 260, 300)); // 5: starts below the middle row
    TABLE_LINE gone = segment(230, 50, 230, 300);
    gone.Kind = Quindle_Tables::kCancelled;
    t->m_FinalLines.Add(gone); // 6: cancelled
    for (int i = 0; i < t->m_FinalLines.count; ++i)
        if (t->m_FinalLines[i].Kind != Quindle_Tables::kCancelled)
            t->m_FinalLines[i].Kind = t->m_FinalLines[i].Orient;
    t->RebuildEndPointGrid(true, false);
    std::vector<int> lines;
    std::vector<float> values;
    ASSERT_EQ(t->FindParallels(0, true, lines, values), 2);
    EXPECT_EQ(lines[0], 1);
    EXPECT_FLOAT_EQ(values[0], 4.0f);
    EXPECT_EQ(lines[1], 3);
    EXPECT_FLOAT_EQ(values[1], 10.0f);

    const RECT r = {150, 100, 280, 200};                    // middle row 150
    ASSERT_EQ(t->FindVerticalsAcross(r, lines, values), 2); // line 4 once per end
    EXPECT_EQ(lines[0], 4);
    EXPECT_EQ(lines[1], 4);
    EXPECT_FLOAT_EQ(values[0], 200.0f);
}

} // namespace
