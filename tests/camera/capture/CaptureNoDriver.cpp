// Live capture without a driver (a program of its own: the driver loads with the library).
#include "QuindleCameraImages.h"

#include "camera/UsbCamera.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

TEST(CaptureNoDriverTest, WithoutTheDriverNothingStartsOrChanges) {
    CImage img = fixtures::noise(40, 30, 24, 5);
    const CImage before = img;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fnOVT_StartLive(1600, 1300), 0);
        fnOVT_GetNextImage(img, 1000, 700);
        EXPECT_TRUE(fixtures::samePixels(img, before));
    }
    fnOVT_StopLive();
    EXPECT_EQ(g_ovtCamera.m_available, 0);
    CUsbCamDriver driver;
    EXPECT_EQ(driver.Load(), -2);
    CUsbCamera camera(&driver);
    EXPECT_EQ(camera.m_available, 0);
    EXPECT_EQ(camera.SetResolution(1), 0);
}
