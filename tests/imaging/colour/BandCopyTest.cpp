// Band split and combine, band extraction, pasting and cutting between images, infrared copies.
#include "imaging/colour/BandCopy.h"
#include "QuindleColour.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(BandCopyTest, SplitThenCombineIsByteExact) {
    // An odd width, so every row has padding that the round trip must not disturb.
    CImage src = noise(37, 11, 24, 42);
    CImage r, g, b;
    Split_Image_RGB(src, r, g, b);
    ASSERT_EQ(r.GetBitCount(), 8);
    ASSERT_EQ(r.GetWidth(), 37);
    ASSERT_EQ(b.GetHeight(), 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(px8(r, x, y), px24(src, x, y, 2));
            ASSERT_EQ(px8(g, x, y), px24(src, x, y, 1));
            ASSERT_EQ(px8(b, x, y), px24(src, x, y, 0));
        }
    CImage dst(src);
    Combine_Images_2RGB(r, g, b, dst);
    EXPECT_TRUE(samePixels(dst, src));

    // Into a fresh image of the size: the pixels are rebuilt from the bands alone.
    CImage fresh(37, 11, 24);
    Combine_Images_2RGB(r, g, b, fresh);
    for (int y = 0; y < 11; ++y)
        ASSERT_EQ(std::memcmp(fresh.GetPtrXY(0, y), src.GetPtrXY(0, y), 37 * 3), 0) << y;
}

TEST(BandCopyTest, SplitOfOtherDepthsLeavesTheBands) {
    for (int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        CImage src = noise(9, 7, bits, 1);
        CImage r = constant(3, 3, 1), g = constant(4, 4, 2), b = constant(5, 5, 3);
        Split_Image_RGB(src, r, g, b);
        EXPECT_TRUE(samePixels(r, constant(3, 3, 1)));
        EXPECT_TRUE(samePixels(g, constant(4, 4, 2)));
        EXPECT_TRUE(samePixels(b, constant(5, 5, 3)));
    }
}

TEST(BandCopyTest, SplitIntoItsOwnSourceStillSplits) {
    const CImage src = noise(13, 6, 24, 5);
    CImage img(src), g, b;
    Split_Image_RGB(img, img, g, b);
    ASSERT_EQ(img.GetBitCount(), 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(px8(img, x, y), px24(src, x, y, 2));
            ASSERT_EQ(px8(b, x, y), px24(src, x, y, 0));
        }
}

