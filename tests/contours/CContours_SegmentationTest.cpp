// Segmentation entry points on the global store: the passes of the frame collector, the tag layer and
// chains of one colour plane, the drawn picture of the plain segmentation, and bad input.
#include "QuindleContours.h"

#include "CContours.h"
#include "contours/TraceCapture.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Box {
    int left, top, right, bottom;
    BYTE grey;
};

// An 8-bit image of grey 220 with filled boxes.
CImage drawBoxes(int w, int h, const std::vector<Box>& boxes) {
    CImage img(w, h, 8);
    img.Set(220);
    for (const Box& b : boxes)
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                *img.GetPtrXY(x, y) = b.grey;
    return img;
}

int countPixels(CImage& img, BYTE value) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            n += *img.GetPtrXY(x, y) == value;
    return n;
}

// Three dark boxes (below both levels) and two mid-grey ones (below 160 only).
CImage framePicture() {
    return drawBoxes(64, 48,
                     {{5, 5, 12, 12, 60},
                      {20, 5, 27, 14, 60},
                      {35, 20, 44, 30, 60},
                      {5, 30, 14, 40, 140},
                      {50, 5, 58, 14, 140}});
}

} // namespace

TEST(CContoursSegmentationTest, FrameLevelsAppendPasses) {
    CImage img = framePicture();
    int levels[] = {120, 160, 0, 90};
    Image_Segmentation_For_Frame(img, 1, levels, 4, false);
    const int total = mainContours.nSpots[1];
    const INT32* pass = mainContours.passFirstSpot[1];
    EXPECT_EQ(pass[0], 0);
    EXPECT_GT(pass[1], 0);
    EXPECT_GT(pass[2], pass[1]);
    EXPECT_EQ(pass[2], total);
    for (int i = 3; i < CContours::kPassEntries; ++i)
        EXPECT_EQ(pass[i], -1) << i;
    // Every spot of the first pass lies in a dark box; the second pass sees the mid-grey ones as well.
    bool secondHasMidGrey = false;
    for (int s = pass[1]; s < pass[2]; ++s)
        secondHasMidGrey |= mainContours.pSpots[1][s].Left <= 16 && mainContours.pSpots[1][s].Top >= 28;
    EXPECT_TRUE(secondHasMidGrey);
    for (int s = 0; s < pass[1]; ++s)
        EXPECT_LT(mainContours.pSpots[1][s].Top, 28) << s;
    // The light frame was painted into the image itself: two rows and columns of 240, then one of 0.
    EXPECT_EQ(*img.GetPtrXY(0, 0), 240);
    EXPECT_EQ(*img.GetPtrXY(1, 20), 240);
    EXPECT_EQ(*img.GetPtrXY(2, 20), 0);
    EXPECT_EQ(*img.GetPtrXY(30, 2), 0);
    EXPECT_EQ(*img.GetPtrXY(30, 3), 220);
}

TEST(CContoursSegmentationTest, FrameFirstLevelZeroLeavesBuffer) {
    CImage img = framePicture();
    int levels[] = {120, 0};
    Image_Segmentation_For_Frame(img, 1, levels, 4, false);
    const int before = mainContours.nSpots[1];
    ASSERT_GT(before, 0);
    const SPOT_INFO first = mainContours.pSpots[1][0];

    CImage other = framePicture();
    int none[] = {0, 120};
    Image_Segmentation_For_Frame(other, 1, none, 4, true);
    EXPECT_EQ(mainContours.nSpots[1], before);
    EXPECT_EQ(mainContours.pSpots[1][0].StartX, first.StartX);
    EXPECT_EQ(mainContours.pSpots[1][0].Left, first.Left);
    // draw set: the buffer's spots drawn over the image.
    EXPECT_GT(countPixels(other, 254) + countPixels(other, 255), 0);
}

TEST(CContoursSegmentationTest, FrameDrawPaintsSpots) {
    CImage img = framePicture();
    int levels[] = {120, 0};
    Image_Segmentation_For_Frame(img, 2, levels, 4, true);
    EXPECT_GT(mainContours.nSpots[2], 0);
    EXPECT_GT(countPixels(img, 254), 0);
    EXPECT_EQ(img.GetPaletteColor(254).rgbRed, 0x00);
    EXPECT_EQ(img.GetPaletteColor(254).rgbBlue, 0xFF);
}

TEST(CContoursSegmentationTest, BadBufferOrLevelsDoNothing) {
    CImage img = framePicture();
    const CImage original(img);
    int levels[] = {120, 0};
    for (int buf : {-1, 4, 100}) {
        SCOPED_TRACE(buf);
        Image_Segmentation_For_Frame(img, buf, levels, 4, true);
        Image_Segmentation_Col(img, buf, 120);
    }
    Image_Segmentation_For_Frame(img, 0, nullptr, 4, true);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            ASSERT_EQ(*img.GetPtrXY(x, y), *original.GetPtrXY(x, y));
}

TEST(CContoursSegmentationTest, ThresholdOn24BitOnlyRecordsSize) {
    CImage img(30, 20, 24);
    img.Set(100);
    mainContours.imgWidth = mainContours.imgHeight = 0;
    Image_Threshold(img, 120);
    EXPECT_EQ(mainContours.imgWidth, 30);
    EXPECT_EQ(mainContours.imgHeight, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30 * 3; ++x)
            ASSERT_EQ(img.GetPtrXY(0, y)[x], 100);
}

TEST(CContoursSegmentationTest, ThresholdCuts8Bit) {
    CImage img = drawBoxes(16, 8, {{2, 2, 5, 5, 60}});
    Image_Threshold(img, 120);
    EXPECT_EQ(*img.GetPtrXY(3, 3), 0);
    EXPECT_EQ(*img.GetPtrXY(10, 3), 250);
}

