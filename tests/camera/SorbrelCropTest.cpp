#include "QuindleCameraImages.h"

#include "camera/ScannerFixtures.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace scanner_fixtures;
using quindle::camera::sorbrelCropMemory;

namespace {

class SorbrelCropTest : public testing::Test {
protected:
    void SetUp() override { forgetCrops(); }
    void TearDown() override { forgetCrops(); }
};

// Crop and tilt with the outputs collected.
struct CropResult {
    int outTop = -7, outBottom = -7;
    float result = -1;
};

CropResult cropAndTilt(CImage& img, int top, int bottom, int mode, bool detect, int sensor, int side = 0,
                       CRect* rect = nullptr) {
    CropResult r;
    r.result =
        CropAndTiltImage4Sorbrel(img, top, bottom, mode, rect, &r.outTop, &r.outBottom, detect, sensor, side);
    return r;
}

} // namespace

TEST_F(SorbrelCropTest, ReadingFollowsTheCameraData) {
    // A drawn card of 600 x 1000 pixels with edges at rows 100 and 700. Mode 1 mirrors the rows about
    // the image's height (1000 - 700 = 300, 1000 - 100 = 900) and reports them divided by the reduction
    // factor 4; modes 0 and 2 report 100 / 4 and 700 / 4.
    struct Case {
        const char* name;
        int width, height;
        bool attach;
        float hScale, vScale;
        int deviceCode, camTop, camBottom;
        bool scale;
        int result, top, bottom, scannerClass, outWidth;
    };
    const Case cases[] = {
        {"too narrow", 511, 1000, true, 1, 1, 1, 100, 700, true, -5, -7, -7, -7, 511},
        {"too low", 1000, 254, true, 1, 1, 1, 100, 700, true, -5, -7, -7, -7, 1000},
        {"smallest accepted, no camera data", 512, 255, false, 1, 1, 1, 100, 700, true, 0, -7, -7, -7, 512},
        {"no camera data", 600, 1000, false, 1, 1, 1, 100, 700, true, 0, -7, -7, -7, 600},
        {"unknown top row: unscaled", 600, 1000, true, 1.5f, 1.25f, 1, -1, 700, true, 0, -1, 700, 2, 600},
        {"device 1 scaled: mode 1", 600, 1000, true, 1, 1, 1, 100, 700, true, 0, 75, 225, 2, 600},
        {"device 1 unscaled: mode 2", 600, 1000, true, 1, 1, 1, 100, 700, false, 0, 25, 175, 2, 600},
        {"device 9 scaled: mode 0", 600, 1000, true, 1, 1, 9, 100, 700, true, 0, 25, 175, 0, 600},
        {"device 7", 600, 1000, true, 1, 1, 7, 100, 700, true, 0, 25, 175, 3, 600},
        {"scaled by 1.5 across", 600, 1000, true, 1.5f, 1, 8, 100, 700, true, 0, 25, 175, 4, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetCrops();
        CImage img = card(c.width, c.height, 100, 700, 0);
        if (c.attach)
            attachCamData(img, c.hScale, c.vScale, c.deviceCode, c.camTop, c.camBottom, 5);
        const CImage before = img;
        int top = -7, bottom = -7, scannerClass = -7;
        EXPECT_EQ(fnQuindle_ReadSorbrelImg(nullptr, img, false, c.scale, &top, &bottom, true, false, false,
                                           &scannerClass),
                  c.result);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(scannerClass, c.scannerClass);
        EXPECT_EQ(img.GetWidth(), c.outWidth);
        if (c.top == -7 || c.top == -1) {
            EXPECT_TRUE(fixtures::samePixels(img, before));
        }
    }
}

TEST_F(SorbrelCropTest, ScannerClassAndDeviceCodeTables) {
    const int classes[32] = {0, 2, 1, 1, 1, 2, 3, 3, 4, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(quindle::camera::SorbrelScannerClass(code), classes[code]) << code;
    struct Case {
        double source;
        int code;
    };
    const Case codes[] = {{32.0, 1},        {47.4, 1},         {63.5, 2}, {-32.0, 31},
                          {1024.0 + 64, 2}, {std::nan(""), 0}, {1e300, 0}};
    for (const Case& c : codes)
        EXPECT_EQ(quindle::camera::SorbrelDeviceCode(c.source), c.code) << c.source;
}

TEST_F(SorbrelCropTest, NarrowBandsSearchTheMirroredRows) {
    // Mode 1, sensor type 5, expected rows 100 and 700 of 1000: the mirrored bands look near rows 300
    // and 900 (reduced rows 45 to 105 and 195 to 246), where the card's edges lie at 200 and 900; the
    // crop runs 10 + 5 + 50 rows above the top edge and 8 + 8 + 50 below the bottom one.
    CImage img = card(1200, 1000, 200, 900, 0);
    const CropResult r = cropAndTilt(img, 100, 700, 1, true, 5);
    EXPECT_EQ(r.outTop, 75);
    EXPECT_EQ(r.outBottom, 225);
    EXPECT_EQ(r.result, 0.0f);
    const RECT rect = sorbrelCropMemory().rect[0];
    EXPECT_NEAR(rect.top, 200 - 65, 6);
    EXPECT_NEAR(rect.bottom, 900 + 66, 6);
    EXPECT_EQ(img.GetHeight(), rect.bottom - rect.top);
    EXPECT_EQ(img.GetWidth(), 1200);
}

TEST_F(SorbrelCropTest, TiltIsFoundLimitedAndUndone) {
    struct Case {
        const char* name;
        double angleDeg;
        float stored;
    };
    const Case cases[] = {
        {"1.2 degrees", 1.2, 1.2f},          {"-2 degrees", -2.0, -2.0f}, {"5 degrees turn 3", 5.0, 3.0f},
        {"-5 degrees turn -3", -5.0, -3.0f}, {"level", 0.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetCrops();
        CImage img = card(1200, 1200, 180, 1000, c.angleDeg);
        cropAndTilt(img, 180, 1000, 0, true, 5);
        EXPECT_NEAR(sorbrelCropMemory().angleDeg[0], c.stored, 0.05f);
        const double left = std::fabs(c.angleDeg) < 3 ? 0.0 : c.angleDeg > 0 ? 2.0 : -2.0;
        EXPECT_NEAR(topEdgeTiltDeg(img), left, 0.1);
    }
}

TEST_F(SorbrelCropTest, ShortCardsWidenToTheMinimumHeight) {
    // Edges 500 rows apart in an 800-row image: each line moves out by the 130 rows missing from 630,
    // so the crop holds 760 rows plus the margins (10 + 5 above, 8 + 8 below).
    TraceCapture trace;
    CImage img = card(1200, 800, 150, 650, 0);
    cropAndTilt(img, 150, 650, 0, true, 5);
    EXPECT_TRUE(trace.contains("Image too Short !!!"));
    EXPECT_NEAR(img.GetHeight(), 760 + 31, 3);
    const RECT rect = sorbrelCropMemory().rect[0];
    EXPECT_NEAR(rect.top, 400 - (250 + 130 + 10) - 5, 6);
    EXPECT_NEAR(rect.bottom, 400 + 250 + 130 + 8 + 8, 6);
}

TEST_F(SorbrelCropTest, SensorFourCutsRoundTheExpectedRows) {
    // No search: the crop runs from the expected top - 15 to the expected bottom + 18 (exclusive); in
    // mode 1 widened by 95 above, 30 + 50 below and 30 off the right.
    struct Case {
        const char* name;
        int mode;
        RECT rect;
    };
    const Case cases[] = {
        {"mode 0", 0, {0, 185, 640, 718}},
        {"mode 1", 1, {0, 90, 610, 798}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetCrops();
        const CImage src = fixtures::noise(640, 900, 24, 4);
        CImage img = src;
        cropAndTilt(img, 200, 700, c.mode, true, 4);
        const RECT r = sorbrelCropMemory().rect[0];
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        ASSERT_EQ(img.GetHeight(), c.rect.bottom - c.rect.top);
        ASSERT_EQ(img.GetWidth(), c.rect.right);
        for (int y : {0, img.GetHeight() - 1})
            EXPECT_EQ(std::memcmp(img.GetPtrXY(0, y), src.GetPtrXY(0, y + c.rect.top), 3 * img.GetWidth()),
                      0);
    }
}

TEST_F(SorbrelCropTest, ReplayScalesTheRememberedCropAndTurn) {
    CImage first = card(1200, 1200, 180, 1000, 1.5);
    cropAndTilt(first, 180, 1000, 0, true, 5, 0);
    const RECT rect = sorbrelCropMemory().rect[0];
    const float angle = sorbrelCropMemory().angleDeg[0];
    ASSERT_NE(angle, 0.0f);

    // The same card drawn twice as large: the replay turns by the stored angle and cuts the rectangle
    // scaled by 2, without searching (the expected rows given are nonsense).
    CImage twice = card(2400, 2400, 360, 2000, 1.5);
    const CropResult r = cropAndTilt(twice, 5, 7, 0, false, 5, 0);
    EXPECT_EQ(r.outTop, 5) << "no search: rows reported as given";
    EXPECT_EQ(twice.GetWidth(), 2 * rect.right - 2 * rect.left);
    EXPECT_EQ(twice.GetHeight(), 2 * rect.bottom - 2 * rect.top);
    EXPECT_NEAR(topEdgeTiltDeg(twice), 0.0, 0.1);
    EXPECT_EQ(sorbrelCropMemory().angleDeg[0], angle);
}

TEST_F(SorbrelCropTest, SidesKeepTheirOwnSlots) {
    CImage img = card(1200, 1200, 180, 1000, 1.5);
    cropAndTilt(img, 180, 1000, 0, true, 5, 1);
    EXPECT_NE(sorbrelCropMemory().angleDeg[1], 0.0f);
    EXPECT_EQ(sorbrelCropMemory().width[1], 1200);
    EXPECT_EQ(sorbrelCropMemory().rect[0].left, -1);

    // Side 0 was never searched: its replay turns by its angle (0) and, having no crop, cuts nothing.
    CImage other = card(1200, 1200, 180, 1000, 1.5);
    const CImage before = other;
    cropAndTilt(other, 180, 1000, 0, false, 5, 0);
    EXPECT_TRUE(fixtures::samePixels(other, before));

    // Side -1 reads the rectangle and angle of side 0 and the size of side 1.
    forgetCrops();
    CImage a = card(1200, 1200, 180, 1000, 0);
    cropAndTilt(a, 180, 1000, 0, true, 5, -1);
    EXPECT_EQ(sorbrelCropMemory().width[1], 1200);
    EXPECT_EQ(sorbrelCropMemory().width[0], 300);
    EXPECT_NE(sorbrelCropMemory().rect[0].bottom, -1);
    EXPECT_EQ(sorbrelCropMemory().rect[1].bottom, -1);
}

TEST_F(SorbrelCropTest, DarkGroundFindsTheTopByBrightness) {
    // Mode 0 with sensor type 3 does not search for edges. Expected top 200 (reduced row 50): the crop
    // top from the expected row is 155; the brightness rise of the card at reduced row 50 is found two
    // rows early, at 48, 18 rows into the band from row 30, which moves the top by (18 - 10) * 4; the
    // widening takes 50 more. The bottom comes from the expected row (4 * 260 - 600 + 608) and 50 more.
    CImage img = card(1200, 1200, 200, 1000, 0);
    cropAndTilt(img, 200, 1000, 0, true, 3);
    const RECT rect = sorbrelCropMemory().rect[0];
    EXPECT_EQ(sorbrelCropMemory().angleDeg[0], 0.0f);
    EXPECT_EQ(rect.top, 155 + 32 - 50);
    EXPECT_EQ(rect.bottom, 1048 + 50);
    EXPECT_EQ(img.GetHeight(), rect.bottom - rect.top);
}

TEST_F(SorbrelCropTest, RefusedImagesKeepTheirPixels) {
    struct Case {
        const char* name;
        CImage img;
        bool storesSize;
    };
    Case cases[] = {
        {"empty", CImage(), false},
        {"1-bit", CImage(1200, 800, 1), true},
        {"reduced height above 4096 rows", fixtures::noise(520, 16400, 8, 2), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetCrops();
        const CImage before = c.img;
        const CropResult r = cropAndTilt(c.img, 100, 500, 0, true, 5);
        EXPECT_EQ(r.result, 0.0f);
        EXPECT_EQ(r.outTop, -7);
        EXPECT_EQ(r.outBottom, -7);
        EXPECT_TRUE(fixtures::samePixels(c.img, before));
        EXPECT_EQ(sorbrelCropMemory().width[0], c.storesSize ? c.img.GetWidth() : 300);
        EXPECT_EQ(sorbrelCropMemory().rect[0].left, -1);
    }
    // A reduced height of exactly 4096 rows is searched and cut.
    CImage tall = card(520, 16384, 100, 16000, 0, 8);
    const CropResult r = cropAndTilt(tall, 100, 16000, 0, true, 5);
    EXPECT_EQ(r.outTop, 25);
    EXPECT_LT(tall.GetHeight(), 16384);
}

TEST_F(SorbrelCropTest, CallerRectangleAndUnknownModes) {
    // A rectangle from the caller replaces the computed one; a mode outside 0 to 2 searches nothing and
    // cuts round the expected rows.
    CImage img = card(1200, 1200, 180, 1000, 2.0);
    CRect given(10, 20, 300, 400);
    cropAndTilt(img, 180, 1000, 0, true, 5, 0, &given);
    EXPECT_EQ(img.GetWidth(), 290);
    EXPECT_EQ(img.GetHeight(), 380);

    forgetCrops();
    CImage other = card(1200, 1200, 180, 1000, 2.0);
    const CropResult r = cropAndTilt(other, 180, 1000, 7, true, 5);
    EXPECT_EQ(sorbrelCropMemory().angleDeg[0], 0.0f);
    EXPECT_EQ(r.outTop, 180);
    const RECT rect = sorbrelCropMemory().rect[0];
    EXPECT_EQ(rect.top, 600 - (600 - (45 - 10) * 4) - 5);
    EXPECT_EQ(rect.bottom, 4 * (250 + 10) - 600 + 600 + 8);
}
