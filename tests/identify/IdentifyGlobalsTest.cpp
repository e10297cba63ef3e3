// The identification settings the filters share: their load-time values and the two setters.
#include "identify/IdentifyGlobals.h"

#include "QuindleIdentify.h"
#include "imaging/edges/Canny.h"

#include <gtest/gtest.h>

TEST(IdentifyGlobalsTest, LoadTimeValues) {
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
