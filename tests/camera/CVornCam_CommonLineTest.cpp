// The common line of two sensors: a dark band drawn where the chart's lines predict it, the refusals, and
// the picture handed back.
#include "QuindleCamera.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace camera_fixtures;

namespace {

// The drawn chart's exact cell corners as a located chart.
void exactCells(const chart_fixtures::ChartLayout& layout) {
    const float half = layout.lineWidth / 2;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const float l = layout.pitchX * c + half, rt = layout.pitchX * (c + 1) - half;
            const float t = layout.pitchY * r + half, b = layout.pitchY * (r + 1) - half;
            CALIB_CELL& cell = g_VornCamUtils.m_cells[r * 9 + c];
            cell.corners[kTopLeft] = chart_fixtures::chartPoint(layout, l, t);
            cell.corners[kBottomLeft] = chart_fixtures::chartPoint(layout, l, b);
            cell.corners[kTopRight] = chart_fixtures::chartPoint(layout, rt, t);
            cell.corners[kBottomRight] = chart_fixtures::chartPoint(layout, rt, b);
            cell.centre = PatchCentre(cell);
        }
}

// A dark band 5 rows high whose middle runs through (1024, midRow) at angleDeg, across the whole image,
// drawn with the share of each pixel it covers.
void drawBand(CImage& img, double midRow, double angleDeg) {
    const double t = std::tan(angleDeg * M_PI / 180.0);
    for (int x = 0; x < img.GetWidth(); ++x) {
        const double mid = midRow + t * (x + 0.5 - 1024);
        for (int y = static_cast<int>(mid) - 6; y <= static_cast<int>(mid) + 6; ++y) {
            const double cover =
                std::clamp(std::min(y + 1.0, mid + 2.5) - std::max<double>(y, mid - 2.5), 0.0, 1.0);
            BYTE* p = img.GetPtrXY(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>(p[c] + (80 - p[c]) * cover + 0.5);
        }
    }
}

struct Result {
    bool ok = false;
    double angle = -99, length = -1, coefficients[3] = {-1, -1, -1}, crossings[10] = {};
    SPoint ends{-1, -1};
    CImage picture;
};

Result commonLine(CImage& img, bool lastLine, int camType, bool draw) {
    Result r;
    r.ok = fnQuindle_UseCMOSCommonLine(img, r.picture, lastLine, camType, 0, draw, r.angle, r.coefficients,
                                       r.ends, r.length, r.crossings);
    return r;
}

} // namespace

