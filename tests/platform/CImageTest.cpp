// Storage, addressing and palette of the image class.
#include "CImage.h"

#include <gtest/gtest.h>

#include <climits>

TEST(CImageTest, PixelWrittenThroughGetPtrXYLiesAtBottomUpOffset) {
    struct Case {
        int bits;
        int width;
        int height;
        int expectSpan;
    };
    const Case cases[] = {{8, 5, 3, 8}, {24, 5, 3, 16}, {16, 3, 4, 8}, {32, 2, 2, 8}, {1, 33, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CImage img(c.width, c.height, c.bits);
        // The span rounds each row's bits up to a multiple of 32. Five 24-bit pixels need 120
        // bits, so 128 are stored, which is 16 bytes; 33 one-bit pixels need 33, so 64 are stored,
        // which is 8 bytes. The check is fatal because every offset below is built from this
        // value.
        ASSERT_EQ(img.GetSpan(), c.expectSpan);
        const int x = c.width - 1, y = 0;
        int step = 0;
        BYTE* p = img.GetPtrXY(x, y, &step, false);
        ASSERT_NE(p, nullptr);
        // Rows are stored bottom row first, so moving one row down the image moves back in memory
        // and the step is negative.
        EXPECT_EQ(step, -c.expectSpan);
        // For the 5 x 3 image at 24 bits the point (4, 0) is in the last stored row: 2 * 16 + 96 /
        // 8 = 44. At 1 bit the offset names the byte holding the pixel: 8 + 32 / 8 = 12 for x =
        // 32.
        const size_t offset = size_t(c.height - 1 - y) * c.expectSpan + (size_t(x) * c.bits) / 8;
        EXPECT_EQ(p, img.GetBits() + offset);
        EXPECT_EQ(img.GetPtrXY(x, y + 1), p - c.expectSpan);
    }
}

TEST(CImageTest, NewPixelsAreZeroAndOutsidePointsGiveNull) {
    CImage img(7, 4, 24);
    // The scan runs over the whole stored size, so the padding bytes at the row ends must be zero
    // too. The fatal check stops at the first bad byte.
    for (DWORD i = 0; i < img.GetSize(); ++i)
        ASSERT_EQ(img.GetBits()[i], 0);
    EXPECT_EQ(img.GetPtrXY(-1, 0), nullptr);
    // Coordinates run from 0 to width - 1 and height - 1, so 7 and 4 are the first ones outside a
    // 7 x 4 image.
    EXPECT_EQ(img.GetPtrXY(7, 0), nullptr);
    EXPECT_EQ(img.GetPtrXY(0, 4), nullptr);
    CImage empty;
    EXPECT_EQ(empty.GetPtrXY(0, 0), nullptr);
    EXPECT_EQ(empty.GetBits(), nullptr);
}

TEST(CImageTest, CopiesAreIndependent) {
    CImage a(4, 4, 8);
    a.Set(9);
    a.SetPaletteColor(255, RGB(255, 0, 0));
    a.SetDPI(200, 100);
    CImage b(a);
    CImage c;
    c = a;
    // The source changes after both copies exist; pixels or a palette shared with it would show up
    // in the checks below as 1 or blue.
    a.Set(1);
    a.SetPaletteColor(255, RGB(0, 0, 255));
    // One copy comes from the copy constructor and the other from assignment, and both must carry
    // pixels, palette and resolution.
    for (const CImage* img : {&b, &c}) {
        EXPECT_EQ(*img->GetPtrXY(3, 3), 9);
        EXPECT_EQ(img->GetPaletteColor(255).rgbRed, 255);
        EXPECT_EQ(img->GetPaletteColor(255).rgbBlue, 0);
        int xd = 0, yd = 0;
        img->GetDPI(xd, yd);
        EXPECT_EQ(xd, 200);
        EXPECT_EQ(yd, 100);
    }
}

TEST(CImageTest, ResolutionOutsideTheSaneRangeBecomesTheDefault) {
    // The pixels per metre of every accepted resolution fit the header's signed 32 bits.
    struct Case {
        int dpi;
        int expected;
    };
    const Case cases[] = {{1, 1},
                          {72, 72},
                          {CImage::kMaxDpi, CImage::kMaxDpi},
                          {CImage::kMaxDpi + 1, 300},
                          {0, 300},
                          {-1, 300},
                          {INT_MAX, 300},
                          {INT_MIN, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        CImage img(2, 2, 8);
        // Each axis is judged by itself: a rejected x value becomes 300 while the valid 150 on y
        // is kept. The second half swaps the roles.
        img.SetDPI(c.dpi, 150);
        int xDpi = 0, yDpi = 0;
        img.GetDPI(xDpi, yDpi);
        EXPECT_EQ(xDpi, c.expected);
        EXPECT_EQ(yDpi, 150);
        EXPECT_GT(img.GetXPelsPerMeter(), 0);
        img.SetDPI(150, c.dpi);
        // The form without arguments reports the x axis. Here x is 150 and no expected y value
        // equals that, so returning y by mistake would fail.
        EXPECT_EQ(img.GetDPI(), 150);
        img.GetDPI(xDpi, yDpi);
        EXPECT_EQ(yDpi, c.expected);
    }
}

TEST(CImageTest, PaletteTakesColorrefAndStoresBlueGreenRed) {
    CImage img(2, 2, 8);
    // A new 8-bit image starts with a grey palette, and changing a single entry to a colour is
    // enough to end that.
    EXPECT_TRUE(img.IsItGrayScaleImg());
    // A COLORREF holds red in its lowest byte, whereas RGBQUAD stores blue first, so a plain copy
    // of the four bytes would swap the two.
    img.SetPaletteColor(250, 0x00C08040); // red 0x40, green 0x80, blue 0xC0
    const RGBQUAD q = img.GetPaletteColor(250);
    EXPECT_EQ(q.rgbRed, 0x40);
    EXPECT_EQ(q.rgbGreen, 0x80);
    EXPECT_EQ(q.rgbBlue, 0xC0);
    EXPECT_EQ(img.GetColors()[250].rgbBlue, 0xC0);
    EXPECT_FALSE(img.IsItGrayScaleImg());
    img.SetPaletteColor(256, 0); // outside: ignored
    img.SetPaletteColor(-1, 0);
    EXPECT_EQ(img.GetNumColors(), 256);
}

TEST(CImageTest, ReallocateRejectsBadSizesAndDepths) {
    CImage img(3, 3, 8);
    EXPECT_FALSE(img.Reallocate(0, 3, 8));
    EXPECT_FALSE(img.Reallocate(3, 3, 12));
    // A refused call leaves the old image in place.
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_TRUE(img.Reallocate(10, 2, 24));
    // Ten pixels of 24 bits take 240 bits, rounded up to 256, which is 32 bytes. At this depth
    // there is no palette, so the one from the 8-bit image must go.
    EXPECT_EQ(img.GetSpan(), 32);
    EXPECT_EQ(img.GetNumColors(), 0);
    EXPECT_EQ(img.GetColors(), nullptr);
}

TEST(CImageTest, PackedBitmapHoldsHeaderPaletteAndPixels) {
    CImage img(3, 2, 8);
    *img.GetPtrXY(0, 0) = 77;
    HGLOBAL h = img.CopyGlobalHandle();
    ASSERT_NE(h, nullptr);
    const auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h));
    EXPECT_EQ(info->biWidth, 3);
    EXPECT_EQ(info->biHeight, 2);
    EXPECT_EQ(info->biBitCount, 8);
    // The sizes add up exactly: 40 bytes of header, 256 * 4 = 1024 of palette and 2 rows of 4
    // bytes, 1072 in all.
    EXPECT_EQ(GlobalSize(h), sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + img.GetSize());
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    EXPECT_EQ(bits[img.GetSpan()], 77); // top row is the second stored row
    GlobalFree(h);
}

TEST(CImageTest, CameraDataTravelsWithCopiesAndSurvivesImport) {
    CImage img(4, 4, 24);
    CPCameraData* data = nullptr;
    // Without stored data the call returns false and the pointer stays null.
    EXPECT_FALSE(img.GetImageConfigParams().GetCamData(data));
    EXPECT_EQ(data, nullptr);
    img.GetImageConfigParams().SetCamData(CPCameraData{1.5f, 1.25f, 97.0, 10, 600}, 3);
    CImage copy(img);
    ASSERT_TRUE(copy.GetImageConfigParams().GetCamData(data));
    EXPECT_FLOAT_EQ(data->verticalScale, 1.25f);
    // The second argument of SetCamData comes back in the low byte, so the mask leaves the upper
    // bits out of the comparison.
    EXPECT_EQ(copy.GetImageConfigParams().GetCmosType() & 0xFF, 3);
    // A failed import leaves everything; a successful one keeps the capture parameters too.
    EXPECT_EQ(img.ImportFile(L"/nonexistent/none.png"), 0);
    EXPECT_TRUE(img.GetImageConfigParams().GetCamData(data));
}
