// The row smoothing of the barcode detectors: result sizes by resolution and size, every pixel against
// a plain reference, and the depths it leaves alone.
#include "QuindleBarcodes.h"

#include <gtest/gtest.h>

namespace {

// A pattern in which every pixel differs from its neighbours, so a wrong row or column shows.
CImage patterned(int w, int h, int dpi) {
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>((x * 7 + y * 13 + (x * y) % 11) & 0xFF);
    img.SetDPI(dpi, dpi);
    return img;
}

// The mean of the four source pixels that result pixel (x, y) stands for.
int reference(const CImage& src, int x, int y, int factor, int block, bool vertical) {
    int sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += vertical ? *src.GetPtrXY(y * block + k, x * factor) : *src.GetPtrXY(x * factor, y * block + k);
    return sum >> 2;
}

} // namespace

TEST(BarcodeSmoothingTest, SizesAndPixelsFollowTheBlock) {
    struct Case {
        const char* name;
        int w, h, dpi;
        bool vertical;
        int factor, block, outW, outH;
    };
    const Case cases[] = {
        {"page flat", 1500, 900, 300, false, 2, 8, 750, 112},
        {"page vertical", 1500, 900, 300, true, 2, 8, 450, 187},
        {"card flat", 1011, 638, 300, false, 1, 4, 1011, 159},
        {"card vertical", 1011, 638, 300, true, 1, 4, 638, 252},
        {"460 DPI", 101, 42, 460, false, 2, 8, 50, 5},
        {"450 DPI stays fine", 101, 42, 450, false, 1, 4, 101, 10},
        {"wide but low", 1451, 850, 300, false, 1, 4, 1451, 212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src = patterned(c.w, c.h, c.dpi);
        CImage out;
        fnQuindle_Smooth4BarCodes(src, out, c.vertical);
        ASSERT_EQ(out.GetWidth(), c.outW);
        ASSERT_EQ(out.GetHeight(), c.outH);
        ASSERT_EQ(out.GetBitCount(), 8);
        int xDpi = 0, yDpi = 0;
        out.GetDPI(xDpi, yDpi);
        EXPECT_EQ(xDpi, c.dpi);
        EXPECT_EQ(yDpi, c.dpi);
        int wrong = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x)
                wrong += *out.GetPtrXY(x, y) != reference(src, x, y, c.factor, c.block, c.vertical);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BarcodeSmoothingTest, OtherDepthsLeaveTheTargetAsItWas) {
    const int depths[] = {1, 24, 32};
    for (int bits : depths) {
        SCOPED_TRACE(bits);
        CImage src(64, 40, bits);
        CImage target(5, 7, 8);
        target.Set(77);
        fnQuindle_Smooth4BarCodes(src, target, false);
        ASSERT_EQ(target.GetWidth(), 5);
        ASSERT_EQ(target.GetHeight(), 7);
        EXPECT_EQ(*target.GetPtrXY(4, 6), 77);
    }
    CImage empty, target(3, 3, 8);
    fnQuindle_Smooth4BarCodes(empty, target, true);
    EXPECT_EQ(target.GetWidth(), 3);
}
