#include "camera/CImgQuality.h"

#include "QuindleCameraImages.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using fixtures::px8;

namespace {

class CImgQualityTest : public testing::Test {
protected:
    void SetUp() override { fnQuindle_CalibrationDone(); }
    void TearDown() override { fnQuindle_CalibrationDone(); }
};

// A grey 8-bit image of 100 with a one-pixel ridge (sign 1) or trough (-1) at column s in every row:
// 100, 110, 120, 110, 100 round it (or 100, 90, 80, 90, 100).
CImage stripeImage(int w, int h, int s, int sign) {
    CImage img = fixtures::constant(w, h, 100);
    for (int y = 0; y < h; ++y) {
        px8(img, s - 1, y) = static_cast<BYTE>(100 + sign * 10);
        px8(img, s, y) = static_cast<BYTE>(100 + sign * 20);
        px8(img, s + 1, y) = static_cast<BYTE>(100 + sign * 10);
    }
    return img;
}

} // namespace

TEST_F(CImgQualityTest, StripesFillTheSlotsInTurn) {
    CImage ridge = stripeImage(64, 40, 20, 1);
    CImage trough = stripeImage(64, 40, 30, -1);
    CImage plain = fixtures::constant(64, 40, 100);
    fnQuindle_AnalyseImg4CalibrationQuality(ridge);
    EXPECT_EQ(g_ImgQuality.m_slot, 1);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][20], 256);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][19], 0);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][21], 0);
    // One full stripe in one of three slots: (256 / 3 / 256)^4.
    EXPECT_NEAR(fnQuindle_RequireCalibrationQ(), 1.0 / 81, 1e-6);

    fnQuindle_AnalyseImg4CalibrationQuality(trough);
    EXPECT_EQ(g_ImgQuality.m_columnStats[1][30], -256);
    fnQuindle_AnalyseImg4CalibrationQuality(plain);
    EXPECT_EQ(g_ImgQuality.m_slot, 0);
    EXPECT_NEAR(fnQuindle_RequireCalibrationQ(), 2.0 / 81, 1e-6);

    // The fourth image overwrites the first slot.
    fnQuindle_AnalyseImg4CalibrationQuality(plain);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][20], 0);
    EXPECT_EQ(g_ImgQuality.m_slot, 1);
    EXPECT_NEAR(fnQuindle_RequireCalibrationQ(), 1.0 / 81, 1e-6);

    fnQuindle_CalibrationDone();
    EXPECT_EQ(g_ImgQuality.m_slot, 0);
    EXPECT_EQ(fnQuindle_RequireCalibrationQ(), 0.0f);
}

TEST_F(CImgQualityTest, QualityRisesToOneAndStopsThere) {
    for (int i = 0; i < 3; ++i) {
        CImage img = stripeImage(64, 40, 20, 1);
        fnQuindle_AnalyseImg4CalibrationQuality(img);
    }
    EXPECT_FLOAT_EQ(fnQuindle_RequireCalibrationQ(), 1.0f);
    CImage many = fixtures::constant(256, 10, 100);
    for (int s = 10; s < 240; s += 10)
        for (int y = 0; y < 10; ++y)
            px8(many, s, y) = 130, px8(many, s - 1, y) = 115, px8(many, s + 1, y) = 115;
    fnQuindle_AnalyseImg4CalibrationQuality(many);
    EXPECT_FLOAT_EQ(fnQuindle_RequireCalibrationQ(), 1.0f);
}

TEST_F(CImgQualityTest, UniformAndColourImages) {
    // A uniform image adds zeros; three give quality 0. In a 24-bit image any byte position may show the
    // stripe: here only the red byte does.
    for (int i = 0; i < 3; ++i) {
        CImage img = fixtures::constant(50, 20, 77);
        fnQuindle_AnalyseImg4CalibrationQuality(img);
    }
    EXPECT_EQ(fnQuindle_RequireCalibrationQ(), 0.0f);
    CImage colour(50, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            BYTE* p = colour.GetPtrXY(x, y);
            p[0] = p[1] = 60;
            p[2] = static_cast<BYTE>(x == 25 ? 90 : x == 24 || x == 26 ? 75 : 60);
        }
    fnQuindle_AnalyseImg4CalibrationQuality(colour);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][25], 256);
}

TEST_F(CImgQualityTest, WindowStaysInsideTheRowAndSlotsHold2048Columns) {
    // 64 bytes per row, no padding: the window ending at the last pixel is the last one looked at. A
    // ridge at column 62 would need the byte after the row (here the next row's first byte, 0) as p4,
    // so it is not counted.
    CImage img = fixtures::constant(64, 2, 100);
    for (int y = 0; y < 2; ++y) {
        px8(img, 60, y) = 100;
        px8(img, 61, y) = 110;
        px8(img, 62, y) = 120;
        px8(img, 63, y) = 110;
    }
    px8(img, 0, 0) = 0;
    px8(img, 0, 1) = 0;
    fnQuindle_AnalyseImg4CalibrationQuality(img);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][62], 0);
    EXPECT_EQ(g_ImgQuality.m_columnStats[0][61], 0);

    // Columns from 2048 on are measured but not kept.
    CImage wide = stripeImage(2100, 4, 2040, 1);
    for (int y = 0; y < 4; ++y)
        px8(wide, 2059, y) = 110, px8(wide, 2060, y) = 120, px8(wide, 2061, y) = 110;
    fnQuindle_AnalyseImg4CalibrationQuality(wide);
    EXPECT_EQ(g_ImgQuality.m_columnStats[1][2040], 256);
}

TEST_F(CImgQualityTest, OtherDepthsLeaveTheSlots) {
    for (CImage img : {CImage(), CImage(40, 10, 1), CImage(40, 10, 16), CImage(40, 10, 32)}) {
        fnQuindle_AnalyseImg4CalibrationQuality(img);
        EXPECT_EQ(g_ImgQuality.m_slot, 0);
    }
}
