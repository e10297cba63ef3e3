// The calibration object at load, the reference colours and the getters, the chart map and the
// diagnostic drawing.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace camera_fixtures;

// A separately built object is checked here, not g_VornCamUtils, so state left behind by other
// tests cannot reach these values. They are the same defaults that resetCalibration writes into
// the global by hand, so a changed default has to be changed in both places.
TEST(CVornCam_UtilsTest, NewObjectHoldsTheLoadDefaults) {
    const auto cam = std::make_unique<CVornCam_Utils>();
    EXPECT_FALSE(cam->m_bChartLocated);
    EXPECT_EQ(cam->m_colorsError, 0.0f);
    EXPECT_EQ(cam->m_xScale, 0.544f);
    EXPECT_EQ(cam->m_yScale, 0.544f);
    // All four edges at 100 make a rectangle of zero width and height.
    EXPECT_EQ(cam->m_frameRect.left, 100);
    EXPECT_EQ(cam->m_frameRect.top, 100);
    EXPECT_EQ(cam->m_frameRect.right, 100);
    EXPECT_EQ(cam->m_frameRect.bottom, 100);
    EXPECT_EQ(cam->m_patches.count, 0);
    EXPECT_EQ(cam->m_gridCount, 0);
    for (const PIX_COLOR& c : cam->m_classColors)
        EXPECT_TRUE(c.red == 0 && c.green == 0 && c.blue == 0);
}

TEST(CVornCam_UtilsTest, GettersHandOutTheGlobalState) {
    resetCalibration();
    RECT frame{};
    float xs = 0.0f, ys = 0.0f;
    fnQuindle_GetCalibrationXYScale(frame, xs, ys);
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.bottom, 100);
    EXPECT_EQ(xs, 0.544f);
    EXPECT_EQ(ys, 0.544f);

    PIX_COLOR* classes = nullptr;
    float* errors = nullptr;
    float* ratios = nullptr;
    EXPECT_EQ(fnQuindle_GetCalibrationColorsError(&classes, &errors, &ratios), 0.0f);
    ASSERT_NE(classes, nullptr);
    for (int k = 0; k < kColorClasses; ++k)
        EXPECT_TRUE(classes[k].red == 0 && classes[k].green == 0 && classes[k].blue == 0);
    // Addresses are compared, not contents: the getter hands out the live arrays, so a caller's
    // pointers show later measurements and writes through them change the calibration.
    EXPECT_EQ(classes, g_VornCamUtils.m_classColors);
    EXPECT_EQ(errors, g_calibChannelErrors);
    EXPECT_EQ(ratios, g_calibChannelRatios);
    // Null out-parameters are skipped.
    EXPECT_EQ(fnQuindle_GetCalibrationColorsError(nullptr, nullptr, nullptr), 0.0f);
}

TEST(CVornCam_UtilsTest, NewReferenceColoursWaitForTheNextMeasurement) {
    resetCalibration();
    // A measurement with every cell exactly at its class's reference colour.
    cellsAtReferenceColours();
    // The error is stored by this call and only read by the getter. Cells equal to their
    // references give the zero that the later steps are compared with.
    g_VornCamUtils.ComputeColorErrors(0, nullptr);
    ASSERT_EQ(fnQuindle_GetCalibrationColorsError(nullptr, nullptr, nullptr), 0.0f);

    std::array<PIX_COLOR, kColorClasses> refs{};
    std::copy(g_calibRefColors, g_calibRefColors + kColorClasses, refs.begin());
    // The cells keep the white copied from the old table, so only a new measurement can see the
    // difference.
    refs[WHITE_COLOR] = PIX_COLOR{240, 240, 240};
    fnQuindle_SetCalibrationColorsRef(refs.data());
    EXPECT_EQ(g_calibRefColors[WHITE_COLOR].green, 240);
    EXPECT_EQ(fnQuindle_GetCalibrationColorsError(nullptr, nullptr, nullptr), 0.0f);

    // No cell has changed since the first measurement; the new white reference alone lifts the
    // error above zero.
    g_VornCamUtils.ComputeColorErrors(0, nullptr);
    EXPECT_GT(fnQuindle_GetCalibrationColorsError(nullptr, nullptr, nullptr), 0.0f);
    // A null table leaves the current references in place, so white stays at 240.
    fnQuindle_SetCalibrationColorsRef(nullptr);
    EXPECT_EQ(g_calibRefColors[WHITE_COLOR].green, 240);
    resetCalibration();
}