TEST(CVornCam_CommonLineTest, BandAtHalfADegreeIsFound) {
    // The default chart (2048 x 1536, cells 150 x 88): row 0's top edge at y = 375, row 8's bottom edge
    // at 1161; camera type 0 puts the common line (1161 - 375) / (3.68 x 9 / 25.4 x 600) x 100 = 100.47
    // rows above the top edge. The band's ends are where the chart's outer column edges (x = 352 and
    // 1696) meet it.
    ScratchDrive drive("common_line");
    resetCalibration();
    chart_fixtures::ChartLayout layout;
    exactCells(layout);
    CImage img = chart_fixtures::drawChart(layout);
    const double mid = 375 - 100.47;
    for (bool last : {false, true}) {
        SCOPED_TRACE(last);
        CImage chart = img;
        drawBand(chart, last ? 1161 + 100.47 : mid, 0.5);
        const CImage before = chart;
        TraceCapture trace;
        Result r = commonLine(chart, last, 0, false);
        ASSERT_TRUE(r.ok) << trace.text();
        EXPECT_NEAR(r.angle, 0.5, 0.05);
        EXPECT_NEAR(r.ends.x, 352, 0.5);
        EXPECT_NEAR(r.ends.y, 1696, 0.5);
        EXPECT_NEAR(r.length, (1696 - 352) / std::cos(0.5 * M_PI / 180), 0.5);
        EXPECT_EQ(r.coefficients[0], 0.0);
        EXPECT_NEAR(r.coefficients[1], std::tan(0.5 * M_PI / 180), 0.001);
        // The band's middle in pixel rows (row y covers y .. y + 1, so its centre lies half a row lower).
        const double row = (last ? 1161 + 100.47 : mid) + std::tan(0.5 * M_PI / 180) * (1024.5 - 1024) - 0.5;
        EXPECT_NEAR(r.coefficients[1] * 1024 + r.coefficients[2], row, 0.2);
        EXPECT_NEAR(r.crossings[0], r.ends.x, 1e-3);
        EXPECT_NEAR(r.crossings[9], r.ends.y, 1e-3);
        EXPECT_TRUE(trace.contains("DualCmos linarPrediction:"));
        // Without draw the picture is an unturned copy, and the chart image is not changed.
        EXPECT_TRUE(fixtures::samePixels(r.picture, chart));
        EXPECT_TRUE(fixtures::samePixels(chart, before));
    }
    // Dark vertical strokes crossing the band 7 columns right of the nine-part division of its length are
    // found as the crossings, at their middle columns.
    {
        CImage crossed = img;
        drawBand(crossed, mid, 0.5);
        for (int i = 1; i <= 8; ++i) {
            const int x0 = static_cast<int>(352 + i * (1696 - 352) / 9.0) + 7 - 2; // columns x0 .. x0 + 3
            for (int y = static_cast<int>(mid) - 25; y <= static_cast<int>(mid) + 25; ++y)
                for (int x = x0; x < x0 + 4; ++x)
                    std::memset(crossed.GetPtrXY(x, y), 40, 3);
        }
        Result r = commonLine(crossed, false, 0, false);
        ASSERT_TRUE(r.ok);
        for (int i = 1; i <= 8; ++i)
            EXPECT_NEAR(r.crossings[i], static_cast<int>(352 + i * (1696 - 352) / 9.0) + 7 - 0.5, 0.5) << i;
    }
    // With draw the picture is turned a quarter anticlockwise, the line drawn in red.
    CImage chart = img;
    drawBand(chart, mid, 0.5);
    Result drawn = commonLine(chart, false, 0, true);
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.picture.GetWidth(), 1536);
    EXPECT_EQ(drawn.picture.GetHeight(), 2048);
    const int x = 1000, y = static_cast<int>(drawn.coefficients[1] * x + drawn.coefficients[2]);
    EXPECT_EQ(drawn.picture.GetPtrXY(y, 2047 - x)[2], 255);
}

TEST(CVornCam_CommonLineTest, EndsNearTheImageBorderReadOnlyInside) {
    // The chart moved left so that its first column edge lies at x = 12: the end refinement (40 columns
    // round each end) and the crossing search (64 columns) reach past the left border, and read only the
    // columns inside.
    ScratchDrive drive("common_line_border");
    resetCalibration();
    chart_fixtures::ChartLayout layout;
    layout.shiftX = -340;
    exactCells(layout);
    CImage chart = chart_fixtures::drawChart(layout);
    drawBand(chart, 375 - 100.47, 0.5);
    Result r = commonLine(chart, false, 0, true);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.ends.x, 12, 0.5);
    EXPECT_NEAR(r.angle, 0.5, 0.05);
}

TEST(CVornCam_CommonLineTest, Refusals) {
    ScratchDrive drive("common_line_refusals");
    resetCalibration();
    chart_fixtures::ChartLayout layout;
    exactCells(layout);
    CImage img = chart_fixtures::drawChart(layout);
    {
        // An unknown camera type: refused after the angle of the chart lines was set.
        TraceCapture trace;
        Result r = commonLine(img, false, 3, false);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(trace.contains("UseCMOSCommonLine3: unsupported camType\n"));
        EXPECT_NEAR(r.angle, 0.0, 1e-6);
        EXPECT_EQ(r.ends.x, -1.0f);
        EXPECT_EQ(r.picture.GetWidth(), 0);
    }
    {
        // No band: too few line points.
        TraceCapture trace;
        Result r = commonLine(img, false, 1, false);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(trace.contains("UseCMOSCommonLine3: not enough points for line computing\n"));
    }
    {
        // A chart row with a single located corner: the chart lines cannot be built; the image goes to the
        // log folder and the angle is left alone.
        for (int c = 0; c < 9; ++c)
            for (SPoint& p : g_VornCamUtils.m_cells[9 * 3 + c].corners)
                p = SPoint{0, 0};
        g_VornCamUtils.m_cells[9 * 3 + 4].corners[kTopLeft] = SPoint{1000, 640};
        TraceCapture trace;
        Result r = commonLine(img, false, 0, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.angle, -99);
        EXPECT_TRUE(trace.contains("or GetPatternLines failed\n"));
        EXPECT_TRUE(drive.exists("VornLogDir", "CommonLineFailed.bmp"));
    }
}
