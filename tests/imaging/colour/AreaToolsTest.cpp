// The rectangle cut: copies and inverted copies of inclusive rectangles, and rectangles it refuses.
#include "imaging/colour/AreaTools.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using fixtures::px24;
using fixtures::px8;

TEST(AreaToolsTest, CropRectCopiesTheInclusiveRectangle) {
    const CImage grey = fixtures::gray(13, 9, [](int x, int y) { return x + 20 * y; });
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        CImage src(grey), dst;
        RECT r{3, 2, 9, 7};
        Crop_Rect_2_Img(src, dst, &r, invert);
        ASSERT_EQ(dst.GetBitCount(), 8);
        ASSERT_EQ(dst.GetWidth(), 7);
        ASSERT_EQ(dst.GetHeight(), 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) {
                const int v = (x + 3) + 20 * (y + 2);
                EXPECT_EQ(px8(dst, x, y), invert ? 255 - v : v);
            }
    }
    CImage colour = fixtures::noise(10, 6, 24, 5), dst;
    RECT whole{0, 0, 9, 5};
    Crop_Rect_2_Img(colour, colour, &whole, false); // in place, the whole image
    CImage copy = fixtures::noise(10, 6, 24, 5);
    Crop_Rect_2_Img(copy, dst, &whole, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(px24(dst, x, y, c), px24(colour, x, y, c));
}

TEST(AreaToolsTest, CropRectRefusesRectanglesOutsideTheSourceAndOtherDepths) {
    struct Case {
        const char* name;
        int bits;
        RECT rect;
    };
    const Case cases[] = {
        {"left of the image", 8, {-1, 0, 4, 4}},
        {"past the right edge", 8, {2, 0, 10, 4}},
        {"past the bottom", 24, {0, 2, 4, 6}},
        {"right before left", 8, {5, 1, 4, 3}},
        {"bottom before top", 24, {1, 3, 4, 2}},
        {"1-bit", 1, {0, 0, 3, 3}},
        {"4-bit", 4, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = fixtures::noise(10, 6, c.bits, 1);
        CImage dst(2, 2, 8);
        dst.Set(9);
        const CImage before(dst);
        RECT r = c.rect;
        Crop_Rect_2_Img(src, dst, &r, false);
        EXPECT_TRUE(fixtures::samePixels(dst, before));
    }
    CImage src = fixtures::noise(10, 6, 8, 1), dst(2, 2, 8);
    Crop_Rect_2_Img(src, dst, nullptr, true);
    EXPECT_EQ(dst.GetWidth(), 2);
}
