// Flood fills with stop values and reaches, fills inside spot boxes, fills around spot contours, and
// glyph shapes rebuilt from closed chains of the contour store, on drawn walls, squares and rings.
#include "QuindleBinarise.h"

#include "CContours.h"
#include "Trace.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Chain codes around the pixels of the inclusive rectangle, clockwise from its top-left pixel.
std::vector<BYTE> rectangleCodes(int l, int t, int r, int b) {
    return spot_fixtures::codes(
        std::string(static_cast<size_t>(r - l), 'R') + std::string(static_cast<size_t>(b - t), 'D') +
        std::string(static_cast<size_t>(r - l), 'L') + std::string(static_cast<size_t>(b - t), 'U'));
}

// A closed spot around the rectangle in buffer buf, with kind 13 and the closed and traced flags.
int addRectangleSpot(CContours& store, int buf, int l, int t, int r, int b) {
    const int i = spot_fixtures::addRawSpot(store, buf, l, t, rectangleCodes(l, t, r, b));
    SPOT_INFO& s = store.pSpots[buf][i];
    s.Left = static_cast<UINT16>(l), s.Right = static_cast<UINT16>(r);
    s.Top = static_cast<UINT16>(t), s.Bottom = static_cast<UINT16>(b);
    s.Level = 1;
    s.Kind = 13;
    s.Flags = SF_CLOSED | SF_TRACED | SF_OUTER;
    return i;
}

} // namespace

TEST(FillImageTest, StopValuesBlockWithinTheReach) {
    // A wall of value 7 at column 10; the seed on the bottom row (row 0 counts from the bottom).
    struct Case {
        const char* name;
        int reach;
        int lastFilledColumn;
    };
    const Case cases[] = {{"reach 0", 0, 9}, {"reach 2", 2, 7}, {"no reach", -1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = gray(20, 6, [](int x, int) { return x == 10 ? 7 : 100; });
        FillImage(img, 2, 0, 200, 7, c.reach);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 20; ++x) {
                const int want = x <= c.lastFilledColumn ? 200 : (x == 10 ? 7 : 100);
                ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
            }
    }
}

TEST(FillImageTest, SeedRowCountsFromTheBottomAndBadSeedsFillNothing) {
    // Two chambers split by a wall on row 3: row 1 from the bottom lies in the lower one.
    CImage img = gray(10, 8, [](int, int y) { return y == 3 ? 7 : 100; });
    FillImage(img, 4, 1, 200, 7, 0);
    EXPECT_EQ(px8(img, 4, 7), 200);
    EXPECT_EQ(px8(img, 0, 7), 200); // the bottom-left corner is filled too
    EXPECT_EQ(px8(img, 4, 0), 100);
    const CImage before = img;
    for (const auto& seed : {std::pair{-1, 0}, std::pair{10, 0}, std::pair{0, 8}, std::pair{0, -3}}) {
        FillImage(img, seed.first, seed.second, 50, 7, 0);
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage colour(10, 10, 24);
    const CImage colourBefore = colour;
    FillImage(colour, 1, 1, 50, 7, 0);
    EXPECT_TRUE(samePixels(colour, colourBefore));
}

TEST(FillSpotAreaTest, FillsBelowTheValueInsideTheBox) {
    // Box 5..14 x 5..14; inside it a bright bar (230) on column 9 parts the box; the fill value is 200.
    CImage img = gray(30, 30, [](int x, int y) { return x == 9 && y >= 3 && y <= 16 ? 230 : 100; });
    SPOT_INFO spot{};
    spot.StartX = 6, spot.StartY = 6;
    spot.Left = 5, spot.Right = 14, spot.Top = 5, spot.Bottom = 14;
    const CImage before = img;
    std::vector<int> queue(100);
    EXPECT_EQ(FillSpotArea(img, &spot, 200, queue.data(), false), 40);
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_EQ(FillSpotArea(img, &spot, 200, nullptr, true), 40);
    EXPECT_EQ(px8(img, 8, 14), 200);
    EXPECT_EQ(px8(img, 10, 10), 100);
    EXPECT_EQ(px8(img, 4, 6), 100);
    EXPECT_EQ(countValue(img, 200), 40);

    // A box reaching past the image is clipped; a start outside the image fills nothing.
    CImage small = constant(8, 8, 10);
    spot.StartX = 7, spot.StartY = 7, spot.Left = 0, spot.Right = 500, spot.Top = 0, spot.Bottom = 500;
    EXPECT_EQ(FillSpotArea(small, &spot, 20, nullptr, true), 64);
    spot.StartX = 20;
    EXPECT_EQ(FillSpotArea(small, &spot, 200, nullptr, true), 0);
    EXPECT_EQ(FillSpotArea(small, nullptr, 200, nullptr, true), 0);
}

TEST(FillSpotArea2Test, FillsFromTheContourOnlyAgainstTheBorder) {
    auto store = spot_fixtures::makeStore();
    store->ReInitializMem(100, 64);
    // Contour pixels 247 around the square 5..14; inside 0; outside 249 (case a) or 0 (case b).
    for (const int outside : {249, 0}) {
        SCOPED_TRACE(outside);
        store->nSpots[0] = 0;
        const int s = addRectangleSpot(*store, 0, 5, 5, 14, 14);
        CImage img = gray(20, 20, [&](int x, int y) {
            if (x >= 5 && x <= 14 && y >= 5 && y <= 14)
                return x == 5 || x == 14 || y == 5 || y == 14 ? 247 : 0;
            return outside;
        });
        const CImage before = img;
        std::vector<xyOff> queue(400);
        const int length = 36 + 1;
        const int result = FillSpotArea2(img, store->pSpots[0], s, 0, 50, 249, queue.data());
        if (outside == 249) {
            EXPECT_EQ(result, length);
            EXPECT_EQ(countValue(img, 50), 64);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(samePixels(img, before));
        }
        EXPECT_EQ(FillSpotArea2(img, store->pSpots[0], s, 50, 50, 249, queue.data()), 0);
        EXPECT_EQ(FillSpotArea2(img, store->pSpots[0], s, 0, 50, 249, nullptr), 0);
    }
}

TEST(ImageFillCountorsBlobsTest, RebuildsBodiesAndHolesOfDrawnGlyphs) {
    // A solid square and a ring (an "O" with a square hole), as closed chains of buffer 2.
    mainContours.ReInitializMem(4000, 1024);
    mainContours.nSpots[2] = 0;
    addRectangleSpot(mainContours, 2, 22, 12, 43, 33); // the ring's hole boundary first
    addRectangleSpot(mainContours, 2, 4, 4, 13, 13);
    addRectangleSpot(mainContours, 2, 20, 10, 45, 35);
    mainContours.pSpots[2][0].Flags = SF_CLOSED | SF_TRACED | SF_INNER;
    CImage img(50, 40, 8);
    {
        TraceCapture trace;
        ImageFillCountorsBlobs(img, 2);
        EXPECT_TRUE(trace.contains("Fill Time = "));
    }
    mainContours.nSpots[2] = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            auto onRect = [&](int l, int t, int r, int b) {
                return x >= l && x <= r && y >= t && y <= b && (x == l || x == r || y == t || y == b);
            };
            auto inRect = [&](int l, int t, int r, int b) { return x > l && x < r && y > t && y < b; };
            int want = 249;
            if (onRect(4, 4, 13, 13) || onRect(20, 10, 45, 35) || onRect(22, 12, 43, 33))
                want = 247;
            else if (inRect(4, 4, 13, 13) || (inRect(20, 10, 45, 35) && !inRect(22, 12, 43, 33)))
                want = 0;
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
}
