// The exported contour filters: segmentation of grey images and of one band of colour images, the band
// check, and the quarter turn of a buffer redrawn into an image of the turned size.
#include "QuindleFilters.h"

#include "CContours.h"

#include "CImage.h"

#include <gtest/gtest.h>

namespace {

// A w x h image of grey 220 with dark boxes; 24-bit images get the boxes dark in the green byte only.
CImage picture(int w, int h, int bits) {
    // The picture must be at least 32 x 15 for both boxes to fit: they cover 8 x 7 and 12 x 10
    // pixels, bounds inclusive. At 40 x 20 they touch neither each other nor the border, so level
    // 128, between 30 and 220, separates two dark areas.
    CImage img(w, h, bits);
    img.Set(220);
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool dark =
                (x >= 4 && x <= 11 && y >= 3 && y <= 9) || (x >= 20 && x <= 31 && y >= 5 && y <= 14);
            if (!dark)
                continue;
            BYTE* p = img.GetPtrXY(x, y);
            if (bpp == 1)
                p[0] = 30;
            else
                p[1] = 30;
        }
    return img;
}

// Looks at the first byte of each pixel only, so the count means pixel values on 8-bit images; the
// tests check the depth before relying on it.
int countValue(CImage& img, BYTE v) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += *img.GetPtrXY(x, y) == v;
    return n;
}

bool sameImage(CImage& a, CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    // Only pixel bytes are compared, 40 * 24 / 8 = 120 for a 24-bit row, so row padding cannot
    // cause a difference. Palettes are not compared.
    const int bytes = a.GetWidth() * a.GetBitCount() / 8;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < bytes; ++x)
            if (a.GetPtrXY(0, y)[x] != b.GetPtrXY(0, y)[x])
                return false;
    return true;
}

} // namespace

TEST(ContourFiltersTest, ContourOfGreyImageIntoBufferZero) {
    CImage img = picture(40, 20, 8);
    fnQuindle_Contour(img, 128, 0);
    EXPECT_GE(mainContours.nSpots[0], 2);
    EXPECT_EQ(img.GetBitCount(), 8);
    // The picture holds only 30 and 220, so any 254 or 255 was drawn by the call. Either value is
    // accepted.
    EXPECT_GT(countValue(img, 255) + countValue(img, 254), 0);
    EXPECT_EQ(img.GetPaletteColor(255).rgbRed, 0xFF);
    EXPECT_EQ(img.GetPaletteColor(255).rgbBlue, 0x00);
}

TEST(ContourFiltersTest, ContourOfColourBandIntoItsBuffer) {
    CImage img = picture(40, 20, 24);
    fnQuindle_Contour(img, 128, 1); // byte 1 holds the boxes
    EXPECT_EQ(img.GetBitCount(), 8);
    EXPECT_EQ(img.GetWidth(), 40);
    EXPECT_GE(mainContours.nSpots[1], 2);
    EXPECT_GT(countValue(img, 255) + countValue(img, 254), 0);
    // This pixel lies outside both boxes, so the grey of the chosen band must come through
    // unchanged.
    EXPECT_EQ(*img.GetPtrXY(38, 18), 220);

    // Byte 0 has no boxes: buffer 0 gets none of them (the frame of the collection may remain).
    const int boxSpots = mainContours.nSpots[1];
    CImage plain = picture(40, 20, 24);
    fnQuindle_Contour(plain, 128, 0);
    EXPECT_EQ(plain.GetBitCount(), 8);
    EXPECT_LE(mainContours.nSpots[0], boxSpots - 2);
}

TEST(ContourFiltersTest, BandOutsideZeroToTwoIsRefused) {
    CImage grey = picture(40, 20, 8);
    fnQuindle_Contour(grey, 128, 0);
    const int spots0 = mainContours.nSpots[0];
    for (int band : {-1, 3, 4, 1000}) {
        SCOPED_TRACE(band);
        for (int bits : {8, 24}) {
            CImage img = picture(40, 20, bits);
            // The filter works in place, so the copy has to be taken before the call.
            CImage before(img);
            fnQuindle_Contour(img, 128, band);
            EXPECT_TRUE(sameImage(img, before));
            EXPECT_EQ(mainContours.nSpots[0], spots0);
        }
    }
}

