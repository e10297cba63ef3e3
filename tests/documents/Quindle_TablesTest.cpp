// The table finder's segment cutter: direction labels, straight prefixes, merging and the join of a
// closed path's first and last run.
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A path of points built step by step; each point's direction is that of the step leaving it.
class PathBuilder {
public:
    PathBuilder(float x, float y) { m_pts.push_back(point(x, y)); }
    // n unit steps in direction angDeg (counter-clockwise on the page, y downward).
    PathBuilder& run(int n, float angDeg, float labelAng = -1) {
        const float a = angDeg * 3.14159265f / 180.0f;
        for (int i = 0; i < n; ++i) {
            CHAIN_COORD_PARAMS& last = m_pts.back();
            last.ang = labelAng >= 0 ? labelAng : angDeg;
            m_pts.push_back(point(last.x + std::cos(a), last.y - std::sin(a)));
        }
        m_pts.back().ang = labelAng >= 0 ? labelAng : angDeg;
        return *this;
    }
    // Drops the last point (a closed path does not repeat its start).
    PathBuilder& dropLast() {
        m_pts.pop_back();
        return *this;
    }
    std::vector<CHAIN_COORD_PARAMS>& points() { return m_pts; }

private:
    static CHAIN_COORD_PARAMS point(float x, float y) {
        CHAIN_COORD_PARAMS p{};
        p.x = x;
        p.y = y;
        return p;
    }
    std::vector<CHAIN_COORD_PARAMS> m_pts;
};

void split(Quindle_Tables& t, std::vector<CHAIN_COORD_PARAMS>& pts, int spot = 3) {
    t.SplitChainIntoLines(pts.data(), nullptr, spot, static_cast<int>(pts.size()));
}

} // namespace

TEST(Quindle_TablesTest, ConstructionAndMinimumLength) {
    Quindle_Tables t;
    EXPECT_EQ(t.m_LineRecs.count, 0);
    EXPECT_EQ(t.m_nDirTol, 20);
    EXPECT_EQ(t.m_nMinLineWidth, 5);
    EXPECT_EQ(t.m_nMinLineHeight, 5);
    t.SetMinLineLength(25, 0);
    EXPECT_EQ(t.m_nMinLineWidth, 25);
    EXPECT_EQ(t.m_nMinLineHeight, 5);
}

TEST(Quindle_TablesTest, ClearLinesEmptiesTheStoresAndDropsTheFinalGrid) {
    Quindle_Tables t;
    EXPECT_EQ(t.m_pSegmentGrid, nullptr);
    EXPECT_EQ(t.m_pFinalGrid, nullptr);
    TABLE_LINE line{};
    t.m_LineRecs.Add(line);
    t.m_FinalLines.Add(line);
    t.m_Boxes.Add(TABLE_BOX{1, 2, 3, 4, {-1, -1, -1}, 0, 0.0f});
    t.m_Tables.Add(CB_TABLE{});
    t.m_RowBands[63].Add(17.0f);
    t.m_pSegmentGrid = new CCoordsSort(300, 200, 5);
    t.m_pFinalGrid = new CCoordsSort(300, 200, 5);
    t.m_pSegmentGrid->AddPoint(0, 10, 10, 16, 0);
    t.m_pFinalGrid->AddPoint(0, 290, 190, 16, 1);
    t.m_nBlackLevel = 30;
    t.m_MidThreshold[1023] = 90;
    t.ClearLines();
    EXPECT_EQ(t.m_pFinalGrid, nullptr);
    EXPECT_EQ(t.m_LineRecs.count + t.m_FinalLines.count + t.m_Boxes.count + t.m_Tables.count, 0);
    // The segment grid, the row bands and the grey levels belong to the location run.
    ASSERT_NE(t.m_pSegmentGrid, nullptr);
    EXPECT_EQ(t.m_pSegmentGrid->m_nPoints, 1);
    EXPECT_EQ(t.m_RowBands[63].count, 1);
    EXPECT_EQ(t.m_nBlackLevel, 30);
    EXPECT_EQ(t.m_MidThreshold[1023], 90);
    // The destructor releases the segment grid (the sanitizer build checks for leaks).
}