TEST(CVornCam_UtilsTest, ChartMapHasWhiteCrossAndDiagonalsAndSixCellsPerInnerColour) {
    int inner[kColorClasses] = {};
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            const int k = g_calibChartMap[r * kChartSide + c];
            if (r == 4 || c == 4 || r == c || r + c == 8) {
                EXPECT_EQ(k, WHITE_COLOR) << r << "," << c;
            }
            EXPECT_NE(k, NO_COLOR);
            EXPECT_NE(k, BLACK_COLOR);
            if (r >= 1 && r <= 7 && c >= 1 && c <= 7)
                ++inner[k];
        }
    // Within the inner 7 x 7 cells the cross covers 7 + 7 - 1 = 13 and the diagonals another 13,
    // sharing the centre: 25. The other 24 cells split into four colours of six.
    EXPECT_EQ(inner[WHITE_COLOR], 25);
    for (int k : {RED_COLOR, GREEN_COLOR, BLUE_COLOR, YELLOW_COLOR})
        EXPECT_EQ(inner[k], 6) << k;
}

TEST(CVornCam_UtilsTest, DiagnosticsDrawCrossesAndFrameOutlines) {
    resetCalibration();
    CVornCam_Utils& cam = g_VornCamUtils;
    CImage img(300, 200, 8);
    img.Set(0);
    cam.m_frameRect = RECT{20, 30, 120, 90};
    cam.DrawFrameRect(img, 252);
    // Row 60 lies midway between top 30 and bottom 90, so only the vertical sides are met. Each is
    // five pixels thick and grows inwards: columns 20 to 24 and 120 down to 116, with column 120
    // itself drawn.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(*img.GetPtrXY(20 + i, 60), 252) << i;
        EXPECT_EQ(*img.GetPtrXY(120 - i, 60), 252) << i;
    }
    EXPECT_EQ(*img.GetPtrXY(25, 60), 0);

    img.Set(0);
    // The box is centred on (160, 60), so the probes at column 168 lie on the right arm, which
    // covers two rows either side of row 60.
    cam.m_cells[0] = cellFromBox(140, 40, 180, 80); // matched: thick cross, lattice cross on top
    cam.m_cells[0].matched = 1;
    // The lattice cross takes its place from the ideal cell, not the measured one; its arm ends
    // six pixels out, at column 206.
    cam.m_idealCells[0].centre = SPoint{200, 150};
    cam.m_cells[1].centre = SPoint{250.4f, 120.6f}; // unmatched
    cam.DrawCellMarks(img, 251, 253, 255);
    EXPECT_EQ(*img.GetPtrXY(168, 60), 251);
    EXPECT_EQ(*img.GetPtrXY(168, 62), 251); // five pixels wide
    EXPECT_EQ(*img.GetPtrXY(168, 63), 0);
    EXPECT_EQ(*img.GetPtrXY(206, 150), 255);
    EXPECT_EQ(*img.GetPtrXY(207, 150), 0);
    EXPECT_EQ(*img.GetPtrXY(250, 129), 253); // rounded to (250, 121)
    resetCalibration();
}

// A positive quarter turn takes the offset (10, 0) to (0, 10), which is downwards in image rows.
TEST(CVornCam_UtilsTest, PointsTurnAboutTheCentreAndUnsetCornersStay) {
    SPoint p{110.0f, 100.0f};
    RotatePointAbout(3.14159265f / 2.0f, p, 100.0f, 100.0f);
    EXPECT_NEAR(p.x, 100.0f, 1e-4);
    EXPECT_NEAR(p.y, 110.0f, 1e-4);
    // A corner at exactly (0, 0) counts as unset. Turned like other points it would land near (34,
    // -25).
    SPoint unset{0.0f, 0.0f};
    RotatePointAbout(0.3f, unset, 100.0f, 100.0f);
    EXPECT_EQ(unset.x, 0.0f);
    EXPECT_EQ(unset.y, 0.0f);
}
