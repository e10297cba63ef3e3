// The 5 x 5 Gaussian and gradient smoothing against a direct reference, their frames and depths.
#include "imaging/edges/CGrad.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

const int kGauss[5][5] = {
    {2, 3, 4, 3, 2}, {3, 7, 10, 7, 3}, {4, 10, 12, 10, 4}, {3, 7, 10, 7, 3}, {2, 3, 4, 3, 2},
};

int sample(const CImage& img, int x, int y) {
    return img.GetBitCount() == 16 ? px16(img, x, y) : px8(img, x, y);
}

// Straight from the definition: every interior pixel from an untouched copy, the frame kept.
CImage referenceSmooth(const CImage& src, bool gaussian, int byteOffset = 0) {
    CImage out(src);
    const int w = src.GetWidth(), h = src.GetHeight();
    for (int y = 2; y <= h - 3; ++y) {
        for (int x = 2; x <= w - 3; ++x) {
            int sum = 0;
            for (int i = -2; i <= 2; ++i) {
                for (int j = -2; j <= 2; ++j) {
                    const int v = src.GetBitCount() == 24 ? px24(src, x + j, y + i, byteOffset)
                                                          : sample(src, x + j, y + i);
                    sum += gaussian ? kGauss[i + 2][j + 2] * v : (i == 0 && j == 0 ? 8 : 1) * v;
                }
            }
            const int r = sum >> (gaussian ? 7 : 5);
            if (src.GetBitCount() == 16)
                setPx16(out, x, y, static_cast<uint16_t>(r));
            else if (src.GetBitCount() == 24)
                px24(out, x, y, byteOffset) = static_cast<BYTE>(r);
            else
                px8(out, x, y) = static_cast<BYTE>(r);
        }
    }
    return out;
}

} // namespace

TEST(CGradSmoothTest, SingleBrightPixelGivesTheKernel) {
    CGrad g;
    CImage img = constant(9, 9, 0);
    px8(img, 4, 4) = 128;
    g.DoGaussianSmooth(img);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2;
            ASSERT_EQ(px8(img, x, y), inside ? kGauss[y - 2][x - 2] : 0) << x << "," << y;
        }
    }

    // The same on 16 bits, with a value that needs them.
    CImage img16(9, 9, 16);
    setPx16(img16, 4, 4, 128 * 256);
    g.DoGaussianSmooth(img16);
    EXPECT_EQ(px16(img16, 4, 4), 12 * 256);
    EXPECT_EQ(px16(img16, 2, 2), 2 * 256);
    EXPECT_EQ(px16(img16, 5, 4), 10 * 256);
}

TEST(CGradSmoothTest, ConstantImageStaysConstant) {
    CGrad g;
    for (int bits : {8, 16, 24}) {
        SCOPED_TRACE(bits);
        CImage img(13, 11, bits);
        const BYTE v = bits == 16 ? 0xEE : 201; // 16 bits: every pixel 0xEEEE
        img.Set(v);
        const CImage before(img);
        g.DoGaussianSmooth(img);
        EXPECT_TRUE(samePixels(img, before));
    }
    CImage flat = constant(10, 10, 77);
    g.DoGradientSmooth(flat);
    EXPECT_TRUE(samePixels(flat, constant(10, 10, 77)));
}

TEST(CGradSmoothTest, MatchesReferenceAndKeepsTwoPixelFrame) {
    CGrad g;
    struct Case {
        int w, h, bits;
    };
    const Case cases[] = {{5, 5, 8}, {37, 23, 8}, {64, 9, 8}, {31, 17, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bits);
        const CImage src = noise(c.w, c.h, c.bits, 7u + c.w);
        CImage img(src);
        g.DoGaussianSmooth(img);
        EXPECT_TRUE(samePixels(img, referenceSmooth(src, true)));
        if (c.bits == 8) {
            CImage flat(src);
            g.DoGradientSmooth(flat);
            EXPECT_TRUE(samePixels(flat, referenceSmooth(src, false)));
        }
    }
}

TEST(CGradSmoothTest, ColourImageIsSmoothedPerBand) {
    CGrad g;
    const CImage src = noise(19, 14, 24, 3);
    CImage img(src);
    g.DoGaussianSmooth(img);
    CImage expect(src);
    for (int band = 0; band < 3; ++band) {
        const CImage one = referenceSmooth(src, true, band);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 19; ++x)
                px24(expect, x, y, band) = px24(one, x, y, band);
    }
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 19; ++x)
            for (int band = 0; band < 3; ++band)
                ASSERT_EQ(px24(img, x, y, band), px24(expect, x, y, band))
                    << x << "," << y << " band " << band;
}

TEST(CGradSmoothTest, SmallOrUnsupportedImagesStayUnchanged) {
    CGrad g;
    struct Case {
        const char* name;
        int w, h, bits;
    };
    const Case cases[] = {{"4 wide", 4, 9, 8}, {"4 high", 9, 4, 8},  {"1 bit", 40, 9, 1},
                          {"4 bit", 20, 9, 4}, {"32 bit", 9, 9, 32}, {"4 wide colour", 4, 9, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage src = noise(c.w, c.h, c.bits, 11);
        CImage a(src), b(src);
        g.DoGaussianSmooth(a);
        g.DoGradientSmooth(b);
        EXPECT_TRUE(samePixels(a, src));
        EXPECT_TRUE(samePixels(b, src));
    }
    CImage empty;
    g.DoGaussianSmooth(empty);
    g.DoGradientSmooth(empty);
    EXPECT_EQ(empty.GetWidth(), 0);

    // The gradient smoothing handles 8-bit images only.
    const CImage colour = noise(12, 12, 24, 5);
    CImage c(colour);
    g.DoGradientSmooth(c);
    EXPECT_TRUE(samePixels(c, colour));
}

TEST(CGradSmoothTest, GaussianTouchesNoTables) {
    CGrad g;
    g.InitGradTables(20, 16);
    CImage img = noise(20, 20, 8, 1);
    g.DoGaussianSmooth(img);
    g.DoGradientSmooth(img);
    EXPECT_EQ(g.m_nTableKey, 20);
}
