// The chart location end to end on drawn photographs: centres in the input's coordinates, colours,
// scales and frame, the halved camera, failures that leave the input alone, diagnostic files and images.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"
#include "imaging/edges/KeptImages.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace camera_fixtures;
using namespace chart_fixtures;

namespace {

bool sameBytes(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() && std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

// A photograph as the scanner takes it: soft, a little noisy, turned by 1.5 degrees.
ChartLayout photo() {
    ChartLayout s;
    s.angleDeg = 1.5f;
    s.blurSigma = 1.5f;
    s.noiseSigma = 2.0f;
    return s;
}

} // namespace

TEST(CVornCam_LocateChartTest, TurnedNoisyChartComesBackInTheInputsCoordinates) {
    ScratchDrive drive("locate_photo");
    resetCalibration();
    const ChartLayout s = photo();
    CImage img = drawChart(s);
    const CImage before(img);
    SPoint centres[kChartCells];
    PIX_COLOR colours[kChartCells];
    RECT frame{};
    const float error = fnQuindle_LocateCalibrationRectangles(img, 0, colours, &frame, 1, 0, 2, centres, 1);
    ASSERT_LT(error, 1000.0f);
    EXPECT_LT(error, 3.0f); // noise only
    EXPECT_LT(worstCentreError(s, centres), 1.5f);
    EXPECT_TRUE(g_VornCamUtils.m_bChartLocated);
    EXPECT_TRUE(sameBytes(img, before));
    for (int i = 0; i < kChartCells; ++i) {
        const PIX_COLOR& ref = g_calibRefColors[g_calibChartMap[i]];
        EXPECT_NEAR(colours[i].red, ref.red, 3) << i;
        EXPECT_NEAR(colours[i].blue, ref.blue, 3) << i;
    }
    EXPECT_NEAR(g_VornCamUtils.m_xScale, 9.62f * 300 / (150 * 25.4f), 0.005);
    EXPECT_NEAR(g_VornCamUtils.m_yScale, 5.66f * 300 / (88 * 25.4f), 0.005);
    // The frame: the outer corners of the first and last columns, and 30 pixels beyond the top and bottom
    // rows' corners at the middle column; truncated, and the edges lie up to a pixel inside the drawn ones.
    const float in = s.lineWidth / 2.0f, width = 9.0f * s.pitchX, height = 9.0f * s.pitchY;
    EXPECT_NEAR(frame.left, std::min(chartPoint(s, in, in).x, chartPoint(s, in, height - in).x), 3.0f);
    EXPECT_NEAR(frame.right,
                std::max(chartPoint(s, width - in, in).x, chartPoint(s, width - in, height - in).x), 3.0f);
    EXPECT_NEAR(frame.top, chartPoint(s, width / 2.0f, in).y - 30.0f, 3.0f);
    EXPECT_NEAR(frame.bottom, chartPoint(s, width / 2.0f, height - in).y + 30.0f, 3.0f);
    RECT kept{};
    float xs = 0, ys = 0;
    fnQuindle_GetCalibrationXYScale(kept, xs, ys);
    EXPECT_EQ(kept.left, frame.left);
    EXPECT_EQ(kept.bottom, frame.bottom);
    EXPECT_EQ(xs, g_VornCamUtils.m_xScale);
    PIX_COLOR* classes = nullptr;
    EXPECT_EQ(fnQuindle_GetCalibrationColorsError(&classes, nullptr, nullptr), error);
    EXPECT_NEAR(classes[WHITE_COLOR].green, 250, 2);
    // Scales above the limit write no dump.
    EXPECT_FALSE(drive.exists("VornLogDir", "LocateCalibrationRect_00.bmp"));
}

// A chart printed and taken perfectly sharp, without noise: its lines have flat bottoms of four pixels and
// more, whose middles are the grid lines' minima.
TEST(CVornCam_LocateChartTest, PerfectlySharpChartIsLocated) {
    struct Case {
        const char* name;
        float lineWidth, angleDeg;
    } cases[] = {{"6-pixel lines", 6.0f, 0.0f},
                 {"4-pixel lines", 4.0f, 0.0f},
                 {"9-pixel lines", 9.0f, 0.0f},
                 {"6-pixel lines, turned", 6.0f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDrive drive("locate_sharp");
        resetCalibration();
        ChartLayout s;
        s.lineWidth = c.lineWidth;
        s.angleDeg = c.angleDeg;
        CImage img = drawChart(s);
        SPoint centres[kChartCells];
        const float error =
            fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, centres, 1);
        EXPECT_LT(error, 1000.0f);
        EXPECT_TRUE(g_VornCamUtils.m_bChartLocated);
        EXPECT_LT(worstCentreError(s, centres), 1.5f);
    }
}

TEST(CVornCam_LocateChartTest, ChartWithoutFoundGridLinesFailsAndLeavesTheInputAlone) {
    ChartLayout sevenLines = photo();
    sevenLines.missingVertical = {2, 4, 6};
    CImage blank(2048, 1536, 24);
    blank.Set(235);
    struct Case {
        const char* name;
        CImage img;
    } cases[] = {{"blank page", blank}, {"seven vertical lines", drawChart(sevenLines)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDrive drive("locate_nolines");
        resetCalibration();
        const CImage before(c.img);
        SPoint centres[kChartCells];
        for (SPoint& p : centres)
            p = SPoint{-3.0f, -3.0f};
        EXPECT_EQ(fnQuindle_LocateCalibrationRectangles(c.img, 0, nullptr, nullptr, 1, 0, 2, centres, 1),
                  1001.0f);
        EXPECT_TRUE(sameBytes(c.img, before));
        EXPECT_TRUE(drive.exists("results", "noFocusRect.jpg"));
        EXPECT_FALSE(g_VornCamUtils.m_bChartLocated);
        EXPECT_EQ(centres[40].x, -3.0f);
        EXPECT_EQ(g_VornCamUtils.m_patches.count, 0);
    }
}

TEST(CVornCam_LocateChartTest, FailedGridMatchLeavesTheGridLineCentresInTheInputsCoordinates) {
    // The middle cell inked over: the grid lines are found (and give the cell centres), the rectangles
    // have no middle cell and the match fails. The centres stay those of the grid lines, in the input's
    // coordinates, not moved by the crop's origin.
    ChartLayout s = photo();
    s.darkCells = {40};
    CImage img = drawChart(s);
    resetCalibration();
    EXPECT_EQ(fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, nullptr, 1), 1001.0f);
    EXPECT_TRUE(g_VornCamUtils.m_bChartLocated);
    SPoint centres[kChartCells];
    for (int i = 0; i < kChartCells; ++i)
        centres[i] = g_VornCamUtils.m_cells[i].centre;
    EXPECT_LT(worstCentreError(s, centres), 1.5f);
    // So the focus can still be measured on them.
    int problems = -1;
    EXPECT_GT(fnQuindle_CalcCameraFocus(img, problems, 0, 0, 0), 0.0f);
}

TEST(CVornCam_LocateChartTest, LowScaleRunsWriteNumberedDumps) {
    // Mode 1, version 2: cells of 14.04 mm printed 276 pixels apart give an X scale of 0.6, below 0.65.
    ScratchDrive drive("locate_dumps");
    resetCalibration();
    ChartLayout s = photo();
    s.width = 2700;
    s.pitchX = 276.0f;
    CImage img = drawChart(s);
    ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 1, 2, nullptr, 1), 1000.0f);
    EXPECT_NEAR(g_VornCamUtils.m_xScale, 0.6f, 0.005);
    EXPECT_TRUE(drive.exists("VornLogDir", "LocateCalibrationRect_00.bmp"));
    EXPECT_FALSE(drive.exists("VornLogDir", "LocateCalibrationRect_01.bmp"));
    ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 1, 2, nullptr, 1), 1000.0f);
    EXPECT_TRUE(drive.exists("VornLogDir", "LocateCalibrationRect_01.bmp"));
    EXPECT_EQ(g_calibDumpCounter, 2);
    CImage dump;
    ASSERT_TRUE(dump.ImportFile(drive.file("VornLogDir", "LocateCalibrationRect_01.bmp").wstring().c_str()));
    EXPECT_TRUE(sameBytes(dump, img));
}