TEST(BandCopyTest, CombineNeedsEveryBandAtTheDestinationSize) {
    CImage src = noise(16, 8, 24, 9);
    CImage r, g, b;
    Split_Image_RGB(src, r, g, b);
    struct Case {
        const char* name;
        CImage red, green, blue, dst;
    };
    const Case cases[] = {
        {"destination one pixel narrower", r, g, b, noise(15, 8, 24, 1)},
        {"destination 8-bit", r, g, b, noise(16, 8, 8, 1)},
        {"green band smaller", r, constant(16, 4, 9), b, noise(16, 8, 24, 1)},
        {"blue band narrower", r, g, constant(8, 8, 9), noise(16, 8, 24, 1)},
        {"blue band 24-bit", r, g, noise(16, 8, 24, 2), noise(16, 8, 24, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage red(c.red), green(c.green), blue(c.blue), dst(c.dst);
        Combine_Images_2RGB(red, green, blue, dst);
        EXPECT_TRUE(samePixels(dst, c.dst));
    }
}

TEST(BandCopyTest, GetImageBandCopiesOneByteAndTheResolution) {
    CImage src = noise(10, 6, 24, 3);
    src.SetXPelsPerMeter(5000);
    src.SetYPelsPerMeter(6000);
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        CImage dst;
        Get_Image_Band(src, dst, band);
        ASSERT_EQ(dst.GetBitCount(), 8);
        EXPECT_EQ(dst.GetNumColors(), 256);
        EXPECT_EQ(dst.GetXPelsPerMeter(), 5000);
        EXPECT_EQ(dst.GetYPelsPerMeter(), 6000);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(px8(dst, x, y), px24(src, x, y, band));
    }
    // A source without three bytes per pixel, or an index outside them, leaves dst alone.
    CImage grey = noise(10, 6, 8, 3), dst = constant(2, 2, 7);
    Get_Image_Band(grey, dst, 1);
    EXPECT_TRUE(samePixels(dst, constant(2, 2, 7)));
    Get_Image_Band(src, dst, 3);
    EXPECT_TRUE(samePixels(dst, constant(2, 2, 7)));
    // The source as its own destination.
    CImage self(src);
    Get_Image_Band(self, self, 2);
    EXPECT_EQ(px8(self, 4, 4), px24(src, 4, 4, 2));
}

TEST(BandCopyTest, PasteClipsAndConvertsGreyToColour) {
    CImage glyph = gray(20, 5, [](int x, int y) { return 10 * x + y; });
    struct Case {
        const char* name;
        int x, y;
    };
    const Case cases[] = {{"inside", 3, 2}, {"left of the image", -10, 1}, {"over the bottom right", 25, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage dst = noise(30, 10, 24, 8);
        const CImage before(dst);
        Copy_Img_2_Img(glyph, dst, c.x, c.y);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x) {
                const int sx = x - c.x, sy = y - c.y;
                const bool covered = sx >= 0 && sx < 20 && sy >= 0 && sy < 5;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(px24(dst, x, y, ch), covered ? px8(glyph, sx, sy) : px24(before, x, y, ch))
                        << x << "," << y;
            }
    }
    // Deeper into shallower does nothing; so do 1-bit images.
    CImage colour = noise(5, 5, 24, 2), grey = constant(8, 8, 4), bits = noise(8, 8, 1, 2);
    Copy_Img_2_Img(colour, grey, 0, 0);
    EXPECT_TRUE(samePixels(grey, constant(8, 8, 4)));
    Copy_Img_2_Img(bits, grey, 0, 0);
    EXPECT_TRUE(samePixels(grey, constant(8, 8, 4)));
    // Equal depths copy whole pixels.
    CImage into = noise(12, 12, 24, 3);
    Copy_Img_2_Img(colour, into, 7, 7);
    EXPECT_EQ(std::memcmp(into.GetPtrXY(7, 9), colour.GetPtrXY(0, 2), 15), 0);
}

TEST(BandCopyTest, PasteWithATransparentByte) {
    // A white-ground glyph onto grey: only the ink is written.
    CImage glyph = gray(6, 6, [](int x, int y) { return x == y ? 30 : 255; });
    CImage page = constant(10, 10, 128);
    Copy_ImgData_2_Img(glyph, page, 2, 2, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool ink = x == y && x >= 2 && x < 8;
            ASSERT_EQ(px8(page, x, y), ink ? 30 : 128) << x << "," << y;
        }
    // The test is per byte: a colour pixel with one byte equal to the key is written in the other two.
    CImage src(1, 1, 24), dst(1, 1, 24);
    px24(src, 0, 0, 0) = 255;
    px24(src, 0, 0, 1) = 10;
    px24(src, 0, 0, 2) = 20;
    dst.Set(77);
    Copy_ImgData_2_Img(src, dst, 0, 0, 255);
    EXPECT_EQ(px24(dst, 0, 0, 0), 77);
    EXPECT_EQ(px24(dst, 0, 0, 1), 10);
    EXPECT_EQ(px24(dst, 0, 0, 2), 20);
}

TEST(BandCopyTest, CutRectangleIsClippedToTheSource) {
    CImage src = noise(20, 10, 24, 6);
    struct Case {
        const char* name;
        RECT rc;
        int w, h;
        int srcX, srcY, cols, rows; // the part copied
    };
    const Case cases[] = {
        {"one pixel", {4, 3, 4, 3}, 1, 1, 4, 3, 1, 1},
        {"inside", {2, 1, 11, 6}, 10, 6, 2, 1, 10, 6},
        {"beyond right and bottom", {15, 7, 24, 12}, 10, 6, 15, 7, 5, 3},
        {"negative left and top read from 0", {-3, -2, 4, 3}, 8, 6, 0, 0, 8, 6},
        {"entirely outside", {30, 30, 33, 31}, 4, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage dst;
        Copy_ImgRect_2_Img(src, dst, c.rc);
        ASSERT_EQ(dst.GetWidth(), c.w);
        ASSERT_EQ(dst.GetHeight(), c.h);
        ASSERT_EQ(dst.GetBitCount(), 24);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const bool copied = x < c.cols && y < c.rows;
                    ASSERT_EQ(px24(dst, x, y, ch), copied ? px24(src, c.srcX + x, c.srcY + y, ch) : 0)
                        << x << "," << y;
                }
    }
    // An empty rectangle, or a source without whole bytes, leaves dst alone.
    CImage dst = constant(3, 3, 9);
    Copy_ImgRect_2_Img(src, dst, RECT{5, 5, 4, 8});
    EXPECT_TRUE(samePixels(dst, constant(3, 3, 9)));
    CImage bits = noise(16, 4, 1, 1);
    Copy_ImgRect_2_Img(bits, dst, RECT{0, 0, 3, 3});
    EXPECT_TRUE(samePixels(dst, constant(3, 3, 9)));
    // The source as its own destination.
    CImage self(src);
    Copy_ImgRect_2_Img(self, self, RECT{2, 1, 5, 3});
    ASSERT_EQ(self.GetWidth(), 4);
    EXPECT_EQ(px24(self, 0, 0, 1), px24(src, 2, 1, 1));
}

TEST(BandCopyTest, InfraredIntoTheRedBand) {
    // Same size: assignment, whatever the depths.
    CImage ir = noise(8, 6, 24, 1), red = constant(8, 6, 3);
    CopyIrImgIntoRedBand(ir, red);
    EXPECT_TRUE(samePixels(red, ir));
    // Both 8-bit of different sizes: the common top-left area.
    CImage ir8 = constant(5, 9, 200), red8 = constant(7, 4, 3);
    CopyIrImgIntoRedBand(ir8, red8);
    ASSERT_EQ(red8.GetWidth(), 7);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(px8(red8, x, y), x < 5 ? 200 : 3);
    // A 24-bit infrared image of another size replaces the band.
    CImage ir24 = noise(5, 5, 24, 2), band = constant(7, 4, 3);
    CopyIrImgIntoRedBand(ir24, band);
    EXPECT_TRUE(samePixels(band, ir24));

    // Into the red byte of a colour image, over the common area only.
    CImage card = noise(6, 5, 24, 3);
    const CImage before(card);
    CImage nir = noise(4, 7, 24, 4);
    CopyIrImgIntoRedBand(nir, card, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool common = x < 4;
            EXPECT_EQ(px24(card, x, y, 2), common ? px24(nir, x, y, 1) : px24(before, x, y, 2));
            EXPECT_EQ(px24(card, x, y, 1), px24(before, x, y, 1));
            EXPECT_EQ(px24(card, x, y, 0), px24(before, x, y, 0));
        }
    // Not a colour destination, or an offset outside the infrared pixel: nothing.
    CImage grey = constant(4, 4, 1), ir1 = constant(4, 4, 9);
    CopyIrImgIntoRedBand(ir1, grey, 0);
    EXPECT_TRUE(samePixels(grey, constant(4, 4, 1)));
    CImage card2(card);
    CopyIrImgIntoRedBand(ir1, card2, 1);
    EXPECT_TRUE(samePixels(card2, card));
}
