// Frame removal, envelope growth, diagonal widening and the zero expansion of one byte plane, on drawn
// fields.
#include "QuindleBinarise.h"

#include "imaging/ImageFixtures.h"
#include "imaging/binarise/FramesEnvelopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;
using quindle::binarise::FindProfilePeaks;

namespace {

TEST(FramesEnvelopesTest, ProfilePeaks) {
    struct Case {
        const char* name;
        std::vector<int> profile;
        int maxPeaks;
        std::vector<int> positions; // of the slots written
        int result;
    } cases[] = {
        {"two isolated", {0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0}, 20, {2, 11}, 2},
        {"greater within three", {0, 5, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0}, 20, {3}, 1},
        {"equal at five", {0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 20, {}, 0},
        {"equal within three: both", {0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0}, 20, {2}, 1},
        {"zeros only", {0, 0, 0, 0}, 20, {}, 0},
        {"last slot overwritten",
         {8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8},
         2,
         {0, 24},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int values[20], positions[20];
        std::fill(std::begin(positions), std::end(positions), -1);
        const int n = FindProfilePeaks(c.profile.data(), static_cast<int>(c.profile.size()), values,
                                       positions, c.maxPeaks);
        EXPECT_EQ(n, c.result);
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(positions[i], c.positions[i]) << "slot " << i;
        // The slot after those written is untouched.
        EXPECT_EQ(positions[c.positions.size()], -1);
    }
}

// A white field of 120 x 60 with a one-pixel frame at columns 3 and 116, rows 3 and 56, and three blocks
// of text (6 x 10) inside.
CImage framedField() {
    CImage img = constant(120, 60, 255);
    for (int x = 3; x <= 116; ++x)
        px8(img, x, 3) = px8(img, x, 56) = 0;
    for (int y = 3; y <= 56; ++y)
        px8(img, 3, y) = px8(img, 116, y) = 0;
    for (int c = 0; c < 3; ++c)
        for (int y = 20; y < 30; ++y)
            for (int x = 30 + 20 * c; x < 36 + 20 * c; ++x)
                px8(img, x, y) = 20;
    return img;
}

bool isText(int x, int y) {
    return y >= 20 && y < 30 && x >= 30 && x < 86 && (x - 30) % 20 < 6;
}

TEST(FramesEnvelopesTest, FrameIsErasedAndTextKept) {
    CImage img = framedField();
    // A stroke leaving the frame into the field goes with the frame.
    for (int x = 4; x < 20; ++x)
        px8(img, x, 45) = 60;
    fnQuindle_Remove_Frames(img, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(px8(img, x, y), isText(x, y) ? 20 : 255) << x << "," << y;
}

TEST(FramesEnvelopesTest, TwoColumnPeaksGiveOneFrameColumn) {
    struct Case {
        const char* name;
        int leftRows, rightRows; // rows 0 .. n - 1 of each line are drawn
        bool leftErased, rightErased;
    } cases[] = {{"equal peaks: the right one", 60, 60, false, true},
                 {"first greater: the left one", 60, 50, true, false},
                 {"second greater: the right one", 50, 60, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = constant(100, 60, 250);
        for (int y = 0; y < c.leftRows; ++y)
            px8(img, 10, y) = 0;
        for (int y = 0; y < c.rightRows; ++y)
            px8(img, 90, y) = 0;
        fnQuindle_Remove_Frames(img, 8);
        EXPECT_EQ(px8(img, 10, 20), c.leftErased ? 255 : 0);
        EXPECT_EQ(px8(img, 90, 20), c.rightErased ? 255 : 0);
    }
}

TEST(FramesEnvelopesTest, NoFrameOrOtherDepthChangesNothing) {
    // Blocks of text 8 columns wide: their flat counts make no peaks (an equal count always lies 4 to 7
    // columns away), and without long rows or columns nothing is a frame line.
    CImage text = constant(120, 60, 255);
    for (int c = 0; c < 3; ++c)
        for (int y = 20; y < 30; ++y)
            for (int x = 30 + 20 * c; x < 38 + 20 * c; ++x)
                px8(text, x, y) = 20;
    const CImage textSource(text);
    fnQuindle_Remove_Frames(text, 8);
    EXPECT_TRUE(samePixels(text, textSource));

    const CImage colour = noise(40, 30, 24, 8);
    CImage c(colour);
    fnQuindle_Remove_Frames(c, 8);
    EXPECT_TRUE(samePixels(c, colour));
    for (int side : {1, 2, 3}) {
        SCOPED_TRACE(side);
        const CImage small = noise(side, side, 8, side);
        CImage s(small);
        fnQuindle_Remove_Frames(s, 20);
    }
}

TEST(FramesEnvelopesTest, EnvelopeGrowsByOnePixelInsideTheBorder) {
    CImage img = constant(12, 10, 200);
    px8(img, 5, 5) = 100;
    px8(img, 0, 3) = 100; // on the border: its neighbours grow, the border keeps its values
    fnQuindle_ClearImgEnvalope(img, 100);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool grown =
                (std::abs(x - 5) + std::abs(y - 5) <= 1) || (x == 0 && y == 3) || (x == 1 && y == 3);
            ASSERT_EQ(px8(img, x, y), grown ? 100 : 200) << x << "," << y;
        }
    }
    CImage same = constant(12, 10, 44);
    const CImage before(same);
    fnQuindle_ClearImgEnvalope(same, 300); // no pixel can equal it
    fnQuindle_ClearImgEnvalope(same, -1);
    EXPECT_TRUE(samePixels(same, before));
    CImage mono(40, 4, 1);
    fnQuindle_ClearImgEnvalope(mono, 0);
}

TEST(FramesEnvelopesTest, WideningAlongTheDiagonal) {
    CImage img = constant(20, 20, 255);
    px8(img, 10, 10) = 90;
    px8(img, 1, 1) = 90; // within r of the edge: not widened
    CImage r0(img);
    fnQuindle_WideImg(r0, 0);
    EXPECT_EQ(px8(r0, 10, 10), 0);
    EXPECT_EQ(px8(r0, 1, 1), 0);
    EXPECT_EQ(px8(r0, 11, 9), 255);

    fnQuindle_WideImg(img, 2);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            int expected = 255;
            if (x + y == 20 && x >= 8 && x <= 12)
                expected = 0;
            if (x == 1 && y == 1)
                expected = 90;
            ASSERT_EQ(px8(img, x, y), expected) << x << "," << y;
        }
    }
    const CImage before(img);
    fnQuindle_WideImg(img, -1);
    EXPECT_TRUE(samePixels(img, before));
}

// A 24-bit image whose plane 1 is 100 and whose other planes are 7 and 9.
CImage planes(int w, int h) {
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px24(img, x, y, 0) = 7;
            px24(img, x, y, 1) = 100;
            px24(img, x, y, 2) = 9;
        }
    return img;
}

