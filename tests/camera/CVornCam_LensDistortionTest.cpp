// Lens distortion from the located chart: regular lattices, missing corners, the correction and a chart
// drawn through the radial model.
#include "QuindleCamera.h"

#include "camera/CameraFixtures.h"
#include "imaging/ImageFixtures.h"
#include "support/CalibrationChart.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace camera_fixtures;

namespace {

constexpr int kW = 2048, kH = 1536;

// The cells of a regular chart (pitch 150 x 88, 6-pixel lines) centred in a 2048 x 1536 image, turned by
// angleDeg about the image centre, as a located chart.
void latticeCells(float angleDeg) {
    const float a = angleDeg * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
    auto place = [&](float x, float y) {
        const float dx = x - kW / 2.0f, dy = y - kH / 2.0f;
        return SPoint{kW / 2.0f + dx * ca - dy * sa, kH / 2.0f + dx * sa + dy * ca};
    };
    const float x0 = kW / 2.0f - 675, y0 = kH / 2.0f - 396;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            CALIB_CELL& cell = g_VornCamUtils.m_cells[r * 9 + c];
            const float l = x0 + 150 * c + 3, rt = x0 + 150 * (c + 1) - 3;
            const float t = y0 + 88 * r + 3, b = y0 + 88 * (r + 1) - 3;
            cell.corners[kTopLeft] = place(l, t);
            cell.corners[kBottomLeft] = place(l, b);
            cell.corners[kTopRight] = place(rt, t);
            cell.corners[kBottomRight] = place(rt, b);
            cell.centre = PatchCentre(cell);
        }
    g_VornCamUtils.m_bChartLocated = true;
}

// The image whose pixel p shows the undistorted image at p (1 + k1 r^2) (coordinates -1 .. 1 across the
// image): what a lens that the model corrects with k1 photographs. Bilinear; outside the source, paper.
CImage throughLens(const CImage& ideal, float k1) {
    const int w = ideal.GetWidth(), h = ideal.GetHeight();
    CImage out(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x - w / 2) * 2.0f / w, v = (y - h / 2) * 2.0f / h;
            const float f = 1 + k1 * (u * u + v * v);
            const float xs = w / 2 + (x - w / 2) * f, ys = h / 2 + (y - h / 2) * f;
            BYTE* p = out.GetPtrXY(x, y);
            if (xs < 0 || ys < 0 || xs > w - 1.001f || ys > h - 1.001f) {
                p[0] = p[1] = p[2] = 250;
                continue;
            }
            const int x0 = static_cast<int>(xs), y0 = static_cast<int>(ys);
            const float fx = xs - x0, fy = ys - y0;
            for (int c = 0; c < 3; ++c) {
                const float top = ideal.GetPtrXY(x0, y0)[c] * (1 - fx) + ideal.GetPtrXY(x0 + 1, y0)[c] * fx;
                const float bottom =
                    ideal.GetPtrXY(x0, y0 + 1)[c] * (1 - fx) + ideal.GetPtrXY(x0 + 1, y0 + 1)[c] * fx;
                p[c] = static_cast<BYTE>(top * (1 - fy) + bottom * fy + 0.5f);
            }
        }
    return out;
}

// Where a point of the undistorted image lands through that lens: the p with p (1 + k1 r^2) = q.
SPoint throughLensPoint(const SPoint& q, float k1) {
    const float u = (q.x - kW / 2) * 2.0f / kW, v = (q.y - kH / 2) * 2.0f / kH;
    float pu = u, pv = v;
    for (int i = 0; i < 50; ++i) {
        const float f = 1 + k1 * (pu * pu + pv * pv);
        pu = u / f;
        pv = v / f;
    }
    return SPoint{kW / 2 + pu * kW / 2, kH / 2 + pv * kH / 2};
}

} // namespace

TEST(CVornCam_LensDistortionTest, RegularLatticesGiveNoDistortion) {
    ScratchDrive drive("lens_lattice");
    for (float angle : {0.0f, 1.0f, -2.0f}) {
        SCOPED_TRACE(angle);
        resetCalibration();
        latticeCells(angle);
        CImage img = fixtures::constant(kW, kH, 128);
        const CImage before = img;
        float k[4] = {9, 9, 9, 9};
        fnQuindle_CalcLensDistortion(img, 0, 0, k);
        EXPECT_NEAR(k[0], 0, 2e-3);
        EXPECT_NEAR(k[1], 0, 1e-2);
        EXPECT_NEAR(k[2], 0, 2e-2);
        EXPECT_EQ(k[3], 0.0f);
        EXPECT_EQ(g_VornCamUtils.m_gridCount, 324);
        EXPECT_EQ(g_VornCamUtils.m_gridImageSize[0], kW);
        EXPECT_EQ(g_VornCamUtils.m_lensK[0], k[0]);
        // Apply 0 leaves the image; the lattice picture is written anyway.
        EXPECT_TRUE(fixtures::samePixels(img, before));
        EXPECT_TRUE(drive.exists("Results", "grid.bmp"));
        EXPECT_FALSE(drive.exists("Results", "step0.jpg"));
        // The turned measured lattice is level: its first line's points share one row.
        EXPECT_NEAR(g_VornCamUtils.m_measuredGrid[0].y, g_VornCamUtils.m_measuredGrid[17].y, 1e-4);
    }
}

