// Grid lines from profiles on drawn charts: cell centres of straight and turned charts, missing lines
// completed where the gap is two or three pitches, refusals, and the completion's own limits.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <vector>

using namespace camera_fixtures;
using namespace chart_fixtures;

namespace {

// A printed chart as the camera sees it: slightly soft.
ChartLayout softChart() {
    ChartLayout s;
    s.blurSigma = 1.0f;
    return s;
}

} // namespace

TEST(CVornCam_FocusLinesTest, CentresOfStraightAndTurnedChartsLieWithinOnePixel) {
    struct Case {
        const char* name;
        float angle;
        int channel;
        bool sharp; // no blur: lines with flat bottoms
    } cases[] = {{"straight", 0.0f, 1, false},
                 {"turned clockwise", 1.5f, 1, false},
                 {"turned back, red byte", -1.5f, 2, false},
                 {"sharp, straight", 0.0f, 1, true},
                 {"sharp, turned", 1.5f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markCells();
        ChartLayout s = c.sharp ? ChartLayout{} : softChart();
        s.angleDeg = c.angle;
        CImage img = drawChart(s);
        SPoint centres[kChartCells];
        ASSERT_EQ(fnQuindle_LocateFocusRectangles(img, 0, c.channel, centres), 0.0f);
        EXPECT_LT(worstCentreError(s, centres), 1.0f);
        EXPECT_TRUE(g_VornCamUtils.m_bChartLocated);
        for (int i = 0; i < kChartCells; ++i) {
            EXPECT_EQ(g_VornCamUtils.m_cells[i].centre.x, centres[i].x);
            EXPECT_EQ(g_VornCamUtils.m_cells[i].centre.y, centres[i].y);
        }
    }
}

TEST(CVornCam_FocusLinesTest, GreyImageAndNullCentresAreAccepted) {
    markCells();
    ChartLayout s = softChart();
    CImage img = drawChart(s);
    ASSERT_TRUE(img.ColorToGray(0));
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(fnQuindle_LocateFocusRectangles(img, 0, 2, nullptr), 0.0f);
    SPoint centres[kChartCells];
    for (int i = 0; i < kChartCells; ++i)
        centres[i] = g_VornCamUtils.m_cells[i].centre;
    EXPECT_LT(worstCentreError(s, centres), 1.0f);
}

TEST(CVornCam_FocusLinesTest, MissingLinesAreCompletedOnlyAcrossWholePitches) {
    struct Case {
        const char* name;
        std::vector<int> missingVertical, missingHorizontal;
        std::vector<float> verticalAt;
        bool found;
    } cases[] = {
        // One inner line gone: a gap of two pitches gets the line back in its middle.
        {"nine lines, a gap of two pitches", {4}, {}, {}, true},
        {"nine rows, a gap of two pitches", {}, {6}, {}, true},
        // Two neighbouring lines gone: a line at a third, then one in the remaining gap of two.
        {"eight lines, a gap of three pitches", {3, 4}, {}, {}, true},
        // Three lines gone: fewer than eight candidates.
        {"seven lines", {2, 4, 6}, {}, {}, false},
        // One line gone and the right part moved by half a pitch: a gap of 2.5 pitches fits no lattice.
        {"irregular gap", {5}, {}, {0, 150, 300, 450, 600, 825, 975, 1125, 1275, 1425}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markCells();
        ChartLayout s = softChart();
        s.missingVertical = c.missingVertical;
        s.missingHorizontal = c.missingHorizontal;
        s.verticalAt = c.verticalAt;
        CImage img = drawChart(s);
        SPoint centres[kChartCells];
        const float r = fnQuindle_LocateFocusRectangles(img, 0, 1, centres);
        if (c.found) {
            ASSERT_EQ(r, 0.0f);
            EXPECT_LT(worstCentreError(s, centres), 1.0f);
        } else {
            EXPECT_EQ(r, 1000.0f);
            EXPECT_TRUE(cellsUntouched());
            EXPECT_FALSE(g_VornCamUtils.m_bChartLocated);
        }
    }
}

TEST(CVornCam_FocusLinesTest, LineWithinFifteenPixelsOfTheBorderIsNotTaken) {
    // The first vertical line at x = 12: its left neighbour for the minimum test lies outside the row, so
    // that line is not seen, and nine regular lines cannot be completed at their ends.
    markCells();
    ChartLayout s = softChart();
    s.shiftX = 12.0f - (static_cast<float>(s.width) / 2.0f - 9.0f * s.pitchX / 2.0f);
    CImage img = drawChart(s);
    EXPECT_EQ(fnQuindle_LocateFocusRectangles(img, 0, 1, nullptr), 1000.0f);
    EXPECT_TRUE(cellsUntouched());

    // The same chart a little further in is found.
    s.shiftX += 10.0f;
    CImage inside = drawChart(s);
    SPoint centres[kChartCells];
    ASSERT_EQ(fnQuindle_LocateFocusRectangles(inside, 0, 1, centres), 0.0f);
    EXPECT_LT(worstCentreError(s, centres), 1.0f);
}

TEST(CVornCam_FocusLinesTest, TraceDrawsTheMidLines) {
    markCells();
    ChartLayout s = softChart();
    CImage img = drawChart(s);
    SPoint centres[kChartCells];
    ASSERT_EQ(fnQuindle_LocateFocusRectangles(img, 1, 1, centres), 0.0f);
    // Green (0x00FF00) runs through the cell centres.
    const BYTE* p = img.GetPtrXY(static_cast<int>(centres[40].x + 0.5f), 5);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
}

TEST(CVornCam_FocusLinesTest, RefusesImagesItCannotRead) {
    struct Case {
        const char* name;
        CImage img;
        int channel;
    };
    CImage chart = drawChart(softChart());
    Case cases[] = {
        {"empty", CImage(), 1},
        {"16-bit", CImage(400, 300, 16), 0},
        {"1-bit", CImage(400, 300, 1), 0},
        {"channel 3", chart, 3},
        {"channel -1", chart, -1},
        {"tiny", CImage(3, 2, 24), 0},
        {"blank", CImage(800, 600, 24), 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        markCells();
        EXPECT_EQ(fnQuindle_LocateFocusRectangles(c.img, 0, c.channel, nullptr), 1000.0f);
        EXPECT_TRUE(cellsUntouched());
    }
}

namespace {

// Nine vertical lines as the profile search would leave them: x = 100 + pitch * i (one index left
// out), each with minima on 40 rows.
struct LineSet {
    CVector<FOCUS_LINE> lines;
    std::vector<std::vector<int>> lists;
};

LineSet lineSet(float pitch, const std::vector<int>& positions) {
    LineSet set;
    set.lists.resize(40);
    for (int i : positions) {
        const int x = 100 + static_cast<int>(pitch * static_cast<float>(i));
        FOCUS_LINE l{};
        l.lo = x - 2;
        l.hi = x + 2;
        l.centre = x;
        l.keep = 1;
        set.lines.Add(l);
        for (auto& list : set.lists)
            list.push_back(x);
    }
    return set;
}

} // namespace

TEST(CVornCam_FocusLinesTest, CompletionInsertsWholePitchesAndStopsAtSmallPitches) {
    CImage img(800, 400, 8);
    img.Set(250);
    auto cam = std::make_unique<CVornCam_Utils>();
    struct Case {
        const char* name;
        float pitch;
        std::vector<int> positions;
        bool complete;
        int lines;
    } cases[] = {
        {"gap of two pitches", 60.0f, {0, 1, 2, 3, 5, 6, 7, 8, 9}, true, 10},
        {"gap of three pitches", 60.0f, {0, 1, 2, 5, 6, 7, 8, 9}, true, 10},
        // At a pitch of 15 or less every spacing lies within 30 of two pitches, and inserting would never
        // end: nothing is inserted.
        {"pitch of 10", 10.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 9},
        {"pitch of 15", 15.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 9},
        // Just above, the spacings keep being split; past ten lines the answer is settled.
        {"pitch of 16", 16.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSet set = lineSet(c.pitch, c.positions);
        EXPECT_EQ(cam->FocusRectLinesCompute(set.lines, set.lists, 0, img, true, 0, 1, 5, 0, 39), c.complete);
        EXPECT_EQ(set.lines.count, c.lines);
        for (int i = 0; c.complete && i < set.lines.count; ++i)
            EXPECT_NEAR(set.lines[i].intercept, 100.0f + c.pitch * static_cast<float>(i), 0.5f) << i;
    }
}

TEST(CVornCam_FocusLinesTest, LineWithoutMinimaFailsTheFit) {
    CImage img(600, 400, 8);
    img.Set(250);
    auto cam = std::make_unique<CVornCam_Utils>();
    LineSet set = lineSet(40.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    set.lines[3].lo = set.lines[3].hi = 5; // no minimum there
    EXPECT_FALSE(cam->FocusRectLinesCompute(set.lines, set.lists, 0, img, true, 0, 1, 5, 0, 39));
}