TEST(FramesEnvelopesTest, ExpansionGrowsZerosThenFills) {
    struct Case {
        const char* name;
        int passes;
        int zeroTo, zeroFrom; // rows 5 .. zeroTo and zeroFrom .. 24 end at 0 (columns 5 .. 24)
    } cases[] = {{"no passes still runs one", 0, 7, 22},
                 {"three passes only grow", 3, 9, 20},
                 {"fourteen passes fill back", 14, 5, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = planes(30, 30);
        fnQuindle_Expand_Timg(RECT{5, 5, 24, 24}, img, 1, c.passes);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const bool inRect = x >= 5 && x <= 24 && y >= 5 && y <= 24;
                const bool zero = inRect && (y <= c.zeroTo || y >= c.zeroFrom);
                ASSERT_EQ(px24(img, x, y, 1), zero ? 0 : 100) << x << "," << y;
                ASSERT_EQ(px24(img, x, y, 0), 7);
                ASSERT_EQ(px24(img, x, y, 2), 9);
            }
        }
    }
}

TEST(FramesEnvelopesTest, ExpansionOfABusyPlaneAndBadArguments) {
    // A checkerboard of zeros: the first pass changes about half of a 200 x 200 rectangle, far more than
    // a frame-sized list would hold.
    CImage busy = planes(210, 210);
    for (int y = 0; y < 210; ++y)
        for (int x = 0; x < 210; ++x)
            if ((x + y) % 2)
                px24(busy, x, y, 1) = 0;
    fnQuindle_Expand_Timg(RECT{0, 0, 300, 300}, busy, 1, 1);
    for (int y = 2; y <= 207; ++y)
        for (int x = 2; x <= 207; ++x)
            ASSERT_EQ(px24(busy, x, y, 1), 0) << x << "," << y;
    EXPECT_EQ(px24(busy, 0, 0, 1), 100); // outside the clamped rectangle

    const CImage source = planes(30, 30);
    struct Case {
        const char* name;
        RECT rect;
        int plane;
    } cases[] = {{"plane 3", {5, 5, 24, 24}, 3},
                 {"negative plane", {5, 5, 24, 24}, -1},
                 {"rectangle beyond the image", {40, 40, 60, 60}, 1},
                 {"turned rectangle", {20, 20, 5, 5}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img(source);
        fnQuindle_Expand_Timg(c.rect, img, c.plane, 14);
        EXPECT_TRUE(samePixels(img, source));
    }
    const CImage grey = constant(30, 30, 100);
    CImage g(grey);
    fnQuindle_Expand_Timg(RECT{5, 5, 24, 24}, g, 1, 14);
    EXPECT_TRUE(samePixels(g, grey));
}

} // namespace
