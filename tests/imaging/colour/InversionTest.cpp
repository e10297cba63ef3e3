// Inversion tests of field areas: the spot-based and the grey-level judgement of light text on a dark
// ground, and the inversion of whole 8-bit fields with its half-and-half threshold and edge cleaning.
#include "QuindleColour.h"

#include "CContours.h"
#include "imaging/ImageFixtures.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// A 24-bit image of ground `ground` with a text block of value `ink` in every band.
CImage colourField(int ground, int ink) {
    CImage img(60, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                px24(img, x, y, c) = static_cast<BYTE>(x >= 10 && x < 50 && y >= 10 && y < 20 ? ink : ground);
    return img;
}

// Spots written straight into buffer 0 of the global store, cleared again when the test ends.
class NeedInvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainContours.ReInitializMem(4000, 1024);
        mainContours.nSpots[0] = 0;
    }
    void TearDown() override { mainContours.nSpots[0] = 0; }
    // A traced spot with the given box and path length (the path itself is not read).
    void addSpot(int left, int top, int right, int bottom, int pathLen, bool inner) {
        const int i =
            spot_fixtures::addRawSpot(mainContours, 0, left, top, std::vector<BYTE>(pathLen, kCodeRight));
        SPOT_INFO& s = mainContours.pSpots[0][i];
        s.Left = static_cast<UINT16>(left), s.Right = static_cast<UINT16>(right);
        s.Top = static_cast<UINT16>(top), s.Bottom = static_cast<UINT16>(bottom);
        s.Level = 1;
        s.Flags = SF_TRACED | SF_CLOSED | (inner ? SF_INNER : SF_OUTER);
    }
};

} // namespace

TEST_F(NeedInvertTest, InnerContoursOutweighingOuterOnesMeanLightText) {
    CImage img(200, 100, 8);
    const RECT area{20, 20, 120, 60};
    unsigned char buf0[3] = {1, 0, 0};
    unsigned char none[3] = {0, 0, 0};
    addSpot(30, 30, 40, 45, 50, true);
    addSpot(50, 30, 60, 45, 50, true);
    addSpot(70, 30, 80, 45, 60, false);
    EXPECT_TRUE(Need_Invert(img, area, buf0));
    EXPECT_FALSE(Need_Invert(img, area, none));
    EXPECT_FALSE(Need_Invert(img, area, nullptr));

    // More outer perimeter, a spot outside the area and the area's own frame (as long as its border)
    // all leave the answer at dark text.
    addSpot(90, 30, 100, 45, 50, false);
    EXPECT_FALSE(Need_Invert(img, area, buf0));
    mainContours.nSpots[0] = 0;
    addSpot(30, 30, 40, 45, 20, true);
    addSpot(130, 30, 140, 45, 200, true);           // right of the area
    addSpot(19, 19, 121, 61, 2 * (102 + 42), true); // the frame of the area
    addSpot(50, 30, 60, 45, 10, false);
    EXPECT_TRUE(Need_Invert(img, area, buf0));
    mainContours.nSpots[0] = 0;
    addSpot(19, 19, 121, 61, 2 * (102 + 42), true);
    addSpot(50, 30, 60, 45, 10, false);
    EXPECT_FALSE(Need_Invert(img, area, buf0));
}

TEST_F(NeedInvertTest, AreasMissingTheImageAnswerFalse) {
    CImage img(200, 100, 8);
    unsigned char buf0[3] = {1, 0, 0};
    addSpot(30, 30, 40, 45, 50, true);
    for (const RECT& r : {RECT{300, 300, 400, 400}, RECT{-500, -500, -300, -300}, RECT{80, 60, 20, 20}}) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
        EXPECT_FALSE(Need_Invert(img, r, buf0));
    }
}