TEST(CVornCam_LensDistortionTest, MissingCornersStayOutOfTheFit) {
    ScratchDrive drive("lens_missing");
    resetCalibration();
    latticeCells(0.5f);
    // Cell (0, 3) lost its top corners, cell (8, 8) its bottom ones, cell (4, 0) all four.
    CALIB_CELL* cells = g_VornCamUtils.m_cells;
    cells[3].corners[kTopLeft].x = cells[3].corners[kTopRight].x = 0;
    cells[80].corners[kBottomLeft].x = cells[80].corners[kBottomRight].x = 0;
    for (SPoint& p : cells[36].corners)
        p = SPoint{0, 0};
    CImage img = fixtures::constant(kW, kH, 128);
    float k[4] = {};
    fnQuindle_CalcLensDistortion(img, 0, 0, k);
    EXPECT_EQ(g_VornCamUtils.m_gridCount, 324);
    int missing = 0;
    for (int i = 0; i < 324; ++i)
        missing +=
            g_VornCamUtils.m_measuredGrid[i].x == 1000.0f && g_VornCamUtils.m_measuredGrid[i].y == 1000.0f;
    EXPECT_EQ(missing, 2 + 2 + 4);
    const SPoint& lost = g_VornCamUtils.m_measuredGrid[0 * 18 + 6];
    EXPECT_EQ(lost.x, 1000.0f);
    EXPECT_NEAR(k[0], 0, 2e-3);
}

TEST(CVornCam_LensDistortionTest, ChartThroughALensMatchesItsExactCorners) {
    // The lattice the corners are compared with takes its spacing from the measured corners, so the
    // coefficients describe the distortion against a lattice of the mean cell size, not the drawing's own
    // scale: they are checked against those of the drawn chart's exact corners put through the same lens.
    ScratchDrive drive("lens_chart");
    for (float k1 : {0.04f, -0.04f}) {
        SCOPED_TRACE(k1);
        chart_fixtures::ChartLayout layout;
        layout.blurSigma = 1.5f;
        const float half = layout.lineWidth / 2;
        resetCalibration();
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                const float l = 150.0f * c + half, rt = 150.0f * (c + 1) - half;
                const float t = 88.0f * r + half, b = 88.0f * (r + 1) - half;
                CALIB_CELL& cell = g_VornCamUtils.m_cells[r * 9 + c];
                cell.corners[kTopLeft] = throughLensPoint(chart_fixtures::chartPoint(layout, l, t), k1);
                cell.corners[kBottomLeft] = throughLensPoint(chart_fixtures::chartPoint(layout, l, b), k1);
                cell.corners[kTopRight] = throughLensPoint(chart_fixtures::chartPoint(layout, rt, t), k1);
                cell.corners[kBottomRight] = throughLensPoint(chart_fixtures::chartPoint(layout, rt, b), k1);
            }
        g_VornCamUtils.m_bChartLocated = true;
        CImage blank = fixtures::constant(kW, kH, 128);
        float exact[4] = {};
        fnQuindle_CalcLensDistortion(blank, 0, 0, exact);
        // The model moves the exact corners most of the way onto the lattice (three radial terms cannot
        // take up all of the difference in scale between the lens and the lattice).
        double before = 0, after = 0;
        for (int i = 0; i < 324; ++i) {
            const SPoint& p = g_VornCamUtils.m_measuredGrid[i];
            const SPoint& q = g_VornCamUtils.m_idealGrid[i];
            const float r2 = p.x * p.x + p.y * p.y;
            const float f = r2 * (exact[0] + r2 * (exact[1] + r2 * exact[2]));
            before += std::pow((p.x - q.x) * kW / 2, 2) + std::pow((p.y - q.y) * kH / 2, 2);
            after +=
                std::pow((p.x * (1 + f) - q.x) * kW / 2, 2) + std::pow((p.y * (1 + f) - q.y) * kH / 2, 2);
        }
        EXPECT_LT(std::sqrt(after / 324), 0.5 * std::sqrt(before / 324));
        EXPECT_LT(std::sqrt(after / 324), 1.5);

        resetCalibration();
        CImage img = throughLens(chart_fixtures::drawChart(layout), k1);
        ASSERT_LT(fnQuindle_LocateCalibrationRectangles(img, 0, nullptr, nullptr, 1, 0, 2, nullptr, 1),
                  1000.0f);
        float k[4] = {};
        CImage corrected = img;
        fnQuindle_CalcLensDistortion(corrected, 1, 0, k);
        EXPECT_NEAR(k[0], exact[0], std::fabs(exact[0]) * 0.05f);
        EXPECT_TRUE(drive.exists("Results", "step0.jpg"));
        EXPECT_FALSE(fixtures::samePixels(corrected, img));
    }
}

TEST(CVornCam_LensDistortionTest, NothingWithoutALocatedChartOrEnoughRows) {
    ScratchDrive drive("lens_none");
    resetCalibration();
    CImage img = fixtures::constant(kW, kH, 128);
    float k[4] = {7, 7, 7, 7};
    fnQuindle_CalcLensDistortion(img, 1, 0, k);
    EXPECT_EQ(k[0], 7.0f);
    EXPECT_FALSE(drive.exists("Results", "grid.bmp"));
    // Located, but only rows 2 and 3 of the inner rows keep their cells: two rows give four slopes, one
    // row gives two, too few.
    latticeCells(0);
    for (int r = 3; r <= 7; ++r)
        for (int c = 0; c < 9; ++c)
            g_VornCamUtils.m_cells[r * 9 + c].corners[kBottomLeft].x =
                g_VornCamUtils.m_cells[r * 9 + c].corners[kBottomRight].x = 0;
    g_VornCamUtils.m_gridCount = -1;
    fnQuindle_CalcLensDistortion(img, 1, 0, k);
    EXPECT_EQ(k[0], 7.0f);
    EXPECT_EQ(g_VornCamUtils.m_gridCount, -1);
    EXPECT_FALSE(drive.exists("Results", "grid.bmp"));
}
