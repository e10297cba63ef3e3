// Painting of selected spots: paths, linked edge chains, feature points in both layouts, and the bounds.
#include "contours/CContours.h"

#include "imaging/ImageFixtures.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;
using namespace spot_fixtures;

namespace {

int countValue(const CImage& img, BYTE v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += px8(img, x, y) == v;
    return n;
}

} // namespace

TEST(CContoursPaintTest, SelectedSpotsArePaintedAlongTheirPaths) {
    auto store = makeStore();
    // A closed outer square, an open inner line of kind 13, and a closed inner spot.
    const int square = addRawSpot(*store, 0, 2, 2, codes("RRRDDDLLLUUU"));
    store->pSpots[0][square].Flags = SF_CLOSED | SF_OUTER;
    const int line = addRawSpot(*store, 0, 10, 1, codes("DDDD3"));
    store->pSpots[0][line].Kind = 13;
    const int hole = addRawSpot(*store, 0, 14, 6, codes("RDLU"));
    store->pSpots[0][hole].Flags = SF_CLOSED | SF_INNER;

    struct Case {
        const char* name;
        int select, mask;
        int outerCount, innerCount; // pixels painted 200 and 100
    };
    const Case cases[] = {
        // Flag 1: exactly the closed spots, each pixel of the path and the one after the last code.
        {"closed spots by flag", -1, 0x1, 12, 4},
        {"kind 13", 13, 0, 0, 6},
        {"no flag matches", -1, 0x40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = constant(20, 12, 0);
        store->Draw_Selected_Contours(0, c.select, c.mask, img, 200, 100);
        EXPECT_EQ(countValue(img, 200), c.outerCount);
        EXPECT_EQ(countValue(img, 100), c.innerCount);
    }
    CImage img = constant(20, 12, 0);
    store->Draw_Selected_Contours(0, 13, 0, img, 200, 100);
    EXPECT_EQ(px8(img, 10, 1), 100);
    EXPECT_EQ(px8(img, 10, 5), 100);
    EXPECT_EQ(px8(img, 11, 6), 100) << "the pixel after the last code";

    // Other depths, bad buffers and starts outside the image are left alone; paths running out of the
    // image are clipped.
    CImage colour = noise(20, 12, 24, 1);
    const CImage before(colour);
    store->Draw_Selected_Contours(0, -1, 0x1, colour, 200, 100);
    EXPECT_TRUE(samePixels(colour, before));
    CImage small = constant(4, 4, 0);
    store->Draw_Selected_Contours(7, -1, 0x1, small, 200, 100);
    store->Draw_Selected_Contours(-1, -1, 0x1, small, 200, 100);
    store->Draw_Selected_Contours(0, 13, 0, small, 200, 100); // starts at x 10: skipped
    EXPECT_EQ(countValue(small, 0), 16);
    store->Draw_Selected_Contours(0, -1, 0x1, small, 200, 100); // the square runs out at x 4 and y 4
    EXPECT_EQ(countValue(small, 200), 3);
}

TEST(CContoursPaintTest, LinkedEdgeChainsComeWithTheirLevel) {
    auto store = makeStore();
    const int a = addRawSpot(*store, 1, 1, 1, codes("RR"));
    const int b = addRawSpot(*store, 1, 1, 3, codes("RR"));
    const int c = addRawSpot(*store, 1, 1, 5, codes("RR"));
    SPOT_INFO* s = store->pSpots[1];
    s[a].Flags = 0x4000000;
    s[a].Level = 3;
    s[a].StartLink = static_cast<INT16>(b);
    s[b].StartLink = static_cast<INT16>(c);
    s[c].StartLink = static_cast<INT16>(a); // a loop back: each spot once

    CImage img = constant(8, 8, 0);
    store->Draw_Selected_Contours(1, -1, 0x4000000, img, 250, 250);
    EXPECT_EQ(countValue(img, 250), 9);

    s[a].Level = 2;
    img = constant(8, 8, 0);
    store->Draw_Selected_Contours(1, -1, 0x4000000, img, 250, 250);
    EXPECT_EQ(countValue(img, 250), 6) << "Level spots in all";

    s[a].Level = 9;
    s[b].StartLink = -1;
    img = constant(8, 8, 0);
    store->Draw_Selected_Contours(1, -1, 0x4000000, img, 250, 250);
    EXPECT_EQ(countValue(img, 250), 6) << "a negative link ends the chain";
}

TEST(CContoursPaintTest, FeaturePointsInBothLayouts) {
    auto store = makeStore();
    const int inner = addRawSpot(*store, 2, 1, 1, codes("R"));
    const int open = addRawSpot(*store, 2, 1, 1, codes("R"));
    SPOT_INFO* s = store->pSpots[2];
    s[inner].Flags = SF_CLOSED | SF_INNER;
    s[open].Flags = 0x4000000;

    // Min/max layout (the default): records by index, rounded; a maximum one above the base value.
    PATH_MINMAX* mm = store->MinMaxPoints(2);
    mm[0] = PATH_MINMAX{};
    mm[0].X = 3.4f;
    mm[0].Y = 2.6f;
    mm[0].Flags = 1; // minimum
    mm[1] = PATH_MINMAX{};
    mm[1].X = 5.0f;
    mm[1].Y = 5.0f; // maximum
    mm[2] = PATH_MINMAX{};
    mm[2].X = 7.0f;
    mm[2].Y = 1.0f;
    mm[2].Flags = 1;
    s[inner].FirstCorner.index = 0;
    s[inner].nCorners = 2;
    s[open].FirstCorner.index = 2;
    s[open].nCorners = 1;
    ASSERT_EQ(store->cornerByPointer, 0);
    CImage img = constant(10, 10, 0);
    store->Draw_Corners(2, -1, 0x4000001, img, 20, 40, 60);
    EXPECT_EQ(px8(img, 3, 3), 20);
    EXPECT_EQ(px8(img, 5, 5), 21);
    EXPECT_EQ(px8(img, 7, 1), 60);
    EXPECT_EQ(countValue(img, 0), 97);

    // An index past the array, or a count running past it, reads nothing beyond.
    s[open].FirstCorner.index = store->cornerCap[2];
    s[inner].FirstCorner.index = store->cornerCap[2] - 1;
    s[inner].nCorners = 1000;
    mm[store->cornerCap[2] - 1] = PATH_MINMAX{};
    mm[store->cornerCap[2] - 1].X = 9.0f;
    img = constant(10, 10, 0);
    store->Draw_Corners(2, -1, 0x4000001, img, 20, 40, 60);
    EXPECT_EQ(px8(img, 9, 0), 21);
    EXPECT_EQ(countValue(img, 0), 99);

    // Corner layout: records through the spot's pointer, the first in the base value, the rest one more.
    store->cornerByPointer = 1;
    CORNER_POINT* cp = store->CornerPoints(2);
    cp[0] = CORNER_POINT{2.0f, 2.0f, 0, 0, 0, 0};
    cp[1] = CORNER_POINT{4.0f, 2.0f, 0, 0, 0, 1};
    cp[2] = CORNER_POINT{6.0f, 2.0f, 0, 0, 0, 2};
    s[inner].FirstCorner.pointer = cp;
    s[inner].nCorners = 3;
    s[open].FirstCorner.pointer = nullptr;
    img = constant(10, 10, 0);
    store->Draw_Corners(2, -1, 0x4000001, img, 20, 40, 60);
    EXPECT_EQ(px8(img, 2, 2), 20);
    EXPECT_EQ(px8(img, 4, 2), 21);
    EXPECT_EQ(px8(img, 6, 2), 21);
    EXPECT_EQ(countValue(img, 0), 97);
    // A pointer outside the store's array is not followed.
    CORNER_POINT foreign[1] = {{1.0f, 1.0f, 0, 0, 0, 0}};
    s[inner].FirstCorner.pointer = foreign;
    img = constant(10, 10, 0);
    store->Draw_Corners(2, -1, 0x4000001, img, 20, 40, 60);
    EXPECT_EQ(countValue(img, 0), 100);
}
