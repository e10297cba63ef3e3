// The walk over the chains the slope filter cancelled, on chains set into the contour store.
#include "QuindleDocuments.h"

#include "CContours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Right lies 100 past left and the rows are fixed, so a test can tell chains apart by the left
// edge alone.
CHAIN_INFO chain(int stat, int chars, float grad, float slope, int left) {
    CHAIN_INFO c{};
    c.Stat = static_cast<UINT8>(stat);
    c.nChars = static_cast<INT16>(chars);
    c.GradAv = grad;
    c.Slope = slope;
    c.Left = static_cast<INT16>(left);
    c.Right = static_cast<INT16>(left + 100);
    c.Top = 20;
    c.Bottom = 40;
    return c;
}

TEST(ShipLabelLinesTest, SloppyChainsAreWalkedInOrder) {
    mainContours.ReInitializMem(5000, 2048);
    const int b = 2;
    mainContours.firstChain[b] = 0;
    // With at least 3 characters and a gradient of 20 asked for, entries 0 and 4 pass; entry 1
    // fails because its state is not the sloped one.
    mainContours.pChains[b][0] = chain(kChainSloped, 5, 40.0f, 0.2f, 10);
    mainContours.pChains[b][1] = chain(kChainValid, 9, 90.0f, 0.0f, 200);
    mainContours.pChains[b][2] = chain(kChainSloped, 2, 90.0f, 0.3f, 300); // too few characters
    mainContours.pChains[b][3] = chain(kChainSloped, 4, 10.0f, 0.3f, 400); // too weak
    mainContours.pChains[b][4] = chain(kChainSloped, 6, 60.0f, -0.25f, 500);
    mainContours.nChains[b] = 5;

    RECT box{};
    float angle = 0.0f;
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(0, b, 3, 20.0f, box, angle), 0);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 110);
    // The angle is in degrees: atan(0.2) is about 0.197 radians, and times 57.29578 that is about
    // 11.3.
    EXPECT_NEAR(angle, std::atan(0.2f) * 57.29578f, 1e-3f);
    // The result numbers the accepted chains, so it is 1 although this chain sits at store index
    // 4.
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(1, b, 3, 20.0f, box, angle), 1);
    EXPECT_EQ(box.left, 500);
    EXPECT_LT(angle, 0.0f);
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(2, b, 3, 20.0f, box, angle), -1);
    // From 0 again the walk starts over.
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(0, b, 3, 20.0f, box, angle), 0);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(0, 7, 3, 20.0f, box, angle), -1);
    EXPECT_EQ(fnQuindle_GetNextSloppyChain(0, -1, 3, 20.0f, box, angle), -1);
    // The store is global, so the count is cleared to keep these chains out of later tests.
    mainContours.nChains[b] = 0;
}

} // namespace
