// Live capture on the driver stand-in (a program of its own: the driver loads with the library).
#include "QuindleCameraImages.h"

#include "camera/UsbCamera.h"
#include "capture/StandInControl.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class CaptureDriverTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_standIn.ready()) << "UsbCam.dll stand-in beside the test program"; }
    StandInControl m_standIn;
};

} // namespace

TEST_F(CaptureDriverTest, ResolutionFollowsTheRequestedSize) {
    struct Case {
        int width, height, index, frameWidth, frameHeight;
    };
    const Case cases[] = {
        {1600, 1300, 0, 2048, 1536}, {1000, 700, 1, 1024, 768}, {1000, 500, 2, 1024, 510},
        {1000, 400, 3, 1024, 190},   {800, 1300, 3, 1024, 190}, {1500, 1300, 1, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        StandInControl standIn;
        CUsbCamDriver driver;
        CUsbCamera camera(&driver);
        ASSERT_EQ(camera.m_available, 1);
        EXPECT_EQ(camera.StartLive(c.width, c.height), 1);
        EXPECT_EQ(standIn.count("CamSetResolution " + std::to_string(c.index)), 1);
        CImage img;
        camera.GetNextImage(img, c.width, c.height);
        EXPECT_EQ(img.GetWidth(), c.frameWidth);
        EXPECT_EQ(img.GetHeight(), c.frameHeight);
        EXPECT_EQ(img.GetBitCount(), 24);
    }
}

TEST_F(CaptureDriverTest, AFailedStepIsRetriedWhereItStopped) {
    {
        CUsbCamDriver driver;
        CUsbCamera camera(&driver);
        m_standIn.script("CamSetFrameRate", 1);
        EXPECT_EQ(camera.StartLive(1000, 700), 0);
        EXPECT_EQ(camera.m_state, 2);
        EXPECT_EQ(m_standIn.log(), "InitUsbCam\nCamSetResolution 1\nCamSetFrameRate 0\n");
        // The next start resumes at the frame rate: one InitUsbCam and one resolution in the log.
        EXPECT_EQ(camera.StartLive(1000, 700), 1);
        EXPECT_EQ(camera.m_state, 4);
        EXPECT_EQ(m_standIn.log(), "InitUsbCam\nCamSetResolution 1\nCamSetFrameRate 0\nCamSetFrameRate 0\n");
    }
    for (int failResult : {0, -1}) {
        SCOPED_TRACE(failResult);
        StandInControl standIn;
        CUsbCamDriver driver;
        CUsbCamera camera(&driver);
        standIn.script("InitUsbCam", 1, failResult);
        EXPECT_EQ(camera.StartLive(1000, 700), 0);
        EXPECT_EQ(camera.m_state, 0);
        EXPECT_EQ(camera.StartLive(1000, 700), 1);
        EXPECT_EQ(standIn.count("InitUsbCam"), 2);
    }
}

TEST_F(CaptureDriverTest, AFailedResolutionIsAskedForAgain) {
    CUsbCamDriver driver;
    CUsbCamera camera(&driver);
    m_standIn.script("CamSetResolution", 1);
    TraceCapture trace;
    EXPECT_EQ(camera.StartLive(1600, 1300), 0);
    EXPECT_EQ(trace.text(), "SetCamResolution Failed !!!\n");
    EXPECT_EQ(camera.m_state, 1);
    EXPECT_EQ(camera.m_resolution, -1);
    EXPECT_EQ(camera.m_width, 0);
    // The retry asks the driver again (the failed index was not taken as the current one), and frames
    // then arrive at that resolution.
    EXPECT_EQ(camera.StartLive(1600, 1300), 1);
    EXPECT_EQ(m_standIn.count("CamSetResolution 0"), 2);
    CImage img;
    camera.GetNextImage(img, 1600, 1300);
    EXPECT_EQ(img.GetWidth(), 2048);
    EXPECT_EQ(img.GetHeight(), 1536);
    EXPECT_EQ(m_standIn.count("CaptureImage"), 1);
}

TEST_F(CaptureDriverTest, FramesArriveBottomRowFirst) {
    CUsbCamDriver driver;
    CUsbCamera camera(&driver);
    m_standIn.source("rows");
    CImage img;
    camera.GetNextImage(img, 2048, 1536);
    ASSERT_EQ(img.GetHeight(), 1536);
    // Buffer row r holds r & 255 and r >> 8 in its first two bytes.
    for (int y : {0, 1, 700, 1534, 1535}) {
        const int r = 1535 - y;
        for (int x : {0, 1000, 2047}) {
            EXPECT_EQ(img.GetPtrXY(x, y)[0], r & 0xFF) << x << "," << y;
            EXPECT_EQ(img.GetPtrXY(x, y)[1], r >> 8) << x << "," << y;
        }
    }
    // The next frame is a new capture into the same image.
    const BYTE* first = img.GetPtrXY(0, 0);
    camera.GetNextImage(img, 2048, 1536);
    EXPECT_EQ(img.GetPtrXY(0, 0), first) << "an image of the frame size is not re-made";
    EXPECT_EQ(img.GetPtrXY(0, 0)[2], 1);
}

TEST_F(CaptureDriverTest, TheFirstResolutionHoldsAndStopOnlyClearsTheFlag) {
    {
        CUsbCamDriver driver;
        CUsbCamera camera(&driver);
        EXPECT_EQ(camera.StartLive(1000, 700), 1);
        CImage img;
        camera.GetNextImage(img, 2000, 1500);
        EXPECT_EQ(img.GetWidth(), 1024);
        EXPECT_EQ(img.GetHeight(), 768);
        camera.StopLive();
        EXPECT_EQ(camera.m_started, 0);
        EXPECT_EQ(camera.StartLive(1000, 700), 1);
        EXPECT_EQ(m_standIn.count("InitUsbCam"), 1);
        EXPECT_EQ(camera.m_started, 1);
    }
    // A started camera is ended when it goes; a stopped one is not.
    EXPECT_EQ(m_standIn.count("EndUsbCam"), 1);
    StandInControl standIn;
    {
        CUsbCamDriver driver;
        CUsbCamera camera(&driver);
        camera.StartLive(1000, 700);
        camera.StopLive();
    }
    EXPECT_EQ(standIn.count("EndUsbCam"), 0);
}

TEST_F(CaptureDriverTest, FramesFromAnImageFile) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quindle_usbcam_" + std::to_string(::getpid()) + ".png");
    CImage picture(64, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            BYTE* p = picture.GetPtrXY(x, y);
            p[0] = 200;
            p[1] = static_cast<BYTE>(y < 8 ? 10 : 120);
            p[2] = 30;
        }
    ASSERT_TRUE(picture.ExportFile(file.wstring().c_str()));
    m_standIn.source(("files:" + file.string()).c_str());
    CUsbCamDriver driver;
    CUsbCamera camera(&driver);
    CImage img;
    camera.GetNextImage(img, 1000, 300);
    std::filesystem::remove(file);
    ASSERT_EQ(img.GetWidth(), 1024);
    ASSERT_EQ(img.GetHeight(), 190);
    // The picture scaled to the frame, upright: green 10 in the top half, 120 in the bottom half.
    EXPECT_EQ(img.GetPtrXY(500, 10)[0], 200);
    EXPECT_NEAR(img.GetPtrXY(500, 10)[1], 10, 2);
    EXPECT_NEAR(img.GetPtrXY(500, 180)[1], 120, 2);
    EXPECT_EQ(img.GetPtrXY(500, 180)[2], 30);
}

TEST_F(CaptureDriverTest, ExportedFunctionsDriveTheLibraryCamera) {
    CImage img;
    EXPECT_EQ(fnOVT_StartLive(1600, 1300), 1);
    fnOVT_GetNextImage(img, 1600, 1300);
    ASSERT_EQ(img.GetWidth(), 2048);
    ASSERT_EQ(img.GetHeight(), 1536);
    // The drawn chart: a dark ground round a light card holding coloured cells.
    EXPECT_EQ(img.GetPtrXY(5, 5)[1], 40);
    bool coloured = false;
    for (int x = 600; x < 1450 && !coloured; x += 7) {
        const BYTE* p = img.GetPtrXY(x, 768 - 200);
        coloured = p[0] != p[1] || p[1] != p[2];
    }
    EXPECT_TRUE(coloured);
    fnOVT_StopLive();
    EXPECT_EQ(fnOVT_StartLive(800, 600), 1);
    // The driverless set stays unavailable beside a working driver.
    CImage untouched(3, 3, 8);
    EXPECT_EQ(fnVORN_StartLive(1600, 1300), 0);
    fnVORN_GetNextImage(untouched, 1600, 1300);
    EXPECT_EQ(untouched.GetWidth(), 3);
}