TEST(CVornCam_LocateChartTest, HalvedCameraGivesFullSizeCoordinates) {
    // Camera kind 2 finds the edges on the image halved both ways; the coordinates come back doubled,
    // then turned and shifted into the input.
    ChartLayout s = photo();
    s.pitchY = 120.0f;
    s.lineWidth = 8.0f;
    CImage img = drawChart(s);
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        resetCalibration();
        SPoint centres[kChartCells];
        ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, centres, kind),
                  1000.0f);
        // Halved, every error doubles: a cell closed from three edges (whose made edge ends where the
        // line cutter stopped short of the corner) lies up to 2 pixels off at full size, 4 or more halved.
        EXPECT_LT(worstCentreError(s, centres), kind == 1 ? 2.0f : 5.0f);
        EXPECT_NEAR(g_VornCamUtils.m_yScale, 5.66f * 300 / (120 * 25.4f), 0.01);
    }
}

TEST(CVornCam_LocateChartTest, DiagnosticImageReplacesTheInputOnRequest) {
    ScratchDrive drive("locate_diagnostics");
    resetCalibration();
    const ChartLayout s = photo();
    CImage img = drawChart(s);
    SPoint centres[kChartCells];
    TraceCapture trace;
    ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 3, nullptr, nullptr, 1, 0, 2, centres, 1), 1000.0f);
    ASSERT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(img.GetWidth(), s.width);
    // Matched cells carry a five-pixel cross of arms 8 in palette entry 251, shown in 0xC04000.
    const int x = static_cast<int>(centres[40].x + 0.5f), y = static_cast<int>(centres[40].y + 0.5f);
    EXPECT_EQ(*img.GetPtrXY(x + 8, y + 2), 251);
    const RGBQUAD mark = img.GetPaletteColor(251);
    EXPECT_EQ(mark.rgbRed, 0x00);
    EXPECT_EQ(mark.rgbGreen, 0x40);
    EXPECT_EQ(mark.rgbBlue, 0xC0);
    EXPECT_EQ(img.GetPaletteColor(100).rgbGreen, 100);
    // The kept result image holds the edges of the cropped working image.
    EXPECT_GT(g_resImg.GetWidth(), 1000);
    EXPECT_LT(g_resImg.GetWidth(), s.width);
    // Flag bit 0 traces the cell colours and the centres.
    EXPECT_TRUE(trace.contains("Color#1 - WHITE_COLOR  : R:"));
    EXPECT_TRUE(trace.contains("Camera Calibration Time = "));
    EXPECT_TRUE(trace.contains("scales: "));
}