TEST(CContoursSegmentationTest, SegmentationDrawsBufferZero) {
    CImage img = drawBoxes(40, 30, {{5, 5, 14, 14, 30}, {20, 8, 30, 20, 30}, {23, 11, 27, 16, 230}});
    Image_Segmentation(img, 128, 4);
    EXPECT_GE(mainContours.nSpots[0], 2);
    // Grey levels cut at 249, paths in 254 (outer) and 255 (the hole of the second box).
    EXPECT_EQ(*img.GetPtrXY(38, 28), 220);
    EXPECT_GT(countPixels(img, 254), 0);
    EXPECT_GT(countPixels(img, 255), 0);
    const RGBQUAD c254 = img.GetPaletteColor(254), c253 = img.GetPaletteColor(253);
    EXPECT_EQ(c254.rgbRed, 0x00);
    EXPECT_EQ(c254.rgbGreen, 0xFF);
    EXPECT_EQ(c254.rgbBlue, 0xFF);
    EXPECT_EQ(c253.rgbGreen, 0xC0);
    EXPECT_EQ(c253.rgbBlue, 0x00);
}

TEST(CContoursSegmentationTest, ColourPlaneCollectsAndRunsTheLocator) {
    // A text line of six letter-sized boxes.
    std::vector<Box> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back({10 + i * 14, 20, 19 + i * 14, 35, 40});
    CImage img = drawBoxes(120, 60, boxes);
    const CImage original(img);
    mainContours.nChains[1] = 0;
    // The locator sizes its characters by the recorded image size.
    mainContours.imgWidth = img.GetWidth();
    mainContours.imgHeight = img.GetHeight();
    mainContours.firstChain[1] = 7;
    TraceCapture trace;
    Image_Segmentation_Col(img, 1, 128);
    EXPECT_GE(mainContours.nSpots[1], 6);
    // The index-order locator ran on the buffer.
    EXPECT_TRUE(trace.contains("Found: ")) << trace.text();
    EXPECT_EQ(mainContours.firstChain[1], 0);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            ASSERT_EQ(*img.GetPtrXY(x, y), *original.GetPtrXY(x, y));
}

TEST(CContoursSegmentationTest, OtherDepthsCollectNothing) {
    for (int bits : {1, 24}) {
        SCOPED_TRACE(bits);
        CImage img(40, 30, bits);
        int levels[] = {120, 0};
        Image_Segmentation_For_Frame(img, 1, levels, 4, true);
        EXPECT_EQ(mainContours.nSpots[1], 0);
        Image_Segmentation_Col(img, 2, 120);
        EXPECT_EQ(mainContours.nSpots[2], 0);
    }
}

TEST(CContoursSegmentationTest, YGradSelectsAndDrawsHorizontalCandidates) {
    CImage img = drawBoxes(40, 30, {{5, 5, 24, 7, 30}, {8, 15, 30, 17, 30}});
    Image_Segmentation_For_yGrad(img, 128, 3);
    ASSERT_GT(mainContours.nSpots[0], 0);
    for (int s = 0; s < mainContours.nSpots[0]; ++s)
        EXPECT_EQ(mainContours.pSpots[0][s].Kind, 7) << s;
    // img became the tag layer with the candidates drawn over it.
    EXPECT_GT(countPixels(img, 254) + countPixels(img, 255), 0);
    EXPECT_EQ(img.GetPaletteColor(255).rgbRed, 0xFF);
    EXPECT_EQ(img.GetPaletteColor(255).rgbBlue, 0x00);
}

TEST(CContoursSegmentationTest, YGradLinksDashesIntoRunsAndLeavesLongRunsUndrawn) {
    // A dashed rule of six dashes and, below it, a short one of three.
    std::vector<Box> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back({10 + i * 18, 10, 21 + i * 18, 12, 30});
    for (int i = 0; i < 3; ++i)
        boxes.push_back({10 + i * 18, 30, 21 + i * 18, 32, 30});
    CImage img = drawBoxes(140, 45, boxes);
    Image_Segmentation_For_yGrad(img, 128, 3);
    const int n = mainContours.nSpots[0];
    // The nine dashes and the inside of the light frame, a run of its own.
    ASSERT_EQ(n, 10);
    SPOT_INFO* const spots = mainContours.pSpots[0];
    EXPECT_EQ(mainContours.nHLineChains, 1);
    std::vector<int> heads;
    for (int s = 0; s < n; ++s)
        if (spots[s].PrevInChain == -1 && spots[s].Area > 0)
            heads.push_back(s);
    ASSERT_EQ(heads.size(), 2u);
    for (int head : heads) {
        const bool upper = spots[head].Top < 20;
        SCOPED_TRACE(upper ? "six dashes" : "three dashes");
        int count = 0;
        for (int s = head; s >= 0 && count < n; s = spots[s].NextInChain)
            ++count;
        EXPECT_EQ(count, upper ? 6 : 3);
        EXPECT_FLOAT_EQ(spots[head].GradAv, static_cast<float>(count));
        EXPECT_EQ(spots[head].Kind, upper ? 10 : 7);
        // Only spots of Kind 7 are drawn: the head of the long run is left out.
        int drawn = 0;
        for (int y = spots[head].Top; y <= spots[head].Bottom; ++y)
            for (int x = spots[head].Left; x <= spots[head].Right; ++x)
                drawn += *img.GetPtrXY(x, y) >= 254;
        EXPECT_EQ(drawn > 0, !upper);
    }
}
