// Grid matching of closed rectangles to the chart's 81 cells, the cutting of merged rectangles, and the
// cell colours with their error against the reference colours.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace camera_fixtures;
using namespace chart_fixtures;

namespace {

// The chart of the grid tests as the crop of the chart location leaves it: 150 x 88 pixel cells, 6-pixel
// lines, a cell's margin round the chart.
ChartLayout cropLayout() {
    ChartLayout s;
    // Nine pitches of 150 plus one on each side make 1650. The same sum with 88 gives 968, so the
    // height is two pixels more than it needs.
    s.width = 1650;
    s.height = 970;
    return s;
}

// The rectangle inside the lines of cell (r, c) of the layout.
CALIB_CELL cellRect(const ChartLayout& s, int r, int c) {
    const SPoint centre = cellCentre(s, r, c);
    // Half a line comes off each side, so a 150 x 88 cell with 6-pixel lines gives a 144 x 82
    // rectangle and neighbours stay 6 pixels apart.
    const float hw = s.pitchX / 2.0f - s.lineWidth / 2.0f, hh = s.pitchY / 2.0f - s.lineWidth / 2.0f;
    return cellFromBox(centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh);
}

using CellSet = std::set<std::pair<int, int>>;

CellSet allCells() {
    CellSet cells;
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c)
            cells.insert({r, c});
    return cells;
}

// The rectangles of the given cells in m_patches, in a shuffled order.
void putRects(const ChartLayout& s, const CellSet& cells, std::vector<CALIB_CELL> extra = {}) {
    // The extra rectangles go in first, but the shuffle below spreads them among the cells, so a
    // test cannot rely on their index.
    std::vector<CALIB_CELL> rects = std::move(extra);
    for (const auto& [r, c] : cells)
        rects.push_back(cellRect(s, r, c));
    // The set yields its cells row by row, which is already the sorted order the matching has to
    // produce. The shuffle takes that order away, and the fixed seed keeps a failure repeatable.
    std::mt19937 rng(3);
    std::shuffle(rects.begin(), rects.end(), rng);
    // m_patches belongs to the global object and still holds what an earlier match left there, so
    // it is emptied before the new rectangles go in.
    g_VornCamUtils.m_patches.RemoveAll();
    for (const CALIB_CELL& rect : rects)
        g_VornCamUtils.m_patches.Add(rect);
}

} // namespace

TEST(CVornCam_GridMatchTest, FullGridIsMatchedCellByCell) {
    const ChartLayout s = cropLayout();
    CImage colours = drawChart(s);
    markCells();
    putRects(s, allCells());
    // The rectangles have to be in m_patches before this call. It returns 0 when the grid is
    // matched and -1 when the rectangles cannot be the chart.
    ASSERT_EQ(g_VornCamUtils.MatchChartGrid(colours), 0);
    // The height is that of the rectangle inside the lines, 88 - 6 = 82, not the pitch.
    EXPECT_NEAR(g_calibCellHeight, s.pitchY - s.lineWidth, 0.01);
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            const CALIB_CELL& cell = g_VornCamUtils.m_cells[r * kChartSide + c];
            const SPoint want = cellCentre(s, r, c);
            EXPECT_EQ(cell.matched, 1);
            EXPECT_NEAR(cell.centre.x, want.x, 0.01);
            EXPECT_NEAR(cell.centre.y, want.y, 0.01);
            // The drawn grid is regular, so the ideal centre has to coincide with the measured
            // one.
            EXPECT_NEAR(g_VornCamUtils.m_idealCells[r * kChartSide + c].centre.x, want.x, 0.01);
            EXPECT_EQ(g_VornCamUtils.m_idealCells[r * kChartSide + c].matched, 1);
            // The chart map turns a cell index into a colour class, and the class selects the
            // reference colour. The drawn cells are expected to give back exactly that colour,
            // with no tolerance.
            const PIX_COLOR& ref = g_calibRefColors[g_calibChartMap[r * kChartSide + c]];
            EXPECT_EQ(cell.red, ref.red);
            EXPECT_EQ(cell.green, ref.green);
            EXPECT_EQ(cell.blue, ref.blue);
        }
    // Sorted row by row, left to right.
    const CVector<CALIB_CELL>& sorted = g_VornCamUtils.m_patches;
    ASSERT_EQ(sorted.count, kChartCells);
    for (int i = 1; i < sorted.count; ++i) {
        // Rows lie 88 pixels apart and centres within a row differ only by rounding, so one pixel
        // is enough to tell the two cases apart.
        const bool sameRow = std::fabs(sorted[i].centre.y - sorted[i - 1].centre.y) < 1.0f;
        EXPECT_TRUE(sameRow ? sorted[i].centre.x > sorted[i - 1].centre.x
                            : sorted[i].centre.y > sorted[i - 1].centre.y)
            << i;
    }
}

