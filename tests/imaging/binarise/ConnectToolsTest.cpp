// Gap bridging between stroke ends and the bounded removal of small dark groups, on drawn strokes,
// dots and blobs.
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Ink 0 on paper 250 from rows of '#' and '.'.
CImage picture(const std::vector<std::string>& rows) {
    return gray(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), [&](int x, int y) {
        return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 0 : 250;
    });
}

int inkCount(const CImage& img) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += px8(img, x, y) < 128;
    return n;
}

} // namespace

TEST(ImageConnectTest, BridgesGapsOfOneAndTwoColumnsButNotThree) {
    struct Case {
        int gap;
        bool bridged;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        // Two strokes three rows thick, columns 4..14 and from 15 + gap on, and a lone dot.
        auto stroke = [&](int x, int y) {
            return y >= 8 && y <= 10 && ((x >= 4 && x <= 14) || (x >= 15 + c.gap && x <= 34));
        };
        CImage img =
            gray(40, 20, [&](int x, int y) { return stroke(x, y) || (x == 25 && y == 3) ? 0 : 250; });
        ImageConnect(img);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool gapPixel = y >= 8 && y <= 10 && x >= 15 && x < 15 + c.gap;
                const int want = stroke(x, y) || (gapPixel && c.bridged) ? 0 : 250;
                ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
            }
    }
}

TEST(ImageConnectTest, BridgesDiagonalGapsAndLeavesOtherDepths) {
    CImage img = picture({
        "............",
        "............",
        "............",
        "...#........",
        "....#.......",
        "............",
        "......#.....",
        ".......#....",
        "............",
        "............",
        "............",
    });
    ImageConnect(img);
    EXPECT_EQ(px8(img, 5, 5), 0);
    EXPECT_EQ(inkCount(img), 5);

    CImage colour(20, 20, 24);
    const CImage before = colour;
    ImageConnect(colour);
    EXPECT_TRUE(samePixels(colour, before));
}

TEST(ClearDotsLineTest, RemovesEightConnectedGroupsBelowTheSize) {
    struct Case {
        const char* name;
        int pixels; // a diagonal staircase of this many pixels, 8-connected only
        bool kept;
    };
    const Case cases[] = {{"19", 19, false}, {"20", 20, true}, {"35", 35, true}, {"single", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = gray(60, 60, [&](int x, int y) { return x == y + 2 && y < c.pixels ? 0 : 250; });
        ClearDotsLine(img, 20);
        EXPECT_EQ(inkCount(img), c.kept ? c.pixels : 0);
        if (!c.kept) {
            EXPECT_EQ(px8(img, 2, 0), 250);
        }
    }
}

TEST(ClearDotsLineTest, KeepsEveryPartOfLargeShapes) {
    // Fills stop at 20 pixels; the parts they do not reach still belong to the large shape: a stroke of
    // 95 rows (4 x 20 and a rest of 15), a thick block, a ring and an L, beside small dots that go.
    CImage img = gray(120, 120, [](int x, int y) {
        const bool stroke = x == 5 && y >= 10 && y < 105;
        const bool block = x >= 20 && x < 40 && y >= 20 && y < 37;
        const bool ring = x >= 50 && x < 70 && y >= 50 && y < 70 && !(x >= 52 && x < 68 && y >= 52 && y < 68);
        const bool ell = (x == 90 && y >= 10 && y < 60) || (y == 59 && x >= 90 && x < 115);
        const bool dot = (x >= 100 && x < 103 && y >= 100 && y < 103) || (x == 80 && y == 5);
        return stroke || block || ring || ell || dot ? 0 : 250;
    });
    const int dots = 10;
    const int before = inkCount(img);
    ClearDotsLine(img, 20);
    EXPECT_EQ(inkCount(img), before - dots);
    EXPECT_EQ(px8(img, 5, 104), 0);
    EXPECT_EQ(px8(img, 101, 101), 250);
}

TEST(ClearDotsLineTest, SizesAboveTheUsualQueueAndBadInput) {
    // Size 300: a 17 x 17 block (289) goes, an 18 x 18 block (324) stays.
    CImage img = gray(80, 40, [](int x, int y) {
        return (x >= 2 && x < 19 && y >= 2 && y < 19) || (x >= 40 && x < 58 && y >= 2 && y < 20) ? 0 : 250;
    });
    ClearDotsLine(img, 300);
    EXPECT_EQ(inkCount(img), 18 * 18);
    EXPECT_EQ(px8(img, 45, 5), 0);

    CImage colour(20, 20, 24);
    CImage empty;
    CImage dots = gray(10, 10, [](int x, int y) { return (x + y) % 4 == 0 ? 0 : 250; });
    const CImage dotsBefore = dots;
    ClearDotsLine(dots, 0);
    EXPECT_TRUE(samePixels(dots, dotsBefore));
    for (CImage* i : {&colour, &empty}) {
        const CImage b = *i;
        ClearDotsLine(*i, 20);
        EXPECT_TRUE(samePixels(*i, b));
    }
}