TEST(Quindle_TablesTest, EndPointGridKeepsPointsPerCell) {
    CCoordsSort grid(100, 70, 5);
    EXPECT_EQ(grid.m_nCellSize, 64);
    EXPECT_EQ(grid.m_nRows, 4); // (70 + 63) >> 5
    EXPECT_EQ(grid.m_nCols, 5); // (100 + 63) >> 5
    grid.AddPoint(7, 33, 40, 0x10, 1);
    grid.AddPoint(8, 63, 63, 0x20, 0);
    grid.AddPoint(9, -1, 5, 0x10, 0);
    grid.AddPoint(9, 5, 70 + 64, 0x10, 0);
    EXPECT_EQ(grid.m_nPoints, 2);
    EXPECT_EQ(grid.m_nCells, 1);
    int n = 0;
    const CCoordsSort::Entry* e = grid.CellEntries(1, 1, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(e[0].line, 7);
    EXPECT_EQ(e[0].end, 1);
    EXPECT_EQ(e[1].kind, 0x20);
    EXPECT_EQ(e[1].x, 63);
    EXPECT_EQ(grid.CellEntries(0, 0, n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(grid.CellEntries(9, 0, n), nullptr);
}

TEST(Quindle_TablesTest, DirectionLabels) {
    struct Case {
        float ang;
        int label;
    } cases[] = {{365, 1},   {5, 1},  {-5, 1},   {359.5f, 1}, {20, 0},  {21, 0},   {90, 2},
                 {71, 2},    {70, 0}, {180, 4},  {270, 8},    {-90, 8}, {1440, 1}, {1500, 0},
                 {-1440, 0}, {45, 0}, {1439, 1}, {-1439, 1},  {NAN, 0}};
    std::vector<CHAIN_COORD_PARAMS> pts(std::size(cases));
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i].ang = cases[i].ang, pts[i].mmKind = 77;
    Quindle_Tables t;
    t.SplitChainIntoLines(pts.data(), nullptr, 0, static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        SCOPED_TRACE(cases[i].ang);
        EXPECT_EQ(pts[i].mmKind, cases[i].label);
    }
}

TEST(Quindle_TablesTest, StraightRunGivesOneSegment) {
    PathBuilder b(10, 20);
    b.run(40, 0);
    Quindle_Tables t;
    split(t, b.points());
    ASSERT_EQ(t.m_LineRecs.count, 1);
    const TABLE_LINE& l = t.m_LineRecs[0];
    EXPECT_EQ(l.Spot, 3);
    EXPECT_EQ(l.PathPoints, 41);
    EXPECT_EQ(l.FirstPoint, 0);
    EXPECT_EQ(l.LastPoint, 40);
    EXPECT_EQ(l.Kind, kLineDir0);
    EXPECT_EQ(l.Points, 41);
    EXPECT_EQ(l.X1, 10);
    EXPECT_EQ(l.Y1, 20);
    EXPECT_EQ(l.X2, 50);
    EXPECT_EQ(l.Y2, 20);
    EXPECT_NEAR(l.Slope, 0.0f, 1e-4);
    EXPECT_NEAR(l.Intercept, 20.0f, 1e-3);
    for (INT16 link : l.Links)
        EXPECT_EQ(link, -1);
    EXPECT_EQ(l.Orient, 0);
    EXPECT_EQ(l.SideFlags, 0);
    // Samples at points 0, 16, 32: two steps of 16 pixels along x.
    ASSERT_EQ(l.ShapeSteps, 2);
    EXPECT_EQ(l.Shape[0][0], 16);
    EXPECT_EQ(l.Shape[0][1], 0);
    EXPECT_EQ(l.Shape[1][0], 16);
}

TEST(Quindle_TablesTest, LeftwardRunIsSampledInIncreasingX) {
    PathBuilder b(60, 5);
    b.run(40, 180);
    Quindle_Tables t;
    split(t, b.points());
    ASSERT_EQ(t.m_LineRecs.count, 1);
    const TABLE_LINE& l = t.m_LineRecs[0];
    EXPECT_EQ(l.Kind, kLineDir180);
    // The ends are swapped so that the first is the left one, and the steps run to the right.
    EXPECT_EQ(l.X1, 20);
    EXPECT_EQ(l.X2, 60);
    ASSERT_EQ(l.ShapeSteps, 2);
    EXPECT_EQ(l.Shape[0][0], 16);
}

TEST(Quindle_TablesTest, RunsTooShortGiveNoSegment) {
    // A run of 4 pixels extent gives nothing even when the minimum extents are 0 (they stand for 5).
    PathBuilder shortRun(0, 0);
    shortRun.run(4, 0);
    Quindle_Tables t;
    t.SetMinLineLength(0, 0);
    split(t, shortRun.points());
    EXPECT_EQ(t.m_LineRecs.count, 0);

    // A straight run is kept only when its extent reaches the minimum in x or in y.
    PathBuilder mid(0, 0);
    mid.run(20, 0);
    Quindle_Tables strict;
    strict.SetMinLineLength(25, 25);
    split(strict, mid.points());
    EXPECT_EQ(strict.m_LineRecs.count, 0);
    strict.SetMinLineLength(20, 25);
    split(strict, mid.points());
    EXPECT_EQ(strict.m_LineRecs.count, 1);
}

TEST(Quindle_TablesTest, BendEndsTheSegmentAndTheRunGoesOn) {
    // Straight for 30 points, then 15 degrees down: still one label, but the chord test (every second
    // point, a stricter limit past 20) stops the first segment a few points past the bend and the rest
    // becomes a second segment.
    PathBuilder b(0, 50);
    b.run(30, 0).run(60, 345);
    Quindle_Tables t;
    split(t, b.points());
    ASSERT_EQ(t.m_LineRecs.count, 2);
    const TABLE_LINE& first = t.m_LineRecs[0];
    const TABLE_LINE& second = t.m_LineRecs[1];
    EXPECT_EQ(first.FirstPoint, 0);
    EXPECT_GE(first.LastPoint, 29);
    EXPECT_LE(first.LastPoint, 42);
    EXPECT_NEAR(first.Slope, 0.0f, 0.05f);
    EXPECT_EQ(second.FirstPoint, first.LastPoint + 1);
    EXPECT_EQ(second.LastPoint, 90);
    EXPECT_NEAR(second.Slope, std::tan(15.0f * 3.14159265f / 180.0f), 0.02f);
}

TEST(Quindle_TablesTest, SquareStartingMidTopJoinsTheTopAcrossThePathEnd) {
    // Counter-clockwise on the page would run down the left side; this one runs clockwise, starting in
    // the middle of the top side.
    PathBuilder b(50, 0);
    b.run(50, 0).run(100, 270).run(100, 180).run(100, 90).run(50, 0).dropLast();
    auto& pts = b.points();
    ASSERT_EQ(pts.size(), 400u);
    Quindle_Tables t;
    split(t, pts);
    ASSERT_EQ(t.m_LineRecs.count, 4);
    const TABLE_LINE& right = t.m_LineRecs[0];
    const TABLE_LINE& bottom = t.m_LineRecs[1];
    const TABLE_LINE& left = t.m_LineRecs[2];
    const TABLE_LINE& top = t.m_LineRecs[3];
    EXPECT_EQ(right.Kind, kLineDir270);
    EXPECT_EQ(bottom.Kind, kLineDir180);
    EXPECT_EQ(left.Kind, kLineDir90);
    EXPECT_EQ(top.Kind, kLineDir0);
    // The top segment runs from the last run's start over the end of the path to the first run's end.
    EXPECT_EQ(top.FirstPoint, 350);
    EXPECT_EQ(top.LastPoint, 49);
    EXPECT_EQ(top.X1, 0);
    EXPECT_EQ(top.X2, 99);
    EXPECT_EQ(top.Points, 100);
    EXPECT_EQ(right.Y1, 0);
    EXPECT_EQ(right.Y2, 99);
    EXPECT_EQ(bottom.X1, 1);
    EXPECT_EQ(bottom.X2, 100);
}

TEST(Quindle_TablesTest, CollinearPiecesMergeUntilTheirStepsReach128) {
    struct Case {
        const char* name;
        int firstLen, secondLen; // labelled points of the two runs
        int segments;
    } cases[] = {
        {"63 + 64 steps merge", 1009, 1025, 1},
        {"64 + 64 steps stay apart", 1025, 1025, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two collinear runs separated by eight unlabelled points.
        PathBuilder b(0, 10);
        b.run(c.firstLen, 0).run(8, 0, 45).run(c.secondLen - 1, 0);
        Quindle_Tables t;
        split(t, b.points());
        ASSERT_EQ(t.m_LineRecs.count, c.segments);
        if (c.segments == 1) {
            const TABLE_LINE& l = t.m_LineRecs[0];
            EXPECT_EQ(l.ShapeSteps, 127);
            EXPECT_EQ(l.FirstPoint, 0);
            EXPECT_EQ(l.X1, 0);
            EXPECT_EQ(l.X2, c.firstLen + c.secondLen + 7);
            EXPECT_EQ(l.Points, l.X2 - l.X1 + 1);
        } else {
            EXPECT_EQ(t.m_LineRecs[0].ShapeSteps, 64);
            EXPECT_EQ(t.m_LineRecs[1].ShapeSteps, 64);
        }
    }
}

TEST(Quindle_TablesTest, DifferentSpotsNeverMerge) {
    PathBuilder a(0, 0), b(40, 0);
    a.run(30, 0);
    b.run(30, 0);
    Quindle_Tables t;
    split(t, a.points(), 1);
    split(t, b.points(), 2);
    ASSERT_EQ(t.m_LineRecs.count, 2);
    EXPECT_EQ(t.m_LineRecs[0].Spot, 1);
    EXPECT_EQ(t.m_LineRecs[1].Spot, 2);
}

TEST(Quindle_TablesTest, BadInputAddsNothing) {
    Quindle_Tables t;
    t.SplitChainIntoLines(nullptr, nullptr, 0, 10);
    std::vector<CHAIN_COORD_PARAMS> pts(3);
    t.SplitChainIntoLines(pts.data(), nullptr, 0, 0);
    t.SplitChainIntoLines(pts.data(), nullptr, 0, -4);
    EXPECT_EQ(t.m_LineRecs.count, 0);
}