TEST(CVornCam_LocateChartTest, GreyPhotographIsLocatedAsGrey) {
    resetCalibration();
    const ChartLayout s = photo();
    CImage img = drawChart(s);
    ASSERT_TRUE(img.ColorToGray(0));
    SPoint centres[kChartCells];
    PIX_COLOR colours[kChartCells];
    ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 0, colours, nullptr, 0, 0, 2, centres, 1), 1000.0f);
    // A cell closed from three edges lies up to 2 pixels off: its made edge ends where the line cutter
    // stopped short of the corner.
    EXPECT_LT(worstCentreError(s, centres), 2.0f);
    for (const PIX_COLOR& c : colours) {
        EXPECT_EQ(c.red, c.green);
        EXPECT_EQ(c.green, c.blue);
    }
}

TEST(CVornCam_LocateChartTest, RefusesImagesItCannotRead) {
    CImage chart = drawChart(photo());
    struct Case {
        const char* name;
        CImage img;
        int channel;
    } cases[] = {
        {"empty", CImage(), 1},  {"16-bit", CImage(640, 480, 16), 0}, {"32-bit", CImage(640, 480, 32), 0},
        {"channel 3", chart, 3}, {"channel -2", chart, -2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCalibration();
        g_VornCamUtils.m_bChartLocated = true;
        const CImage before(c.img);
        EXPECT_EQ(
            fnQuindle_LocateCalibrationRectangles(c.img, 3, nullptr, nullptr, c.channel, 0, 2, nullptr, 1),
            1001.0f);
        EXPECT_FALSE(g_VornCamUtils.m_bChartLocated);
        EXPECT_EQ(c.img.GetBitCount(), before.GetBitCount());
    }
}
