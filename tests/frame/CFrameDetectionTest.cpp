// The entry gates of card frame detection, the tuning by device, the result slots and the results getter.
#include "frame/CFrameDetection.h"

#include "imaging/edges/Canny.h"

#include "QuindleBinarise.h"
#include "QuindleFrame.h"
#include "QuindleIdentify.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using fixtures::samePixels;

// A single grey value leaves no edges to detect, so a full detection on such an image is expected
// to return 0. The tests use it to observe gates, tuning and resets without a card being found.
CImage greyImage(int w, int h, int bits, BYTE value, int xDpi = 300, int yDpi = 300) {
    CImage img(w, h, bits);
    img.Set(value);
    img.SetDPI(xDpi, yDpi);
    return img;
}

// The third edge is called rr because r is already the rectangle. A CRect can be passed as well,
// as the getter test does.
bool sameRect(const RECT& r, int l, int t, int rr, int b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

// The tests share the global g_FrameDetection, so what one test writes there is still present in
// the next unless SetUp resets it.
class FrameDetectionTest : public ::testing::Test {
protected:
    // The slot must be set to 0 before the clean call, because that call resets whichever slot was
    // used last. Slot 1 is not reset here. Table-driven tests call this again for a new case,
    // since the sentinel stays overwritten once a pipeline has run.
    void SetUp() override {
        fnQuindle_SetMachineType(0);
        g_FrameDetection.m_slot = 0;
        fnQuindle_FrameDetection_Clean(0, 0);
        // A sentinel that only the pipeline overwrites, once the image passed the gates.
        g_FrameDetection.m_reducedW = -1;
    }
    // The machine type outlives a test, and a device of -1 reads it, so a value such as 9 would
    // otherwise carry over into later tests.
    void TearDown() override { fnQuindle_SetMachineType(0); }
    static bool pipelineRan() { return g_FrameDetection.m_reducedW != -1; }
};

// An image passes the size gate when either its long or its short side is large enough, in either
// orientation. The resolution is corrected in the image itself, which is why the DPI is read back
// after the call.
TEST_F(FrameDetectionTest, GatesOfDeviceDepthSizeAndResolution) {
    struct Case {
        const char* name;
        int w, h, bits, xDpi, yDpi, device;
        bool runs;
        int dpiAfterX, dpiAfterY;
    };
    // The minimum scales with the resolution: 700 x 433 at 200 DPI corresponds to 1050 x 650 at
    // 300. So 1000 x 600 fails on both sides, 1060 x 600 passes by its length and 1000 x 700 by
    // its height. With 2400 x 200 only one axis is out of range, and the pair is kept.
    const Case cases[] = {
        {"device 5 is a mobile device", 1300, 900, 24, 300, 300, 5, false, 300, 300},
        {"16-bit image", 1300, 900, 16, 300, 300, 0, false, 300, 300},
        {"1-bit image", 1300, 900, 1, 300, 300, 0, false, 300, 300},
        {"1000 x 600 is below the minimum", 1000, 600, 24, 300, 300, 0, false, 300, 300},
        {"1000 x 700 passes on its short side", 1000, 700, 24, 300, 300, 0, true, 300, 300},
        {"1060 x 600 passes on its long side", 1060, 600, 8, 300, 300, 0, true, 300, 300},
        {"portrait 700 x 1000 passes", 700, 1000, 8, 300, 300, 0, true, 300, 300},
        {"trimmed scanner needs only 900 x 550", 890, 560, 24, 300, 300, 3, true, 300, 300},
        {"the normal scanner needs more", 890, 560, 24, 300, 300, 0, false, 300, 300},
        {"0 x 0 DPI becomes 300", 1000, 700, 24, 0, 0, 0, true, 300, 300},
        {"2400 x 2400 DPI becomes 300", 1000, 700, 24, 2400, 2400, 0, true, 300, 300},
        {"2400 x 200 DPI is kept", 1000, 700, 24, 2400, 200, 0, true, 2400, 200},
        {"200 DPI scales the minimum to 700 x 433", 700, 434, 8, 200, 200, 0, true, 200, 200},
        {"below the scaled minimum", 690, 430, 8, 200, 200, 0, false, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CImage img = greyImage(c.w, c.h, c.bits, 120, c.xDpi, c.yDpi);
        const CImage before(img);
        // Planted so that the check for a cleared flag below can fail; after SetUp alone a false
        // value would prove nothing.
        g_FrameDetection.m_found = true;
        EXPECT_EQ(fnQuindle_FrameDetection(img, false, true, false, c.device, 0), 0);
        EXPECT_EQ(pipelineRan(), c.runs);
        EXPECT_TRUE(samePixels(img, before)); // a failed detection leaves the pixels as they were
        int x = 0, y = 0;
        img.GetDPI(x, y);
        EXPECT_EQ(x, c.dpiAfterX);
        EXPECT_EQ(y, c.dpiAfterY);
        // The case name takes part in the test: a rejected image is checked for the slot reset
        // only if its name contains "minimum". Renaming a case can therefore add or remove these
        // checks. Rejections by device or depth are not checked for a reset.
        if (c.runs || std::string(c.name).find("minimum") != std::string::npos) {
            // The pipeline resets the first slot to the whole image and clears the found flag.
            EXPECT_FALSE(g_FrameDetection.m_found);
            EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[0], 0, 0, c.w, c.h));
        }
    }
}

