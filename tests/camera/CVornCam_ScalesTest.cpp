// Scale factors from the matched cells' pitch, the frame round the chart, and the card-position check of
// raw scanner bitmaps.
#include "camera/CVornCam_Utils.h"

#include "camera/CameraFixtures.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace camera_fixtures;

namespace {

// A matched grid of cells: centres at (x0 + px c, y0 + py r), cells 6 pixels smaller than the pitch.
void matchedGrid(float px, float py, const std::set<int>& matchedRows = {0, 1, 2, 3, 4, 5, 6, 7, 8},
                 float x0 = 200.0f, float y0 = 300.0f) {
    resetCalibration();
    for (int r = 0; r < kChartSide; ++r)
        for (int c = 0; c < kChartSide; ++c) {
            const float cx = x0 + px * static_cast<float>(c), cy = y0 + py * static_cast<float>(r);
            CALIB_CELL& cell = g_VornCamUtils.m_cells[r * kChartSide + c];
            cell = cellFromBox(cx - px / 2 + 3, cy - py / 2 + 3, cx + px / 2 - 3, cy + py / 2 - 3);
            cell.matched = matchedRows.count(r) ? 1 : 0;
        }
}

} // namespace

TEST(CVornCam_ScalesTest, ScaleFactorsFromCellSizeAndPitch) {
    struct Case {
        const char* name;
        int mode, version;
        float xScale, yScale;
    } cases[] = {
        {"mode 0, version 2", 0, 2, 9.62f * 300 / (150 * 25.4f), 5.66f * 300 / (88 * 25.4f)},
        {"mode 0, version 4", 0, 4, 5.68f * 300 / (150 * 25.4f), 3.68f * 300 / (88 * 25.4f)},
        {"mode 1, version 3", 1, 3, 14.04f * 300 / (150 * 25.4f), 8.6f * 300 / (88 * 25.4f)},
        {"mode 1, version 7", 1, 7, 8.123f * 300 / (150 * 25.4f), 6.26f * 300 / (88 * 25.4f)},
        {"mode 2", 2, 0, 5.682f * 300 / (150 * 25.4f), 4.102f * 300 / (88 * 25.4f)},
        // No printed size for other modes: the defaults stay.
        {"mode 3", 3, 2, 0.544f, 0.544f},
        {"mode -1", -1, 2, 0.544f, 0.544f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchedGrid(150.0f, 88.0f);
        g_VornCamUtils.m_xScale = g_VornCamUtils.m_yScale = 1.0f;
        g_VornCamUtils.ComputeScales(c.mode, c.version);
        EXPECT_NEAR(g_VornCamUtils.m_xScale, c.xScale, 1e-5);
        EXPECT_NEAR(g_VornCamUtils.m_yScale, c.yScale, 1e-5);
    }
    matchedGrid(150.0f, 88.0f);
    TraceCapture trace;
    g_VornCamUtils.ComputeScales(0, 2);
    EXPECT_NEAR(g_VornCamUtils.m_xScale, 0.7575f, 1e-4);
    EXPECT_TRUE(trace.contains("X Scale Factor:  0.7575   xDPI=  396.0"));
}

TEST(CVornCam_ScalesTest, PitchOfMatchedPairsOnly) {
    // Only the middle row matched: no vertical pairs, both scales stay.
    matchedGrid(150.0f, 88.0f, {4});
    g_VornCamUtils.ComputeScales(0, 2);
    EXPECT_EQ(g_VornCamUtils.m_xScale, 0.544f);
    EXPECT_EQ(g_VornCamUtils.m_yScale, 0.544f);

    // Unmatched cells with stray centres do not enter the pitch.
    matchedGrid(150.0f, 88.0f, {0, 1, 2, 3, 4, 5, 6, 7});
    for (int c = 0; c < kChartSide; ++c)
        g_VornCamUtils.m_cells[8 * kChartSide + c].centre.y += 40.0f;
    g_VornCamUtils.ComputeScales(0, 2);
    EXPECT_NEAR(g_VornCamUtils.m_yScale, 5.66f * 300 / (88 * 25.4f), 1e-5);
}

TEST(CVornCam_ScalesTest, FrameLiesOnTheOuterCornersAndThirtyPixelsOutside) {
    matchedGrid(150.0f, 88.0f);
    // A slanted left column, one pixel in 88 rows: its line x = a y + b is evaluated at the column's top
    // (y 259, x 128) and bottom (y 1045, x 119.07) and the smaller value taken.
    for (int r = 0; r < kChartSide; ++r)
        for (int k : {kTopLeft, kBottomLeft}) {
            SPoint& p = g_VornCamUtils.m_cells[r * kChartSide].corners[k];
            p.x -= (p.y - 259.0f) / 88.0f;
        }
    TraceCapture trace;
    g_VornCamUtils.LocateFrame();
    const RECT& f = g_VornCamUtils.m_frameRect;
    EXPECT_EQ(f.left, 119);
    EXPECT_EQ(f.right, 200 + 8 * 150 + 75 - 3);
    EXPECT_EQ(f.top, 300 - 44 + 3 - 30);
    EXPECT_EQ(f.bottom, 300 + 8 * 88 + 44 - 3 + 30);
    EXPECT_TRUE(trace.contains("Frame Position = [ 119, 229,1472,1075]\n"));

    RECT frame{};
    float xs = 0, ys = 0;
    fnQuindle_GetCalibrationXYScale(frame, xs, ys);
    EXPECT_EQ(frame.right, f.right);
}

TEST(CVornCam_ScalesTest, SidesWithoutMatchedCellsKeepTheDefaultFrame) {
    // Rows 1 to 7 matched: no top or bottom line; the middle column still gives left and right.
    matchedGrid(150.0f, 88.0f, {1, 2, 3, 4, 5, 6, 7});
    g_VornCamUtils.LocateFrame();
    EXPECT_EQ(g_VornCamUtils.m_frameRect.top, 134);
    EXPECT_EQ(g_VornCamUtils.m_frameRect.bottom, 1387);
    EXPECT_EQ(g_VornCamUtils.m_frameRect.left, 128);
    matchedGrid(150.0f, 88.0f, {});
    g_VornCamUtils.LocateFrame();
    EXPECT_EQ(g_VornCamUtils.m_frameRect.left, 26);
    EXPECT_EQ(g_VornCamUtils.m_frameRect.top, 134);
    EXPECT_EQ(g_VornCamUtils.m_frameRect.right, 1990);
    EXPECT_EQ(g_VornCamUtils.m_frameRect.bottom, 1387);
}

namespace {

// A raw scanner bitmap of 2048 x 1536: a bright card whose edges fall in the middle of the given 8-pixel
// column and row bins, on a dark ground. Rows are stored bottom-up without padding.
struct RawBitmap {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
};

RawBitmap rawCard(int leftBin, int rightBin, int topBin, int bottomBin, int width = 2048, int height = 1536) {
    RawBitmap raw;
    raw.header.biSize = sizeof(BITMAPINFOHEADER);
    raw.header.biWidth = width;
    raw.header.biHeight = height;
    raw.header.biPlanes = 1;
    raw.header.biBitCount = 24;
    raw.bits.assign(static_cast<size_t>(width) * height * 3, 30);
    for (int y = topBin * 8 + 4; y < bottomBin * 8 + 4 && y < height; ++y)
        for (int x = leftBin * 8 + 4; x < rightBin * 8 + 4 && x < width; ++x) {
            uint8_t* p = &raw.bits[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
            p[0] = p[1] = p[2] = 220;
        }
    return raw;
}

} // namespace

TEST(CVornCam_ScalesTest, CardIsFoundAndCentredFromItsEdgeBins) {
    struct Case {
        const char* name;
        int left, right, top, bottom;
        int found, centred;
    } cases[] = {
        {"154 x 99 bins at 125, 95", 48, 202, 46, 145, 1, 1},
        {"154 x 99 bins at 119, 95", 42, 196, 46, 145, 1, 0},
        {"at 125, 111", 48, 202, 62, 161, 1, 0},
        {"too narrow", 48, 188, 46, 145, 0, 0},
        {"too low", 48, 202, 46, 138, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawBitmap raw = rawCard(c.left, c.right, c.top, c.bottom);
        int found = -1, centred = -1;
        fnQuindle_Check4PassportAdjustments(&raw.header, raw.bits.data(), found, centred);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(centred, c.centred);
    }
    RawBitmap raw = rawCard(48, 202, 46, 145);
    TraceCapture trace;
    int found = 0, centred = 0;
    fnQuindle_Check4PassportAdjustments(&raw.header, raw.bits.data(), found, centred);
    EXPECT_TRUE(trace.contains("Card Has been found on X histo - Size=154 pos=125\n"));
    EXPECT_TRUE(trace.contains("Card Has been found on Y histo - Size= 99 pos= 95\n"));
}

TEST(CVornCam_ScalesTest, CardCheckReadsOnlyPlainColourBitmaps) {
    RawBitmap good = rawCard(48, 202, 46, 145, 1700, 1300);
    struct Case {
        const char* name;
        LONG width, height;
        WORD bits;
    } cases[] = {
        {"8-bit", 1700, 1300, 8},  {"32-bit", 1700, 1300, 32},          {"rows top-down", 1700, -1300, 24},
        {"no width", 0, 1300, 24}, {"negative width", -1700, 1300, 24}, {"ten rows", 1700, 10, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER h = good.header;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = c.bits;
        int found = -1, centred = -1;
        fnQuindle_Check4PassportAdjustments(&h, good.bits.data(), found, centred);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(centred, 0);
    }
    int found = -1, centred = -1;
    fnQuindle_Check4PassportAdjustments(nullptr, good.bits.data(), found, centred);
    EXPECT_EQ(found, 0);
    fnQuindle_Check4PassportAdjustments(&good.header, nullptr, found, centred);
    EXPECT_EQ(centred, 0);
    // The smaller bitmap itself holds the card.
    fnQuindle_Check4PassportAdjustments(&good.header, good.bits.data(), found, centred);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(centred, 1);
}
