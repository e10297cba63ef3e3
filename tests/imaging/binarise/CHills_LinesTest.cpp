// Line tracking of CHills_Detection: hill marks, line tracing, joins at their gap limits, filtering,
// smoothing, duplicates, the reference circle and the whole chain on drawn bright ridges.
#include "CHills_Detection.h"

#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fixtures;

namespace {

// Line i of the object becomes the points (row(x), x) for the columns x0 .. x1.
template <typename F> void setLine(CHills_Detection& h, int i, int x0, int x1, F row) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        h.m_pLine[i][n++] = HILL_POINT{static_cast<float>(row(x)), static_cast<float>(x)};
    h.m_nLinePoints[i] = n;
    h.m_bActive[i] = 1;
    h.m_nLines = std::max(h.m_nLines, i + 1);
}

void setFlatLine(CHills_Detection& h, int i, int x0, int x1, float y) {
    setLine(h, i, x0, x1, [y](int) { return y; });
}

std::vector<int> activeLines(const CHills_Detection& h) {
    std::vector<int> a;
    for (int i = 0; i < h.m_nLines; ++i)
        if (h.m_bActive[i])
            a.push_back(i);
    return a;
}

// Bright horizontal ridges on a darker page: a smooth bump of 6 rows' half width at each ridge row,
// over the column ranges given.
struct Ridge {
    int row, x0, x1;
};
CImage ridges(int w, int h, const std::vector<Ridge>& rs) {
    return gray(w, h, [&](int x, int y) {
        double v = 60.0;
        for (const Ridge& r : rs)
            if (x >= r.x0 && x <= r.x1)
                v = std::max(v, 60.0 + 150.0 * std::exp(-0.5 * std::pow((y - r.row) / 4.0, 2)));
        return static_cast<int>(v);
    });
}

} // namespace