// The rows bracket the special size: widths 1750 and 1799 qualify but 1700 does not, heights 1201
// and 1250 qualify but 1300 does not, and the same pixels at 200 DPI do not count.
TEST_F(FrameDetectionTest, SpecialSizeKeepsItsResolutionAndTheNormalDarkShare) {
    struct Case {
        const char* name;
        int w, h, dpi;
        bool special;
    };
    const Case cases[] = {
        {"1750 x 1250 at 300 DPI", 1750, 1250, 300, true},
        {"1750 x 1250 at 200 DPI", 1750, 1250, 200, false},
        {"1700 x 1250 at 300 DPI", 1700, 1250, 300, false},
        {"1799 x 1201 at 300 DPI", 1799, 1201, 300, true},
        {"1750 x 1300 at 300 DPI", 1750, 1300, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CImage img = greyImage(c.w, c.h, 8, 120, c.dpi, c.dpi);
        EXPECT_EQ(CFrameDetection::IsSpecialSize(img), c.special);
        fnQuindle_FrameDetection(img, false, true, true, 0, 0);
        // The dark share is set on the way through the pipeline, so the next check means something
        // only if the image passed the gates.
        ASSERT_TRUE(pipelineRan());
        // altMode doubles the dark share except on the special size.
        EXPECT_EQ(g_FrameDetection.m_wideDarkShare, c.special ? 0 : 1);
        EXPECT_EQ(img.GetDPI(), c.dpi);
    }
}

// The device passed in and the one stored can differ: altMode turns device 1 into device 2 with
// type 0, and -1 takes the machine type instead. The edge threshold is 35 for type 0 and 25 for
// types 1 and 3.
TEST_F(FrameDetectionTest, TuningFollowsTheDevice) {
    struct Case {
        const char* name;
        int device;
        bool altMode;
        int machineType;
        int type, storedDevice, trim, doubleScanner, edgeThreshold;
    };
    const Case cases[] = {
        {"normal scanner", 0, false, 0, 0, 0, 0, 0, 35},
        {"camera scanner", 1, false, 0, 1, 1, 0, 0, 25},
        {"camera scanner with altMode runs as TulkPass", 1, true, 0, 0, 2, 0, 0, 35},
        {"TulkPass", 2, false, 0, 0, 2, 0, 0, 35},
        {"Tulk72 trims", 3, false, 0, 3, 3, 1, 0, 25},
        {"Tulk72 with altMode does not trim", 3, true, 0, 3, 3, 0, 0, 25},
        {"double scanner", 4, false, 0, 0, 4, 0, 1, 35},
        {"further scanner kind", 6, false, 0, 0, 6, 0, 0, 35},
        {"machine type of the host", -1, false, 3, 3, 3, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // This has to follow SetUp, which puts the machine type back to 0.
        fnQuindle_SetMachineType(c.machineType);
        // No case expects 0, so a threshold of 25 or 35 must have been set by the call below.
        g_nFrameEdgeThreshold = 0;
        CImage img = greyImage(1200, 800, 24, 120);
        EXPECT_EQ(fnQuindle_FrameDetection(img, false, true, c.altMode, c.device, 0), 0);
        EXPECT_TRUE(pipelineRan());
        EXPECT_EQ(g_FrameDetection.m_type, c.type);
        EXPECT_EQ(g_FrameDetection.m_device, c.storedDevice);
        EXPECT_EQ(g_FrameDetection.m_trimCrop, c.trim);
        EXPECT_EQ(g_FrameDetection.m_doubleScanner, c.doubleScanner);
        EXPECT_EQ(g_nFrameEdgeThreshold, c.edgeThreshold);
    }
}

// The type is stored before its range is checked, so m_type reads 9 although the sentinel is
// untouched.
TEST_F(FrameDetectionTest, TuningTypeOutsideTheRangeRunsNothing) {
    fnQuindle_SetMachineType(9);
    CImage img = greyImage(1200, 800, 24, 120);
    EXPECT_EQ(fnQuindle_FrameDetection(img, false, true, false, -1, 0), 0);
    EXPECT_FALSE(pipelineRan());
    EXPECT_EQ(g_FrameDetection.m_type, 9);
}

// A scan lit unevenly, as the lighting adjustment of the TulkPass and double scanners expects.
CImage unevenScan() {
    // Brightness rises in integer steps from 10 at the top left to 128 at the bottom right: at
    // (1199, 799) both quotients truncate to 59. The centre (600, 400) gets 10 + 30 + 30 = 70.
    CImage img(1200, 800, 24);
    for (int y = 0; y < 800; ++y) {
        // The row pointer is fetched anew for every row, so the loop does not depend on how rows
        // are laid out; within a row, a pixel takes three bytes.
        BYTE* p = img.GetPtrXY(0, y);
        for (int x = 0; x < 1200; ++x, p += 3)
            p[0] = p[1] = p[2] = static_cast<BYTE>(10 + 60 * x / 1200 + 60 * y / 800);
    }
    return img;
}

// The expected pixels come from running the adjustment directly on an identical scan. Detection
// returns 0 in these cases, so the flattened lighting remains in the caller's image even when no
// card is found.
TEST_F(FrameDetectionTest, TulkScannersFlattenTheLightingWhateverTheResult) {
    CImage reference = unevenScan();
    AdjustNonHomogenousImage(reference);
    ASSERT_FALSE(samePixels(reference, unevenScan())) << "the fixture must be uneven enough to change";
    struct Case {
        const char* name;
        int device;
        bool altMode;
        bool adjusted;
    };
    const Case cases[] = {
        {"TulkPass", 2, false, true},
        {"double scanner", 4, false, true},
        {"camera scanner with altMode", 1, true, true},
        {"camera scanner", 1, false, false},
        {"normal scanner", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection may change the image in place, so a case starts from a new scan rather than
        // from one already flattened.
        CImage img = unevenScan();
        EXPECT_EQ(fnQuindle_FrameDetection(img, false, true, c.altMode, c.device, 0), 0);
        EXPECT_TRUE(samePixels(img, c.adjusted ? reference : unevenScan()));
    }
}

TEST_F(FrameDetectionTest, EdgeFollowingIsSwitchedOffAfterADetection) {
    g_Canny.m_bTableLines = false;
    CImage img = greyImage(1200, 800, 24, 120);
    fnQuindle_FrameDetection(img, false, true, false, 0, 0);
    ASSERT_TRUE(pipelineRan());
    // A detection that fails does not leave later edge runs of other pipelines collecting table lines.
    EXPECT_FALSE(g_Canny.m_bTableLines);
    // Unlike the flag, these parameters are not expected to be cleared; they hold these values
    // after a detection has run.
    EXPECT_EQ(g_Canny.m_nMaxSpots, 4000);
    EXPECT_EQ(g_Canny.m_nTableLineParam, 25);
    EXPECT_EQ(g_Canny.m_nMinLineLength, 10);
    EXPECT_EQ(g_Canny.m_nLineAngle, 40);
}

// Kind 43 ends up with the tuning of device 3, trimming included. Another kind must return before
// any tuning.
TEST_F(FrameDetectionTest, CheckCardOnlyForKind43) {
    CImage img = greyImage(1200, 800, 24, 120);
    const CImage before(img);
    // No device has the number -7, so finding it unchanged after kind 42 shows that the tuning
    // step was not reached.
    g_FrameDetection.m_device = -7;
    EXPECT_FALSE(fnQuindle_CheckCard(img, 42));
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_FALSE(pipelineRan());
    EXPECT_EQ(g_FrameDetection.m_device, -7);

    EXPECT_FALSE(fnQuindle_CheckCard(img, 43)); // no card on a flat image
    EXPECT_TRUE(pipelineRan());
    EXPECT_EQ(g_FrameDetection.m_device, 3);
    EXPECT_EQ(g_FrameDetection.m_trimCrop, 1);
}

// The outputs start with non-zero values because the getter must overwrite them with zeros when
// nothing was found, not just return 0.
TEST_F(FrameDetectionTest, ResultsGetter) {
    CRect frame(1, 2, 3, 4);
    float angle = 9.0f, ms = 9.0f;
    EXPECT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 0);
    EXPECT_TRUE(sameRect(frame, 0, 0, 0, 0));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(ms, 0.0f);

    // A finished detection reports the first slot, whichever slot was used last.
    g_FrameDetection.m_found = true;
    g_FrameDetection.m_rect[0] = RECT{10, 20, 300, 200};
    g_FrameDetection.m_rect[1] = RECT{1, 1, 1, 1};
    g_FrameDetection.m_angle[0] = 1.25f;
    g_FrameDetection.m_angle[1] = 7.0f;
    g_FrameDetection.m_timeMs = 12.5f;
    // Slot 1 holds a different rectangle and angle, so a getter that followed the last used slot
    // would return 1, 1, 1, 1 and 7.0 here.
    g_FrameDetection.m_slot = 1;
    EXPECT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_TRUE(sameRect(frame, 10, 20, 300, 200));
    EXPECT_EQ(angle, 1.25f);
    EXPECT_EQ(ms, 12.5f);

    // After a failed detection the getter reports nothing again.
    CImage img = greyImage(1200, 800, 24, 120);
    // The found flag planted above is still set at this point, so the zeros that follow depend on
    // this failed run clearing it.
    fnQuindle_FrameDetection(img, false, true, false, 0, 0);
    EXPECT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 0);
    EXPECT_TRUE(sameRect(frame, 0, 0, 0, 0));
}

// The last argument of the detection call selects the slot. The image is too small for the size
// gate, yet slot 1 is still reset to the whole image with angle 0, while slot 0 keeps its planted
// values.
TEST_F(FrameDetectionTest, SecondSlotResetLeavesTheFirst) {
    g_FrameDetection.m_rect[0] = RECT{5, 6, 7, 8};
    g_FrameDetection.m_angle[0] = 1.5f;
    g_FrameDetection.m_rect[1] = RECT{1, 2, 3, 4};
    g_FrameDetection.m_angle[1] = 2.5f;
    CImage small = greyImage(1000, 600, 24, 120);
    EXPECT_EQ(fnQuindle_FrameDetection(small, false, true, false, 0, 1), 0);
    EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[1], 0, 0, 1000, 600));
    EXPECT_EQ(g_FrameDetection.m_angle[1], 0.0f);
    EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[0], 5, 6, 7, 8));
    EXPECT_EQ(g_FrameDetection.m_angle[0], 1.5f);

    // The reset export works on the slot of the last call.
    fnQuindle_FrameDetection_Clean(40, 30);
    EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[1], 0, 0, 40, 30));
    EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[0], 5, 6, 7, 8));
    // Without this the clean call would work on slot 1 again, since the detection call above left
    // that slot selected.
    g_FrameDetection.m_slot = 0;
    fnQuindle_FrameDetection_Clean(50, 60);
    EXPECT_TRUE(sameRect(g_FrameDetection.m_rect[0], 0, 0, 50, 60));
}

// With the third argument false, the call re-applies a stored frame instead of detecting one. The
// stored size is zeroed so that there is nothing to apply, and the call must return 0 without
// touching a pixel.
TEST_F(FrameDetectionTest, ReapplyWithoutAStoredFrameLeavesTheImage) {
    CImage img = greyImage(1200, 800, 24, 120);
    const CImage before(img);
    // Nothing to re-apply: no crop to an empty rectangle, no scaling by a stored width of 0.
    g_FrameDetection.m_detectSize[0][0] = g_FrameDetection.m_detectSize[0][1] = 0;
    EXPECT_EQ(fnQuindle_FrameDetection(img, false, false, false, 0, 0), 0);
    EXPECT_FALSE(g_FrameDetection.m_detect);
    EXPECT_FALSE(pipelineRan());
    EXPECT_TRUE(samePixels(img, before));
}

} // namespace
