/*
 * Checks, with no driver involved, how a requested size becomes a resolution index, and that a
 * camera lacking a driver reports 0 and leaves the caller's image alone.
 */
#include "QuindleCameraImages.h"

#include "camera/UsbCamera.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

TEST(UsbCameraTest, ResolutionIndexFromTheRequestedSize) {
    struct Case {
        int width, height, index;
    };
    // Both limits are exclusive: 1501 x 1201 gives 0, but 1501 x 1200 drops to 1; a width of 900
    // gives 3 however tall the request.
    const Case cases[] = {
        {1600, 1300, 0}, {1000, 700, 1},  {1000, 500, 2},  {1000, 400, 3}, {800, 1300, 3},
        {1500, 1300, 1}, {1501, 1201, 0}, {1501, 1200, 1}, {901, 601, 1},  {901, 600, 2},
        {901, 451, 2},   {901, 450, 3},   {900, 2000, 3},  {0, 0, 3},      {-5, 5000, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUsbCamera::ResolutionIndex(c.width, c.height), c.index) << c.width << " x " << c.height;
}

TEST(UsbCameraTest, TheDriverlessSetIsNeverAvailable) {
    CImage img = fixtures::noise(20, 10, 24, 8);
    const CImage before = img;
    EXPECT_EQ(fnVORN_StartLive(1600, 1300), 0);
    fnVORN_GetNextImage(img, 1600, 1300);
    fnVORN_StopLive();
    EXPECT_TRUE(fixtures::samePixels(img, before));
    EXPECT_EQ(fnVORN_StartLive(1000, 700), 0);
    EXPECT_EQ(g_vornCamera.m_available, 0);
    EXPECT_EQ(g_vornCamera.m_state, 0);
    // With a null driver even index 0 is refused, and m_resolution stays -1.
    CUsbCamera camera(nullptr);
    EXPECT_EQ(camera.Start(1600, 1300), 0);
    EXPECT_EQ(camera.SetResolution(0), 0);
    EXPECT_EQ(camera.m_resolution, -1);
}
