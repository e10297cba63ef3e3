// Rectangle tools: cuts of 8- and 24-bit images (rectangles inside, across and outside the image,
// inverted), centred copies with the shrinking they write back, and the 5 % to 95 % spread.
#include "imaging/colour/AreaTools.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Pixel (x, y) = 10 x + y (+ 1 and + 2 in the other bytes of a 24-bit image): every pixel says where it
// came from.
CImage coordinates(int w, int h, int bits) {
    CImage img(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bits / 8; ++b)
                img.GetPtrXY(x, y)[b] = static_cast<BYTE>(10 * x + y + b);
    return img;
}

} // namespace

TEST(AreaToolsTest, CropCopiesTheRectangleAndZeroesWhatLiesOutside) {
    struct Case {
        const char* name;
        RECT rect;
    };
    const Case cases[] = {{"inside", {2, 1, 5, 4}},
                          {"one pixel", {3, 3, 3, 3}},
                          {"the whole image", {0, 0, 9, 7}},
                          {"across the top left", {-2, -3, 2, 1}},
                          {"across the bottom right", {7, 5, 12, 9}},
                          {"wholly outside", {20, 20, 23, 21}},
                          {"left of the image", {-6, 2, -1, 4}}};
    for (int bits : {8, 24})
        for (bool invert : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << " bits " << bits << (invert ? " inverted" : ""));
                CImage src = coordinates(10, 8, bits), dst;
                RECT r = c.rect;
                Crop_Rect_2_Img(src, dst, &r, invert);
                const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
                ASSERT_EQ(dst.GetWidth(), w);
                ASSERT_EQ(dst.GetHeight(), h);
                ASSERT_EQ(dst.GetBitCount(), bits);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int b = 0; b < bits / 8; ++b) {
                            const int sx = r.left + x, sy = r.top + y;
                            const bool in = sx >= 0 && sy >= 0 && sx < 10 && sy < 8;
                            const int v = 10 * sx + sy + b;
                            const int want = !in ? 0 : invert ? 255 - v : v;
                            ASSERT_EQ(dst.GetPtrXY(x, y)[b], want) << x << "," << y << " byte " << b;
                        }
            }
}

TEST(AreaToolsTest, CropRefusesOtherDepthsAndBackwardRectangles) {
    CImage dst = constant(2, 2, 77);
    const CImage before(dst);
    RECT ok = {0, 0, 3, 3}, backward = {4, 0, 3, 3}, upward = {0, 4, 3, 3};
    for (int bits : {1, 16, 32}) {
        CImage src(8, 8, bits);
        Crop_Rect_2_Img(src, dst, &ok);
        EXPECT_TRUE(samePixels(dst, before)) << bits;
    }
    CImage src = coordinates(8, 8, 8), empty;
    Crop_Rect_2_Img(src, dst, &backward);
    Crop_Rect_2_Img(src, dst, &upward);
    Crop_Rect_2_Img(src, dst, nullptr);
    Crop_Rect_2_Img(empty, dst, &ok);
    EXPECT_TRUE(samePixels(dst, before));
    // In place: the image becomes its own cut.
    RECT r = {1, 2, 3, 4};
    Crop_Rect_2_Img(src, src, &r);
    ASSERT_EQ(src.GetWidth(), 3);
    EXPECT_EQ(px8(src, 0, 0), 12);
    EXPECT_EQ(px8(src, 2, 2), 34);
}