TEST(CHillsLinesTest, MarkVerticalHillsAllowsEqualRowsWithinThreeRowsOnly) {
    // A flat bright band of the given thickness centred on row 40: which of its rows are hill pixels.
    struct Case {
        const char* name;
        int thickness;
        std::vector<int> marked;
    } cases[] = {
        {"one row", 1, {40}},           {"three rows", 3, {39, 40, 41}}, {"four rows", 4, {39, 40, 41, 42}},
        {"five rows", 5, {39, 40, 41}}, // the outer rows see an equal row 4 away
        {"eight rows", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int top = 40 - (c.thickness - 1) / 2;
        CImage src = gray(60, 80, [&](int, int y) { return y >= top && y < top + c.thickness ? 200 : 50; });
        CImage dst = constant(60, 80, 9);
        CHills_Detection h(60, 80);
        h.MarkVerticalHills(src, dst);
        for (int y = 0; y < 80; ++y) {
            const bool want = std::find(c.marked.begin(), c.marked.end(), y) != c.marked.end();
            EXPECT_EQ(px8(dst, 30, y), want ? 0 : 9) << "row " << y;
        }
        // The 16-pixel margin is never marked.
        EXPECT_EQ(px8(dst, 15, 40), 9);
        EXPECT_EQ(px8(dst, 60 - 16, 40), 9);
    }
    CImage low = constant(60, 32, 0), dst = constant(60, 32, 9);
    CHills_Detection h(60, 32);
    h.MarkVerticalHills(low, dst);
    EXPECT_TRUE(samePixels(dst, constant(60, 32, 9))) << "an image below 33 rows gets no marks";
}

TEST(CHillsLinesTest, FilterNonLineHilsClassifiesMarksByTracedLength) {
    // Mark runs on rows 20 and 40: 30 columns (long), 8 columns (short), and a run that steps down a row
    // every 4 columns (long, followed through the diagonal neighbours).
    CImage marks = constant(80, 70, 255);
    for (int x = 20; x < 50; ++x)
        px8(marks, x, 20) = 0;
    for (int x = 20; x < 28; ++x)
        px8(marks, x, 40) = 0;
    for (int x = 20; x < 50; ++x)
        px8(marks, x, 48 + (x - 20) / 4) = 0;
    CImage dst = constant(80, 70, 3);
    CHills_Detection h(80, 70);
    h.FilterNonLineHils(marks, dst);
    for (int x = 20; x < 50; ++x)
        EXPECT_EQ(px8(dst, x, 20), 0) << x;
    for (int x = 20; x < 28; ++x)
        EXPECT_EQ(px8(dst, x, 40), 1) << x;
    EXPECT_EQ(px8(dst, 35, 48 + 15 / 4), 0);
    EXPECT_EQ(px8(dst, 30, 30), 5); // raised to at least 5 inside the margin
    EXPECT_EQ(px8(dst, 5, 30), 3);  // the margin keeps its values
}

TEST(CHillsLinesTest, CollectLinesFollowsMarksColumnByColumnAndAveragesRows) {
    CImage img = constant(80, 60, 255);
    // A line along row 30 whose columns 40..49 hold two marks (rows 30 and 32): the average row 31
    // is its point there, and the trace continues from row 31.
    for (int x = 20; x < 60; ++x)
        px8(img, x, 30) = 0;
    for (int x = 40; x < 50; ++x)
        px8(img, x, 32) = 0;
    CHills_Detection h(80, 60);
    h.CollectLines(img);
    ASSERT_EQ(h.m_nLines, 1);
    ASSERT_EQ(h.m_nLinePoints[0], 40);
    EXPECT_FLOAT_EQ(h.m_pLine[0][0].y, 30.0f);
    EXPECT_FLOAT_EQ(h.m_pLine[0][0].x, 20.0f);
    EXPECT_FLOAT_EQ(h.m_pLine[0][25].y, 31.0f);
    EXPECT_FLOAT_EQ(h.m_pLine[0][25].x, 45.0f);
    EXPECT_FLOAT_EQ(h.m_pLine[0][39].x, 59.0f);
    for (int x = 20; x < 60; ++x)
        EXPECT_EQ(px8(img, x, 30), 2) << "taken pixels are marked 2";
}

TEST(CHillsLinesTest, CollectLinesStopsAtOneHundredLinesButStillTakesStarts) {
    // 120 isolated marks in one column: one-point lines, of which only 100 are held.
    CImage img = constant(40, 400, 255);
    for (int k = 0; k < 120; ++k)
        px8(img, 20, 20 + 3 * k) = 0;
    CHills_Detection h(40, 400);
    h.CollectLines(img);
    EXPECT_EQ(h.m_nLines, 100);
    EXPECT_FLOAT_EQ(h.m_pLine[99][0].y, 20.0f + 3 * 99);
    EXPECT_EQ(px8(img, 20, 20 + 3 * 119), 2);
    // A line that would outgrow a small capacity ends at it.
    CImage wide = constant(120, 40, 255);
    for (int x = 16; x < 110; ++x)
        px8(wide, x, 20) = 0;
    CHills_Detection small(30, 40);
    small.CollectLines(wide);
    ASSERT_GE(small.m_nLines, 1);
    EXPECT_EQ(small.m_nLinePoints[0], 30);
}

// Line 0 ends at column 39 on row 50; line 1 starts dx columns to the right and dy rows lower.
TEST(CHillsLinesTest, ConnectLinesJoinsWithinTheGapLimits) {
    struct Case {
        const char* name;
        int dx, dy;
        bool joined;
    } cases[] = {
        {"gap 10, offset 8: at the table's limit", 10, 8, true},
        {"gap 10, offset 9: above it and not flat enough", 10, 9, false},
        {"gap 19, offset 6", 19, 6, true},
        {"gap 19, offset 7", 19, 7, false},
        {"gap 30, offset 9: flat (30 > 27) and 981 < 1000", 30, 9, true},
        {"gap 31, offset 9: 961 + 81 is not below 1000", 31, 9, false},
        {"gap 40, offset 5: flat but too far", 40, 5, false},
        {"gap 0, offset 11: joins in the same column", 0, 11, true},
        {"start left of the end", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHills_Detection h(400, 100);
        setFlatLine(h, 0, 20, 39, 50.0f);
        setFlatLine(h, 1, 39 + c.dx, 39 + c.dx + 19, 50.0f + c.dy);
        const int joins = h.ConnectLines();
        EXPECT_EQ(joins, c.joined ? 1 : 0);
        EXPECT_EQ(h.m_bActive[1], c.joined ? 0 : 1);
        if (!c.joined) {
            EXPECT_EQ(h.m_nLinePoints[0], 20);
            continue;
        }
        // Bridged by a straight segment, one point per column, then all of line 1.
        const int bridge = std::max(c.dx - 1, 0);
        ASSERT_EQ(h.m_nLinePoints[0], 20 + bridge + 20);
        for (int t = 1; t <= bridge; ++t) {
            EXPECT_FLOAT_EQ(h.m_pLine[0][19 + t].x, 39.0f + t);
            EXPECT_NEAR(h.m_pLine[0][19 + t].y, 50.0f + c.dy * t / static_cast<float>(c.dx), 1e-4);
        }
        EXPECT_FLOAT_EQ(h.m_end[0].x, 39.0f + c.dx + 19);
        EXPECT_FLOAT_EQ(h.m_end[0].y, 50.0f + c.dy);
    }
}

TEST(CHillsLinesTest, ConnectLinesTakesTheNearestStartAndTiesGoToTheLowerIndex) {
    CHills_Detection h(400, 100);
    setFlatLine(h, 0, 20, 39, 50.0f);
    setFlatLine(h, 1, 50, 60, 54.0f); // 121 + 16
    setFlatLine(h, 2, 45, 60, 56.0f); // 36 + 36: nearest
    setFlatLine(h, 3, 45, 60, 44.0f); // the same distance, higher index
    EXPECT_EQ(h.ConnectLines(), 1);   // line 0 takes line 2; no start lies right of the others' ends
    EXPECT_EQ(h.m_bActive[2], 0);
    EXPECT_EQ(h.m_bActive[3], 1);
    EXPECT_FLOAT_EQ(h.m_end[0].x, 60.0f);
}

TEST(CHillsLinesTest, ConnectLinesRefusesAJoinBeyondTheLineCapacity) {
    CHills_Detection h(30, 100);
    setFlatLine(h, 0, 20, 39, 50.0f);
    setFlatLine(h, 1, 45, 59, 50.0f); // 20 + 5 + 15 points would exceed 30
    EXPECT_EQ(h.ConnectLines(), 0);
    EXPECT_EQ(h.m_nLinePoints[0], 20);
    EXPECT_EQ(h.m_bActive[1], 1);
}

TEST(CHillsLinesTest, FilterLinesDropsLinesBelowASixthOfTheLongFiveMean) {
    CHills_Detection h(400, 100);
    const int lengths[] = {120, 120, 120, 120, 120, 20, 19};
    for (int i = 0; i < 7; ++i)
        setFlatLine(h, i, 20, 20 + lengths[i] - 1, 20.0f + 5 * i);
    h.FilterLines();
    EXPECT_EQ(activeLines(h), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    CHills_Detection equal(400, 100);
    for (int i = 0; i < 8; ++i)
        setFlatLine(equal, i, 20, 29, 20.0f + 5 * i);
    equal.FilterLines();
    EXPECT_EQ(activeLines(equal).size(), 8u);
}

TEST(CHillsLinesTest, SmoothLinesAveragesInPlaceOverTheLinesOwnPoints) {
    CHills_Detection h(400, 100);
    const float rows[] = {0, 0, 0, 0, 10};
    setLine(h, 0, 30, 34, [&](int x) { return rows[x - 30]; });
    setLine(h, 1, 30, 34, [&](int x) { return rows[x - 30]; });
    h.m_bActive[1] = 0;
    h.SmoothLines(10);
    // Each point is the mean of the five, the earlier ones already smoothed.
    const float want[] = {2.0f, 2.4f, 2.88f, 3.456f, 4.1472f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(h.m_pLine[0][k].y, want[k], 1e-4) << k;
        EXPECT_FLOAT_EQ(h.m_pLine[0][k].x, 30.0f + k);
        EXPECT_FLOAT_EQ(h.m_pLine[1][k].y, rows[k]) << "inactive lines are not smoothed";
    }
}

TEST(CHillsLinesTest, RemoveIdenticalLinesDropsShorterOverlappingLines) {
    CHills_Detection h(400, 100);
    setLine(h, 0, 20, 120, [](int x) { return 40.0f + 0.1f * (x - 20); });
    setLine(h, 1, 50, 90, [](int x) { return 42.0f + 0.12f * (x - 50); }); // crosses line 0's rows
    setFlatLine(h, 2, 50, 90, 70.0f);                                      // far below
    setFlatLine(h, 3, 10, 60, 40.0f);                                      // starts left of line 0
    h.InitLinesParameters(true);
    h.RemoveIdenticalLines();
    EXPECT_EQ(activeLines(h), (std::vector<int>{0, 2, 3}));
}

TEST(CHillsLinesTest, Remove1pixLinesDropsLonePointsBesideAnotherStart) {
    CHills_Detection h(400, 100);
    setFlatLine(h, 0, 30, 60, 40.0f);
    setFlatLine(h, 1, 30, 30, 43.0f); // 3 rows away: dropped
    setFlatLine(h, 2, 30, 30, 47.0f); // 4 rows from line 1, 7 from line 0: kept
    setFlatLine(h, 3, 31, 31, 40.0f); // another column: kept
    h.InitLinesParameters(true);
    h.Remove1pixLines();
    EXPECT_EQ(activeLines(h), (std::vector<int>{0, 2, 3}));
}

TEST(CHillsLinesTest, BladeRootsAreInwardCrossingsOfTheCircleSortedByRow) {
    CHills_Detection h(2400, 800);
    // The circle about (1200, 350) of radius 760 meets row 351 just right of column 440 and just left
    // of column 1960.
    setFlatLine(h, 0, 400, 500, 351.0f);   // enters between 440 and 441, nearer 440
    setFlatLine(h, 1, 1900, 2000, 351.0f); // leaves: no root
    // Row 200 enters at 1200 - sqrt(760^2 - 150^2) = 454.95; the nearer of 454 and 455 is 455.
    setFlatLine(h, 2, 430, 470, 200.0f);
    h.InitLinesParameters(true);
    TraceCapture trace;
    h.FindBladesRoots();
    ASSERT_EQ(h.m_nRoots, 2);
    EXPECT_FLOAT_EQ(h.m_roots[0].y, 200.0f);
    EXPECT_FLOAT_EQ(h.m_roots[0].x, 455.0f);
    EXPECT_FLOAT_EQ(h.m_roots[1].y, 351.0f);
    EXPECT_FLOAT_EQ(h.m_roots[1].x, 440.0f);
    EXPECT_EQ(trace.text(), "Blade# 0) x:455.0,y:200.000\nBlade# 1) x:440.0,y:351.000\n\n");

    // Twelve crossing lines: the table keeps ten.
    CHills_Detection many(2400, 800);
    for (int i = 0; i < 12; ++i)
        setFlatLine(many, i, 400, 600, 300.0f + 10 * i);
    many.InitLinesParameters(true);
    many.FindBladesRoots();
    EXPECT_EQ(many.m_nRoots, 10);
}

TEST(CHillsLinesTest, DrawBladesRootsDrawsTheArcInsideTheImage) {
    CImage img = constant(800, 700, 128);
    CHills_Detection h(800, 700);
    h.Draw_BladesRoots(img);
    ASSERT_GT(h.m_nArc, 10);
    for (int k = 0; k < h.m_nArc; ++k) {
        const HILL_POINT p = h.m_arc[k];
        EXPECT_NEAR(std::hypot(p.x - 1200.0, p.y - 350.0), 760.0, 0.05);
        EXPECT_EQ(px8(img, static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f)), 0);
    }
    // The first angle, 190 degrees, lies at (451.6, 482.0); the arc leaves the top of the image.
    EXPECT_EQ(px8(img, 452, 482), 0);
    CImage small = constant(300, 200, 128);
    h.Draw_BladesRoots(small);
    EXPECT_EQ(h.m_nArc, 0);
    EXPECT_TRUE(samePixels(small, constant(300, 200, 128)));
}

TEST(CHillsLinesTest, LocateHillsTracksDrawnRidgesAndBridgesTheirGaps) {
    // Two bright ridges; the upper one broken for 8 columns and continued 3 rows lower.
    const int w = 300, h = 160;
    CImage img = ridges(w, h, {{50, 20, 130}, {53, 139, 280}, {110, 20, 280}});
    const CImage original(img);
    CHills_Detection hills(w, h);
    hills.Locate_Hills(img);

    std::vector<int> active = activeLines(hills);
    ASSERT_EQ(active.size(), 2u);
    for (int i : active) {
        const HILL_POINT* line = hills.m_pLine[i];
        const int n = hills.m_nLinePoints[i];
        EXPECT_GE(n, 230) << "a ridge is one line across the gap";
        const float mid = line[n / 2].y;
        EXPECT_TRUE(std::fabs(mid - 51.5f) < 2.5f || std::fabs(mid - 110.0f) < 1.0f) << mid;
    }
    // The lines are drawn with value 3 into the restored image; nothing else changes (the arc misses it).
    int drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (px8(img, x, y) == 3)
                ++drawn;
            else
                ASSERT_EQ(px8(img, x, y), px8(original, x, y)) << x << "," << y;
        }
    EXPECT_GE(drawn, 460);
    EXPECT_EQ(px8(img, 200, 110), 3);
    EXPECT_EQ(hills.m_nRoots, 0);
    const RGBQUAD p3 = img.GetPaletteColor(3);
    EXPECT_EQ(p3.rgbRed, 0xFF);
    EXPECT_EQ(p3.rgbGreen, 0x20);
    EXPECT_EQ(p3.rgbBlue, 0x10);
}

TEST(CHillsLinesTest, LocateHillsLeavesOtherDepthsAndSmallImagesWithoutLines) {
    CImage colour = noise(100, 80, 24, 3);
    const CImage before(colour);
    CHills_Detection h(100, 80);
    h.Locate_Hills(colour);
    EXPECT_TRUE(samePixels(colour, before));

    CImage small = ridges(32, 32, {{16, 0, 31}});
    CHills_Detection s(32, 32);
    s.Locate_Hills(small);
    EXPECT_EQ(s.m_nLines, 0);
    CImage empty;
    s.Locate_Hills(empty);
    s.CollectLines(empty);
    EXPECT_EQ(s.m_nLines, 0);
}