TEST(ContourFiltersTest, RotateTurnsBufferAndDrawsTurnedSize) {
    CImage img = picture(40, 20, 8);
    fnQuindle_Contour(img, 128, 0);
    // The turn takes the size from these two fields, not from the image passed in, so they must
    // match the picture that filled the buffer.
    mainContours.imgWidth = 40;
    mainContours.imgHeight = 20;
    ASSERT_GT(mainContours.nSpots[0], 0);
    // A copy, not a reference: the turns rewrite the spots in the buffer.
    const SPOT_INFO first = mainContours.pSpots[0][0];

    CImage out(5, 5, 24);
    fnQuindle_RotateSpots90ClockWise(out, 0, 1);
    EXPECT_EQ(out.GetBitCount(), 8);
    EXPECT_EQ(out.GetWidth(), 20);
    EXPECT_EQ(out.GetHeight(), 40);
    EXPECT_EQ(mainContours.imgWidth, 20);
    EXPECT_EQ(mainContours.imgHeight, 40);
    const SPOT_INFO& s = mainContours.pSpots[0][0];
    // A clockwise quarter turn maps (x, y) to (height - 1 - y, x) with the old height 20: a start
    // at (4, 3) would move to (16, 4).
    EXPECT_EQ(s.StartX, 20 - 1 - first.StartY);
    EXPECT_EQ(s.StartY, first.StartX);
    for (int k = 0; k < mainContours.nSpots[0]; ++k) {
        EXPECT_LT(mainContours.pSpots[0][k].Right, 20) << k;
        EXPECT_LT(mainContours.pSpots[0][k].Bottom, 40) << k;
    }
    EXPECT_GT(out.GetWidth() * out.GetHeight() - countValue(out, 0), 0);

    // Three more single turns from the recorded size bring the spot back.
    for (int i = 0; i < 3; ++i)
        fnQuindle_RotateSpots90ClockWise(out, 0, 1);
    // Each turn starts from the size the last one recorded: 20 x 40, 40 x 20, 20 x 40, 40 x 20. A
    // size left unswapped would shift the spots.
    EXPECT_EQ(mainContours.imgWidth, 40);
    EXPECT_EQ(mainContours.pSpots[0][0].StartX, first.StartX);
    EXPECT_EQ(mainContours.pSpots[0][0].StartY, first.StartY);
    EXPECT_EQ(mainContours.pSpots[0][0].Left, first.Left);
    EXPECT_EQ(mainContours.pSpots[0][0].Bottom, first.Bottom);

    // A half turn keeps the recorded size.
    fnQuindle_RotateSpots90ClockWise(out, 0, 2);
    EXPECT_EQ(out.GetWidth(), 40);
    EXPECT_EQ(out.GetHeight(), 20);
}

TEST(ContourFiltersTest, RotateWithBadArgumentsTurnsNothing) {
    CImage img = picture(40, 20, 8);
    fnQuindle_Contour(img, 128, 0);
    mainContours.imgWidth = 40;
    mainContours.imgHeight = 20;
    const SPOT_INFO first = mainContours.pSpots[0][0];
    // Buffers just outside 0 to 3 and turn counts outside 1 to 3. Counts of -3 and 4 are refused,
    // not reduced modulo 4.
    for (auto [buf, turns] :
         {std::pair{-1, 1}, std::pair{4, 1}, std::pair{0, 0}, std::pair{0, -3}, std::pair{0, 4}}) {
        SCOPED_TRACE(testing::Message() << buf << " " << turns);
        CImage out;
        fnQuindle_RotateSpots90ClockWise(out, buf, turns);
        EXPECT_EQ(mainContours.imgWidth, 40);
        EXPECT_EQ(mainContours.pSpots[0][0].StartX, first.StartX);
        // Even a refused turn gives the output image the recorded size; only the spots and the
        // recorded size stay as they were.
        EXPECT_EQ(out.GetWidth(), 40);
        EXPECT_EQ(out.GetHeight(), 20);
    }
}

TEST(ContourFiltersTest, RotateWithNothingRecordedGivesAnEmptyImage) {
    // mainContours is shared by the tests, so its size is saved here and put back at the end. The
    // check between is an EXPECT, which lets the restore run even when it fails.
    const int w = mainContours.imgWidth, h = mainContours.imgHeight;
    mainContours.imgWidth = mainContours.imgHeight = 0;
    CImage out(3, 3, 24);
    fnQuindle_RotateSpots90ClockWise(out, 0, 1);
    EXPECT_EQ(out.GetWidth() * out.GetHeight(), 0);
    mainContours.imgWidth = w;
    mainContours.imgHeight = h;
}
