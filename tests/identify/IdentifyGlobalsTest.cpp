// The identification settings the filters share: their load-time values and the two setters.
#include "state/IdentifyGlobals.h"

#include "QuindleIdentify.h"
#include "imaging/edges/Canny.h"

#include <gtest/gtest.h>

// Load-time values are seen only in a process whose run starts with this suite, as ctest runs it; a run of
// several suites in one process has had other readers fill them.
TEST(IdentifyGlobalsTest, LoadTimeValues) {
    if (testing::UnitTest::GetInstance()->test_suite_to_run_count() > 1)
        GTEST_SKIP() << "load-time values: run this suite in a process of its own";
    for (const CImage& band : g_bandImg) {
        EXPECT_EQ(band.GetWidth(), 1);
        EXPECT_EQ(band.GetHeight(), 1);
        EXPECT_EQ(band.GetBitCount(), 8);
    }
    EXPECT_EQ(g_nConnectedDevice, 0);
    EXPECT_EQ(g_fLastRotationAngle, 0.0f);
    EXPECT_EQ(g_fIdFineAngle, 0.0f);
}

TEST(IdentifyGlobalsTest, Setters) {
    const int scale = g_nGliphsScale;
    fnQuindle_SetGliphsScale(3);
    EXPECT_EQ(g_nGliphsScale, 3);
    fnQuindle_SetGliphsScale(scale);

    const bool repeat = g_Canny.m_bPreventRepeat;
    fnQuindle_SetPreventRepeatContoursSw(true);
    EXPECT_TRUE(g_Canny.m_bPreventRepeat);
    fnQuindle_SetPreventRepeatContoursSw(false);
    EXPECT_FALSE(g_Canny.m_bPreventRepeat);
    g_Canny.SetPreventRepeatContoursSw(repeat);
}

TEST(IdentifyGlobalsTest, WipeImageDataStoresThePathOrOnlySwitches) {
    struct Step {
        const wchar_t* path;
        bool wipe;
        const wchar_t* storedPath;
        bool storedSwitch;
    } steps[] = {
        {L"", true, L"", false}, // nothing stored: the switch stays off
        {L"C:\\cards\\front.bmp", true, L"C:\\cards\\front.bmp", true},
        {L"", false, L"", false}, // an empty path with the switch off is stored
        {L"C:\\cards\\back.bmp", false, L"C:\\cards\\back.bmp", false},
        {L"", true, L"C:\\cards\\back.bmp", true}, // only the switch: on, since a path is stored
    };
    g_wipeImagePath = L"";
    g_bWipeImage = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.storedPath);
        fnQuindle_WipeImageData(CString(s.path), s.wipe);
        EXPECT_EQ(g_wipeImagePath, CString(s.storedPath));
        EXPECT_EQ(g_bWipeImage, s.storedSwitch);
    }
    g_wipeImagePath = L"";
    g_bWipeImage = false;
}