TEST(CVornCam_GridMatchTest, RectanglesMergedAcrossAMissedLineAreCut) {
    const ChartLayout s = cropLayout();
    CImage colours = drawChart(s);
    markCells();
    CellSet cells = allCells();
    // Both cells give way to one rectangle from the top of the upper to the bottom of the lower:
    // 82 + 6 + 82 = 170 pixels high. That leaves 79 single rectangles and one merged one.
    cells.erase({3, 4});
    cells.erase({4, 4});
    const CALIB_CELL top = cellRect(s, 3, 4), bottom = cellRect(s, 4, 4);
    putRects(s, cells,
             {cellFromBox(top.corners[kTopLeft].x, top.corners[kTopLeft].y, bottom.corners[kBottomRight].x,
                          bottom.corners[kBottomRight].y)});
    ASSERT_EQ(g_VornCamUtils.MatchChartGrid(colours), 0);
    // 80 rectangles went in and 81 come out, so the merged one is replaced by its pieces and does
    // not stay beside them.
    EXPECT_EQ(g_VornCamUtils.m_patches.count, kChartCells);
    for (int r : {3, 4}) {
        const CALIB_CELL& cell = g_VornCamUtils.m_cells[r * kChartSide + 4];
        EXPECT_EQ(cell.matched, 1) << r;
        // The cut need not fall on the true line. By the two-pixel rule tested below, the
        // 170-pixel rectangle gives pieces centred 41.5 and 128.5 below its top, where the true
        // cells have 41 and 129.
        EXPECT_NEAR(cell.centre.y, cellCentre(s, r, 4).y, 3.0) << r;
    }
}