TEST(AreaToolsTest, CentredCopyShrinksTheCallersRectangle) {
    struct Case {
        const char* name;
        int srcW, srcH, dstW, dstH;
        RECT rect, shrunk;
    };
    const Case cases[] = {
        {"fits", 10, 8, 12, 12, {1, 1, 4, 3}, {1, 1, 4, 3}},
        {"as high as the source", 10, 8, 20, 20, {0, 0, 3, 7}, {0, 0, 3, 6}},
        {"wider than the destination", 10, 8, 3, 12, {2, 1, 7, 2}, {2, 1, 4, 2}},
        {"higher than the destination", 10, 8, 12, 2, {0, 1, 2, 5}, {0, 1, 2, 2}},
        {"wider than the source", 6, 8, 12, 12, {0, 0, 9, 1}, {0, 0, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = coordinates(c.srcW, c.srcH, 8), dst = constant(c.dstW, c.dstH, 7);
        RECT r = c.rect;
        Copy_Rect_2_ImgCenter(src, dst, &r);
        EXPECT_EQ(r.left, c.shrunk.left);
        EXPECT_EQ(r.top, c.shrunk.top);
        EXPECT_EQ(r.right, c.shrunk.right);
        EXPECT_EQ(r.bottom, c.shrunk.bottom);
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        const int ox = (c.dstW - w) / 2, oy = (c.dstH - h) / 2;
        for (int y = 0; y < c.dstH; ++y)
            for (int x = 0; x < c.dstW; ++x) {
                const bool in = x >= ox && x < ox + w && y >= oy && y < oy + h;
                const int want = in ? 10 * (r.left + x - ox) + (r.top + y - oy) : 7;
                ASSERT_EQ(px8(dst, x, y), want) << x << "," << y;
            }
    }
}

TEST(AreaToolsTest, CentredCopyOfARectangleReachingOutTheSourceCopiesOnlyWhatExists) {
    // Narrow enough to need no shrinking, but placed across the source's right and bottom edges.
    CImage src = coordinates(10, 8, 8), dst = constant(12, 12, 7);
    RECT r = {7, 5, 12, 9};
    Copy_Rect_2_ImgCenter(src, dst, &r);
    const int ox = (12 - 6) / 2, oy = (12 - 5) / 2;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int sx = 7 + x - ox, sy = 5 + y - oy;
            const bool copied = x >= ox && y >= oy && sx <= 9 && sy <= 7 && sx <= 12 && sy <= 9;
            EXPECT_EQ(px8(dst, x, y), copied ? 10 * sx + sy : 7) << x << "," << y;
        }
    // A source one row high has no rows to give; colour images are refused.
    CImage line = coordinates(5, 1, 8), colour(5, 5, 24), target = constant(4, 4, 7);
    const CImage before(target);
    RECT all = {0, 0, 2, 0};
    Copy_Rect_2_ImgCenter(line, target, &all);
    Copy_Rect_2_ImgCenter(colour, target, &all);
    Copy_Rect_2_ImgCenter(line, target, nullptr);
    EXPECT_TRUE(samePixels(target, before));
}

TEST(AreaToolsTest, HistogramSpreadBetweenTheFiveAndNinetyFivePercentBins) {
    // A 20 x 10 ramp: column x holds x * 10, so each column is 5 % of the pixels.
    CImage ramp = gray(20, 10, [](int x, int) { return 10 * x; });
    struct Case {
        const char* name;
        RECT rect;
        float factor;
        int want;
    };
    const Case cases[] = {
        // 200 pixels: lo 10 (passed in column 1, value 10), hi 190 (passed in column 19, value 190).
        {"whole ramp, bottom row and right column excluded", {0, 0, 20, 10}, 1.0f, 180},
        {"factor", {0, 0, 20, 10}, 0.5f, 90},
        // 9 pixels: hi = 9 is never passed, U = -1; L is the first bin (value 0).
        {"nine pixels", {0, 0, 3, 3}, 1.0f, -1},
        {"nine pixels further right", {5, 2, 8, 5}, 2.0f, -102},
        {"empty", {4, 4, 4, 9}, 1.0f, 0},
        {"clipped to the image", {-5, -5, 40, 40}, 1.0f, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r = c.rect;
        EXPECT_EQ(Rect_Histogram_Contrast(ramp, &r, 0, 1, c.factor), c.want);
    }
}

TEST(AreaToolsTest, HistogramSpreadOfOneBandAndOfBadArguments) {
    CImage colour(20, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            px24(colour, x, y, 0) = 0;
            px24(colour, x, y, 1) = static_cast<BYTE>(10 * x);
            px24(colour, x, y, 2) = 99;
        }
    RECT r = {0, 0, 20, 10};
    EXPECT_EQ(Rect_Histogram_Contrast(colour, &r, 1, 3, 1.0f), 180);
    EXPECT_EQ(Rect_Histogram_Contrast(colour, &r, 2, 3, 1.0f), 0);
    // Offsets and steps that would read past the row are cut to the bytes that exist.
    EXPECT_EQ(Rect_Histogram_Contrast(colour, &r, 0, 0, 1.0f), 0);
    EXPECT_EQ(Rect_Histogram_Contrast(colour, &r, -1, 3, 1.0f), 0);
    EXPECT_EQ(Rect_Histogram_Contrast(colour, &r, 60, 3, 1.0f), 0);
    EXPECT_EQ(Rect_Histogram_Contrast(colour, nullptr, 0, 3, 1.0f), 0);
    CImage grey = constant(4, 4, 5);
    RECT wide = {0, 0, 4, 4};
    EXPECT_EQ(Rect_Histogram_Contrast(grey, &wide, 0, 3, 1.0f), -6); // 2 columns x 4 rows: U = -1, L = 5
    CImage bits(8, 8, 1);
    EXPECT_EQ(Rect_Histogram_Contrast(bits, &wide, 0, 1, 1.0f), 0);
}