TEST(NeedInvertOrgTest, JudgesEachSelectedBandByItsBackground) {
    unsigned char all[3] = {1, 1, 1};
    unsigned char none[3] = {0, 0, 0};
    CImage light = colourField(30, 230);
    CImage dark = colourField(230, 30);
    const RECT area{0, 0, 59, 29};
    EXPECT_TRUE(Need_Invert_Org(light, area, all));
    EXPECT_FALSE(Need_Invert_Org(dark, area, all));
    EXPECT_FALSE(Need_Invert_Org(light, area, none));
    EXPECT_FALSE(Need_Invert_Org(light, area, nullptr));

    // Only the red band is light on dark: selecting it alone answers true, blue alone false.
    CImage mixed = colourField(230, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            px24(mixed, x, y, 2) = static_cast<BYTE>(255 - px24(mixed, x, y, 2));
    unsigned char red[3] = {0, 0, 1}, blue[3] = {1, 0, 0};
    EXPECT_TRUE(Need_Invert_Org(mixed, area, red));
    EXPECT_FALSE(Need_Invert_Org(mixed, area, blue));
}

TEST(NeedInvertOrgTest, BadDepthsAndAreasAnswerFalse) {
    unsigned char all[3] = {1, 1, 1};
    CImage light = colourField(30, 230);
    CImage grey(60, 30, 8);
    CImage empty;
    EXPECT_FALSE(Need_Invert_Org(grey, RECT{0, 0, 59, 29}, all));
    EXPECT_FALSE(Need_Invert_Org(empty, RECT{0, 0, 59, 29}, all));
    for (const RECT& r : {RECT{100, 100, 200, 200}, RECT{-90, -90, -10, -10}, RECT{40, 20, 10, 5}}) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
        EXPECT_FALSE(Need_Invert_Org(light, r, all));
    }
    // Areas reaching past the bottom and right edges are clipped: a plain strip of ground along them is
    // not light text.
    EXPECT_FALSE(Need_Invert_Org(light, RECT{10, 29, 80, 45}, all));
    EXPECT_FALSE(Need_Invert_Org(light, RECT{59, 0, 90, 5}, all));
}

TEST(IfNeedInvertDoTest, WhiteTextOnBlackIsInvertedAndItsEdgesCleaned) {
    // Black field with white text; column 0 holds dark pixels that stay dark after the inversion
    // (light in the source) and column 1 some too, column W-1 is clean, column W-2 is not looked at.
    CImage img = gray(40, 20, [](int x, int y) {
        if (x == 0 && y % 3 == 0)
            return 240;
        if (x == 1 && y == 5)
            return 200;
        if (x == 38 && y == 7)
            return 220;
        return x >= 10 && x < 30 && y >= 6 && y < 14 ? 250 : 10;
    });
    If_Need_Invert_Do(img);
    EXPECT_EQ(px8(img, 15, 10), 5); // text now dark
    EXPECT_EQ(px8(img, 5, 3), 245); // ground now light
    EXPECT_EQ(px8(img, 0, 3), 255); // dark edge pixels cleared
    EXPECT_EQ(px8(img, 1, 5), 255);
    EXPECT_EQ(px8(img, 38, 7), 35); // column W-1 was clean, so W-2 keeps its pixels
    EXPECT_EQ(px8(img, 39, 7), 245);

    CImage text = gray(40, 20, [](int x, int y) { return x >= 10 && x < 30 && y >= 6 && y < 14 ? 10 : 250; });
    const CImage before = text;
    If_Need_Invert_Do(text);
    EXPECT_TRUE(samePixels(text, before));
}

TEST(IfNeedInvertDoTest, ExactlyHalfDarkIsNotInverted) {
    // The judged pixels are rows and columns 2..(size - 3): a 24 x 14 image judges 20 x 10 = 200 pixels.
    struct Case {
        const char* name;
        int darkPixels;
        bool inverted;
    };
    const Case cases[] = {{"half dark", 100, false}, {"one more than half", 101, true}, {"fewer", 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int k = 0;
        CImage img(24, 14, 8);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool judged = x >= 2 && x <= 21 && y >= 2 && y <= 11;
                px8(img, x, y) = static_cast<BYTE>(judged && k++ < c.darkPixels ? 0 : 250);
            }
        If_Need_Invert_Do(img);
        EXPECT_EQ(px8(img, 5, 0) == 5, c.inverted);
    }
}

TEST(IfNeedInvertDoTest, OtherDepthsAndTinyImagesAreLeftAlone) {
    CImage colour(20, 20, 24);
    CImage tiny = constant(4, 4, 0);
    CImage empty;
    for (CImage* img : {&colour, &tiny, &empty}) {
        const CImage before = *img;
        If_Need_Invert_Do(*img);
        EXPECT_TRUE(samePixels(*img, before));
    }
}