TEST(CVornCam_GridMatchTest, WideRectanglesAreCutIntoPitchesTwoPixelsInsideEachBorder) {
    struct Case {
        const char* name;
        // The piece count is the nearest whole number of pitches: 2.4 gives 2 and 2.6 gives 3. The
        // pieces then share the width equally, so 2.4 pitches become two steps of 120 rather than
        // 100.
        float pitches;
        int pieces;
    } cases[] = {{"two pitches", 2.0f, 2}, {"2.4 pitches", 2.4f, 2}, {"2.6 pitches", 2.6f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cam = std::make_unique<CVornCam_Utils>();
        const float width = 100.0f * c.pitches;
        CALIB_CELL rect = cellFromBox(50.0f, 40.0f, 50.0f + width, 120.0f);
        // With a sloping edge the cut corners need an interpolated y. For two pitches the second
        // piece starts at x = 152, where the top edge is at 40 + 10 * 102 / 200 = 45.1.
        rect.corners[kTopRight].y = 50.0f; // the top edge descends by 10 over the width
        cam->m_patches.Add(rect);
        cam->SplitPatchX(0, width, 100.0f);
        ASSERT_EQ(cam->m_patches.count, c.pieces);
        const float step = width / static_cast<float>(c.pieces);
        for (int k = 0; k < c.pieces; ++k) {
            const CALIB_CELL& p = cam->m_patches[k];
            // Only borders made by a cut move inwards, which leaves a gap of four pixels between
            // pieces. The outer left and right borders keep their place.
            const float left = 50.0f + step * static_cast<float>(k) + (k ? 2.0f : 0.0f);
            const float right =
                k + 1 < c.pieces ? 50.0f + step * static_cast<float>(k + 1) - 2.0f : 50.0f + width;
            EXPECT_NEAR(p.corners[kTopLeft].x, left, 1e-3) << k;
            EXPECT_NEAR(p.corners[kBottomRight].x, right, 1e-3) << k;
            EXPECT_NEAR(p.corners[kTopLeft].y, 40.0f + 10.0f * (left - 50.0f) / width, 1e-3) << k;
            EXPECT_NEAR(p.corners[kBottomLeft].y, 120.0f, 1e-3) << k;
            EXPECT_NEAR(p.centre.x, (left + right) / 2.0f, 1e-3) << k;
        }
    }
    auto cam = std::make_unique<CVornCam_Utils>();
    cam->m_patches.Add(cellFromBox(10.0f, 20.0f, 60.0f, 220.0f));
    // The same rule applies downwards: the cut at 20 + 100 = 120 gives borders at 118 and 122, and
    // the outer bottom stays at 220.
    cam->SplitPatchY(0, 200.0f, 100.0f);
    ASSERT_EQ(cam->m_patches.count, 2);
    EXPECT_NEAR(cam->m_patches[0].corners[kBottomLeft].y, 118.0f, 1e-3);
    EXPECT_NEAR(cam->m_patches[1].corners[kTopRight].y, 122.0f, 1e-3);
    EXPECT_NEAR(cam->m_patches[1].corners[kBottomRight].y, 220.0f, 1e-3);
}

TEST(CVornCam_GridMatchTest, FewNeighbourDistancesGiveThePitchFromTheSizes) {
    // Four corner cells and two in the middle: the middle pair is counted from both sides, 2 distances,
    // so the pitch is the mean rectangle width plus 3 (147) rather than the measured 150.
    const ChartLayout s = cropLayout();
    CImage colours = drawChart(s);
    markCells();
    // This sparse set still reaches the outer columns and includes the middle cell (4, 4). Sets
    // that lack either are rejected in SetsThatCannotBeTheChartFail.
    putRects(s, {{0, 0}, {0, 8}, {8, 0}, {8, 8}, {4, 4}, {4, 5}});
    ASSERT_EQ(g_VornCamUtils.MatchChartGrid(colours), 0);
    // The pointer refers to the array inside the global object, so after the second match below it
    // reads the new ideal grid.
    const CALIB_CELL* ideal = g_VornCamUtils.m_idealCells;
    EXPECT_NEAR(ideal[4 * 9 + 5].centre.x - ideal[4 * 9 + 4].centre.x, s.pitchX - s.lineWidth + 3.0f, 1e-3);
    // Vertically the fallback gives 82 + 3 = 85, against a true pitch of 88.
    EXPECT_NEAR(ideal[5 * 9 + 4].centre.y - ideal[4 * 9 + 4].centre.y, s.pitchY - s.lineWidth + 3.0f, 1e-3);
    EXPECT_EQ(g_VornCamUtils.m_cells[4 * 9 + 5].matched, 1);
    // A successful match does not mean that every cell was found: a cell without a rectangle stays
    // unmatched, although the ideal grid covers it.
    EXPECT_EQ(g_VornCamUtils.m_cells[4 * 9 + 6].matched, 0);

    // With the whole grid there are enough distances for the measured pitch.
    markCells();
    putRects(s, allCells());
    ASSERT_EQ(g_VornCamUtils.MatchChartGrid(colours), 0);
    EXPECT_NEAR(ideal[4 * 9 + 5].centre.x - ideal[4 * 9 + 4].centre.x, s.pitchX, 1e-2);
}

TEST(CVornCam_GridMatchTest, SetsThatCannotBeTheChartFail) {
    const ChartLayout s = cropLayout();
    CImage colours = drawChart(s);
    CellSet inner, noMiddle = allCells();
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 1; c <= 7; ++c)
            inner.insert({r, c});
    // 80 of the 81 rectangles remain, so it is the place of the missing one that makes the match
    // fail, not the number.
    noMiddle.erase({4, 4});
    CellSet tiny;
    struct Case {
        const char* name;
        CellSet cells;
        std::vector<CALIB_CELL> extra;
    } cases[] = {
        {"outer columns cut off", inner, {}},
        {"no middle cell", noMiddle, {}},
        {"no rectangle at all", tiny, {}},
        // Every rectangle too low for a cell: none is left after the filter.
        {"only slivers", tiny, {cellFromBox(10, 10, 100, 20), cellFromBox(200, 300, 300, 310)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markCells();
        putRects(s, c.cells, c.extra);
        EXPECT_EQ(g_VornCamUtils.MatchChartGrid(colours), -1);
        // A failed match must leave the cells as markCells set them, so the caller does not end up
        // with a half-written grid.
        EXPECT_TRUE(cellsUntouched());
    }
}

TEST(CVornCam_GridMatchTest, ColourErrorAgainstTheReferences) {
    struct Case {
        const char* name;
        int redOffsetOfRedCells;
        // Red cells measure 170 against 160. The squared red error of 100 is averaged over five
        // classes to 20, and over three channels to 20 / 3. The ratio is the mean of measured over
        // reference: 1.0625 once and 1 four times, which gives 1.0125.
        float redClassError, redChannelError, colorsError, redRatio;
    } cases[] = {
        {"exact colours", 0, 0.0f, 0.0f, 0.0f, 1.0f},
        // Five classes: the red channel error is sqrt(100 / 5), the total sqrt(20 / 3).
        {"red cells 10 too red", 10, 10.0f, std::sqrt(20.0f), std::sqrt(20.0f / 3.0f),
         (1.0f + 170.0f / 160.0f + 3.0f) / 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCalibration();
        CVornCam_Utils& cam = g_VornCamUtils;
        for (int i = 0; i < kChartCells; ++i) {
            const int k = g_calibChartMap[i];
            cam.m_cells[i].red = g_calibRefColors[k].red + (k == RED_COLOR ? c.redOffsetOfRedCells : 0);
            cam.m_cells[i].green = g_calibRefColors[k].green;
            cam.m_cells[i].blue = g_calibRefColors[k].blue;
        }
        // The optional output takes one colour per cell in the order of m_cells, so it needs room
        // for all 81. Passing nullptr leaves it out.
        PIX_COLOR cellColours[kChartCells];
        cam.ComputeColorErrors(0, cellColours);
        EXPECT_NEAR(cam.m_classErrors[RED_COLOR], c.redClassError, 1e-4);
        EXPECT_NEAR(g_calibChannelErrors[0], c.redChannelError, 1e-4);
        EXPECT_NEAR(g_calibChannelErrors[1], 0.0f, 1e-6);
        EXPECT_NEAR(cam.m_colorsError, c.colorsError, 1e-4);
        EXPECT_NEAR(g_calibChannelRatios[0], c.redRatio, 1e-5);
        EXPECT_NEAR(g_calibChannelRatios[1], 1.0f, 1e-6);
        EXPECT_EQ(cam.m_classColors[WHITE_COLOR].green, 250);
        EXPECT_EQ(cam.m_classColors[RED_COLOR].red, 160 + c.redOffsetOfRedCells);
        EXPECT_EQ(cam.m_classColors[NO_COLOR].red, 0);
        EXPECT_EQ(cam.m_classColors[BLACK_COLOR].red, 0);
        EXPECT_EQ(cellColours[5].red, cam.m_cells[5].red);
        EXPECT_EQ(cellColours[80].blue, cam.m_cells[80].blue);
    }
    // The cells are global, so the shifted reds would otherwise carry over into later tests.
    resetCalibration();
}

TEST(CVornCam_GridMatchTest, ColourTraceNamesTheClasses) {
    resetCalibration();
    cellsAtReferenceColours();
    // The capture has to exist before the call whose output it collects.
    TraceCapture trace;
    g_VornCamUtils.ComputeColorErrors(1, nullptr);
    EXPECT_TRUE(trace.contains("    WHITE         YELLOW    "));
    EXPECT_TRUE(trace.contains("     RED\t    "));
    EXPECT_TRUE(trace.contains("[250,250,250] [250,250,150] "));
    // Del is the lead of the class's own channel over the others: 160 - 95 = 65 for red, and 130 -
    // 90 = 40 for blue below.
    EXPECT_TRUE(trace.contains("Color#3 - RED_COLOR    : R:160, G: 95, B: 95 - Error=     0.0 Del( 65)\n"));
    EXPECT_TRUE(trace.contains("Color#5 - BLUE_COLOR   : R: 90, G: 90, B:130 - Error=     0.0 Del( 40)\n"));
    EXPECT_TRUE(trace.contains("Colors Error =    0.000\n"));
    EXPECT_FALSE(trace.contains("Color#0"));
    resetCalibration();
}

TEST(CVornCam_GridMatchTest, CellColourIsTheMeanOfItsWindow) {
    auto cam = std::make_unique<CVornCam_Utils>();
    CImage colour(60, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            // Bytes are stored blue, green, red. Blue holds x and green holds y, so the mean
            // colour shows where the window lay.
            p[0] = static_cast<BYTE>(x), p[1] = static_cast<BYTE>(y), p[2] = 200;
        }
    struct Case {
        const char* name;
        SPoint centre;
        int red, green, blue;
    } cases[] = {
        // Window x 15..24, y 5..14 round (20, 10): means 19.5 and 9.5, truncated.
        {"inside", {19.6f, 9.7f}, 200, 9, 19},
        {"last inside", {53.0f, 33.0f}, 200, 32, 52},
        {"too near the left", {5.4f, 20.0f}, -1, -1, -1},
        {"too near the bottom", {30.0f, 33.6f}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CALIB_CELL cell{};
        // -1 cannot be a measured mean, so it shows that a cell too near the border is left
        // unwritten. The centre 5.4 rounds to 5, and its window 0..9 would still fit, so the
        // required margin is wider than the window itself.
        cell.red = cell.green = cell.blue = -1;
        cell.centre = c.centre;
        cam->MeasureCellColor(colour, cell);
        EXPECT_EQ(cell.red, c.red);
        EXPECT_EQ(cell.green, c.green);
        EXPECT_EQ(cell.blue, c.blue);
    }
    // A grey image gives its grey to all three channels.
    CImage grey(60, 40, 8);
    grey.Set(77);
    CALIB_CELL cell{};
    cell.centre = SPoint{30.0f, 20.0f};
    cam->MeasureCellColor(grey, cell);
    EXPECT_EQ(cell.red, 77);
    EXPECT_EQ(cell.green, 77);
    EXPECT_EQ(cell.blue, 77);
}

TEST(CVornCam_GridMatchTest, RemeasuringNeedsALocatedChart) {
    const ChartLayout s = cropLayout();
    CImage colours = drawChart(s);
    resetCalibration();
    putRects(s, allCells());
    ASSERT_EQ(g_VornCamUtils.MatchChartGrid(colours), 0);
    g_VornCamUtils.ComputeColorErrors(0, nullptr);
    ASSERT_EQ(g_VornCamUtils.m_colorsError, 0.0f);

    // A darker photograph: without a located chart the last error comes back unchanged.
    ChartLayout dark = s;
    dark.classColours.assign(g_calibRefColors, g_calibRefColors + kColorClasses);
    for (PIX_COLOR& c : dark.classColours)
        c.red -= 30;
    CImage darker = drawChart(dark);
    // The successful match alone does not count as locating the chart: the flag is still clear
    // here, so the stored error of 0 is returned.
    EXPECT_EQ(fnQuindle_CalcCalibrationColorsError(darker), 0.0f);
    g_VornCamUtils.m_bChartLocated = true;
    // The photograph has the same geometry, so the matched centres still fall in their cells. Only
    // red is off, by 30 in each class, which gives sqrt(900 / 3), about 17.32.
    EXPECT_NEAR(fnQuindle_CalcCalibrationColorsError(darker), std::sqrt(30.0f * 30.0f / 3.0f), 1e-3);
    // A 16-bit image is not measured even with a located chart, and the error from the previous
    // call is returned again.
    CImage wrong(100, 100, 16);
    EXPECT_NEAR(fnQuindle_CalcCalibrationColorsError(wrong), std::sqrt(30.0f * 30.0f / 3.0f), 1e-3);
    resetCalibration();
}
