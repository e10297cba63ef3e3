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
        int pixels; // a diagonal staircase of this many pixels, 8-connected only, ending at row 0
        int kept;   // from its bottom end
    };
    // The walk reaches the staircase at its bottom end; of 35 pixels the fill takes 20 and the remaining
    // 15 are a group of their own.
    const Case cases[] = {{"19", 19, 0}, {"20", 20, 20}, {"35 = 20 + 15", 35, 20}, {"single", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = gray(60, 60, [&](int x, int y) { return x == y + 2 && y < c.pixels ? 0 : 250; });
        ClearDotsLine(img, 20);
        EXPECT_EQ(inkCount(img), c.kept);
        for (int y = 0; y < c.pixels; ++y)
            EXPECT_EQ(px8(img, y + 2, y), y >= c.pixels - c.kept ? 0 : 250) << "row " << y;
    }
}

TEST(ClearDotsLineTest, RemovesRemaindersCutOffByTheFillLimit) {
    // Fills stop at 20 pixels. A vertical stroke is walked from its bottom pixel: each fill takes the next
    // 20 rows up, and a last part of fewer than 20 rows is a group of its own that goes. A horizontal stroke
    // is filled from its left end, and the walk skips the rest of its run: all of it stays. Small dots
    // beside the strokes go.
    struct Case {
        const char* name;
        bool vertical;
        int length;
        int removed; // pixels at the far end of the stroke (the top of a vertical one) that go
    };
    const Case cases[] = {
        {"vertical 95 = 4 x 20 + 15", true, 95, 15}, {"vertical 100 = 5 x 20", true, 100, 0},
        {"vertical 81 = 4 x 20 + 1", true, 81, 1},   {"vertical 19", true, 19, 19},
        {"vertical 39 = 20 + 19", true, 39, 19},     {"horizontal 50", false, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stroke ends at row 109 (vertical) or starts at column 5 of row 60 (horizontal).
        auto onStroke = [&](int x, int y) {
            return c.vertical ? x == 5 && y > 109 - c.length && y <= 109
                              : y == 60 && x >= 5 && x < 5 + c.length;
        };
        CImage img = gray(120, 120, [&](int x, int y) {
            const bool dot = (x >= 100 && x < 103 && y >= 100 && y < 103) || (x == 80 && y == 5);
            return onStroke(x, y) || dot ? 0 : 250;
        });
        ClearDotsLine(img, 20);
        EXPECT_EQ(inkCount(img), c.length - c.removed);
        for (int i = 0; i < c.length; ++i) {
            const int x = c.vertical ? 5 : 5 + i, y = c.vertical ? 109 - i : 60;
            EXPECT_EQ(px8(img, x, y), i >= c.length - c.removed ? 250 : 0) << "stroke pixel " << i;
        }
        EXPECT_EQ(px8(img, 101, 101), 250);
        EXPECT_EQ(px8(img, 80, 5), 250);
    }
}

TEST(ClearDotsLineTest, SizesAboveTheUsualQueueAndBadInput) {
    // Size 300: a 17 x 17 block (289) goes; of an 18 x 18 block (324) the first fill keeps 300 to 307
    // pixels around its bottom-left corner and the rest, a remainder under 300, goes.
    CImage img = gray(80, 40, [](int x, int y) {
        return (x >= 2 && x < 19 && y >= 2 && y < 19) || (x >= 40 && x < 58 && y >= 2 && y < 20) ? 0 : 250;
    });
    ClearDotsLine(img, 300);
    EXPECT_GE(inkCount(img), 300);
    EXPECT_LE(inkCount(img), 307);
    EXPECT_EQ(px8(img, 45, 5), 0);
    EXPECT_EQ(px8(img, 10, 10), 250);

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
