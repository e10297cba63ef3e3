// Watermark blend: the value tables, the placement and clipping of the mark, the band rules of 8- and
// 24-bit images and marks, and the outline softening of colour images.
#include "imaging/colour/WaterMark.h"

#include "QuindleColour.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// A w x h mark, 8- or 24-bit, with the pixels inside the inclusive box set (every byte to on).
CImage boxMark(int w, int h, int bits, int x0, int y0, int x1, int y1, int on = 255) {
    CImage mark(w, h, bits);
    const int bpp = bits / 8;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int b = 0; b < bpp; ++b)
                mark.GetPtrXY(x, y)[b] = static_cast<BYTE>(on);
    return mark;
}

} // namespace

TEST(WaterMarkTest, TablesHalveContrastAroundAMovedMiddle) {
    struct Case {
        const char* name;
        float level;
        int in, out;
    };
    const Case cases[] = {
        {"level 1: black to 128", 1.0f, 0, 128},     {"level 1: white stays", 1.0f, 255, 255},
        {"level -1: black stays", -1.0f, 0, 0},      {"level -1: white to 128", -1.0f, 255, 128},
        {"level 0.5: black to 96", 0.5f, 0, 96},     {"level 0.01 is not the identity", 0.01f, 0, 64},
        {"level 3 is clamped like 1", 3.0f, 0, 128}, {"level -3 is clamped like -1", -3.0f, 255, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE table[256];
        quindle::colour::buildWaterMarkTable(c.level, table);
        EXPECT_EQ(table[c.in], c.out);
    }
    for (float level : {0.0f, 0.005f, -0.009f}) {
        SCOPED_TRACE(level);
        BYTE table[256];
        quindle::colour::buildWaterMarkTable(level, table);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(table[v], v);
    }
    // Every non-identity table is monotonic and spans half the range.
    BYTE table[256];
    quindle::colour::buildWaterMarkTable(0.3f, table);
    for (int v = 1; v < 256; ++v)
        ASSERT_GE(table[v], table[v - 1]);
    EXPECT_NEAR(table[255] - table[0], 128, 1);
}

TEST(WaterMarkTest, GreyImageIsRemappedUnderTheMarkOnly) {
    BYTE table[256];
    quindle::colour::buildWaterMarkTable(1.0f, table);
    CImage img = gray(30, 20, [](int x, int y) { return (x * 7 + y * 3) % 256; });
    const CImage original(img);
    CImage mark = boxMark(6, 4, 8, 1, 1, 3, 2);
    Put_WaterMark(img, mark, 10, 5, 0.0f, 1.0f, 0.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool under = x >= 11 && x <= 13 && y >= 6 && y <= 7;
            const int v = px8(original, x, y);
            ASSERT_EQ(px8(img, x, y), under ? table[v] : v) << x << "," << y;
        }
}

TEST(WaterMarkTest, MarkIsClippedAtTheImageEdges) {
    BYTE table[256];
    quindle::colour::buildWaterMarkTable(1.0f, table);
    const int changed = table[100];
    struct Case {
        const char* name;
        int x, y;
        int firstColumn, lastColumn; // image columns that change
        int firstRow, lastRow;
    };
    // A fully set 10 x 4 mark on a 20 x 10 image.
    const Case cases[] = {
        {"inside", 3, 2, 3, 12, 2, 5},
        {"x = -5 enters at mark column 5", -5, 2, 0, 4, 2, 5},
        {"touching the right edge loses the last column", 10, 2, 10, 18, 2, 5},
        {"past the right edge", 15, 2, 15, 18, 2, 5},
        {"above the top", 3, -2, 3, 12, 0, 1},
        {"below the bottom", 3, 8, 3, 12, 8, 9},
    };
    CImage mark = boxMark(10, 4, 8, 0, 0, 9, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = constant(20, 10, 100);
        Put_WaterMark(img, mark, c.x, c.y, 0.0f, 1.0f, 0.0f);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool in = x >= c.firstColumn && x <= c.lastColumn && y >= c.firstRow && y <= c.lastRow;
                ASSERT_EQ(px8(img, x, y), in ? changed : 100) << x << "," << y;
            }
    }
    // Only mark column 5 set: at x = -5 it lands on image column 0.
    CImage img = constant(20, 10, 100);
    CImage column = boxMark(10, 4, 8, 5, 0, 5, 3);
    Put_WaterMark(img, column, -5, 0, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(px8(img, 0, 1), changed);
    EXPECT_EQ(px8(img, 1, 1), 100);
    // A mark entirely off the image changes nothing.
    CImage off = constant(20, 10, 100);
    const CImage offCopy(off);
    Put_WaterMark(off, mark, -10, 0, 0.0f, 1.0f, 0.0f);
    Put_WaterMark(off, mark, 25, 0, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(samePixels(off, offCopy));
}

TEST(WaterMarkTest, BandsFollowTheirLevelsAndTheMarkBytes) {
    BYTE red[256], green[256], blue[256];
    quindle::colour::buildWaterMarkTable(1.0f, red);
    quindle::colour::buildWaterMarkTable(-1.0f, green);
    quindle::colour::buildWaterMarkTable(0.5f, blue);

    // 8-bit image, 24-bit mark: only the mark's green byte counts.
    CImage grey = constant(20, 10, 100);
    CImage mark(4, 4, 24);
    mark.GetPtrXY(1, 1)[2] = 255; // red only: ignored
    mark.GetPtrXY(2, 1)[1] = 255; // green
    Put_WaterMark(grey, mark, 5, 3, 1.0f, -1.0f, 0.5f);
    EXPECT_EQ(px8(grey, 6, 4), 100);
    EXPECT_EQ(px8(grey, 7, 4), green[100]);

    // 24-bit image, 24-bit mark: each byte by its own mark byte and level.
    CImage colour(20, 10, 24);
    colour.Set(100);
    Put_WaterMark(colour, mark, 5, 3, 1.0f, -1.0f, 0.5f);
    EXPECT_EQ(px24(colour, 6, 4, 2), red[100]);
    EXPECT_EQ(px24(colour, 6, 4, 1), 100);
    EXPECT_EQ(px24(colour, 7, 4, 1), green[100]);
    EXPECT_EQ(px24(colour, 7, 4, 0), 100);

    // 24-bit image, 8-bit mark: all three bytes.
    CImage colour8(20, 10, 24);
    colour8.Set(100);
    CImage one = boxMark(4, 4, 8, 1, 1, 1, 1);
    Put_WaterMark(colour8, one, 5, 3, 1.0f, -1.0f, 0.5f);
    EXPECT_EQ(px24(colour8, 6, 4, 2), red[100]);
    EXPECT_EQ(px24(colour8, 6, 4, 1), green[100]);
    EXPECT_EQ(px24(colour8, 6, 4, 0), blue[100]);
}

TEST(WaterMarkTest, ColourOutlineIsSoftenedAlikeForBothMarkDepths) {
    // A 4 x 4 square in a 12 x 10 mark: the pixels just outside it are blended with their left, upper and
    // lower neighbours; a 24-bit mark of the same shape gives the same image as the 8-bit one.
    CImage base(30, 20, 24);
    base.Set(100);
    CImage with8(base), with24(base);
    CImage mark8 = boxMark(12, 10, 8, 4, 3, 7, 6), mark24 = boxMark(12, 10, 24, 4, 3, 7, 6);
    Put_WaterMark(with8, mark8, 5, 4, 1.0f, 1.0f, 1.0f);
    Put_WaterMark(with24, mark24, 5, 4, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(samePixels(with8, with24));

    BYTE table[256];
    quindle::colour::buildWaterMarkTable(1.0f, table);
    const int inside = table[100];
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(px24(with24, 5 + 5, 4 + 4, b), inside);
        // Right of the square (mark column 8): its left neighbour is the blended square.
        const int right = px24(with24, 5 + 8, 4 + 4, b);
        EXPECT_GT(right, 100);
        EXPECT_LT(right, inside);
        // Two columns right, and far away: untouched.
        EXPECT_EQ(px24(with24, 5 + 9, 4 + 4, b), 100);
        EXPECT_EQ(px24(with24, 0, 0, b), 100);
    }
    // The softening runs also where the level leaves the values unchanged.
    CImage flat(base);
    Put_WaterMark(flat, mark24, 5, 4, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(samePixels(flat, base));
}

TEST(WaterMarkTest, OtherDepthsChangeNothing) {
    CImage mark = boxMark(4, 4, 8, 0, 0, 3, 3);
    CImage wide = noise(20, 10, 16, 2), empty;
    const CImage wideCopy(wide);
    Put_WaterMark(wide, mark, 2, 2, 1.0f, 1.0f, 1.0f);
    Put_WaterMark(empty, mark, 0, 0, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(samePixels(wide, wideCopy));
    CImage grey = constant(20, 10, 100);
    const CImage greyCopy(grey);
    CImage bitMark(4, 4, 1), emptyMark;
    bitMark.Set(255);
    Put_WaterMark(grey, bitMark, 2, 2, 1.0f, 1.0f, 1.0f);
    Put_WaterMark(grey, emptyMark, 2, 2, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(samePixels(grey, greyCopy));
}
