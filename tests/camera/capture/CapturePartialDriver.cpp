// Live capture with a driver that lacks one entry point (a program of its own: the driver loads with
// the library).
#include "QuindleCameraImages.h"

#include "AppDir.h"
#include "WinPath.h"
#include "camera/UsbCamera.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(CapturePartialDriverTest, AMissingEntryPointMakesTheCameraUnavailable) {
    const std::string path = MapPath(GetApplicationDir().GetString()) + "UsbCam.dll";
    // The library tried the driver at load and let it go again.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    CImage img = fixtures::noise(40, 30, 24, 3);
    const CImage before = img;
    EXPECT_EQ(fnOVT_StartLive(1600, 1300), 0);
    fnOVT_GetNextImage(img, 1600, 1300);
    EXPECT_TRUE(fixtures::samePixels(img, before));
    EXPECT_EQ(fnOVT_StartLive(1000, 700), 0);

    CUsbCamDriver driver;
    EXPECT_EQ(driver.Load(), -3);
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_EQ(driver.InitUsbCam, nullptr);
    EXPECT_EQ(driver.CamSetResolution, nullptr);

    // The file is there and lacks only the night mode.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(dlsym(module, "CamSetNightMode"), nullptr);
    EXPECT_NE(dlsym(module, "CamSetBrightness"), nullptr);
    EXPECT_NE(dlsym(module, "InitUsbCam"), nullptr);
    dlclose(module);
}
