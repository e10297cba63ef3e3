// Bad input for the exported colour-band, colour-class, reduction and colour-filter tools: degenerate
// images of every depth, rectangles outside the image, indices out of range and null pointers.
#include "imaging/BadInputSweep.h"

#include "QuindleColour.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The third argument of noise is the depth in bits, as sized shows by passing its bits parameter
// there. The checks below compare with a copy taken before the call, so no test depends on
// particular noise values.
CImage grey(int w, int h) {
    return noise(w, h, 8, 5);
}
CImage colour(int w, int h) {
    return noise(w, h, 24, 6);
}
// A partner image of the bad image's size, for the operations that need two of one size.
CImage sized(const CImage& like, int bits) {
    // Only the size comes from like; the caller chooses the depth. A row can so pair a bad image
    // with partners of the right depth and equal size, which leaves the bad image itself as the
    // one possible ground for refusal.
    return noise(like.GetWidth(), like.GetHeight(), bits, 9);
}

// Both initialisers run once, before the first test of the suite, instead of before each test. A
// single test picked with a filter, or the tests in another order, therefore still start with them
// done.
class ColourBadInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Init_ColorClasses_LUT();
        Init_BasicColorClasses_LUT();
    }
};

} // namespace

// A row holds a name for the failure message, the call, and an expectation on the image passed in.
// What happens to a second image, a counter or a return value has to be checked inside the lambda,
// because those are its locals.
TEST_F(ColourBadInputTest, BandAndCopyToolsOnBadImages) {
    const std::vector<Row> rows = {
        {"Split_Image_RGB",
         [](CImage& img) {
             // The bands start at 3 x 3 whatever the size of img. For a 24-bit image the width
             // check below thus shows that r took the size of the source; for another depth r must
             // come back as it was.
             CImage r = grey(3, 3), g = grey(3, 3), b = grey(3, 3);
             // The copy has to be taken before the call. It is the only record of the pixels r
             // held, and the comparison for refused depths needs it.
             const CImage r0 = r;
             Split_Image_RGB(img, r, g, b);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(r, r0));
             } else
                 EXPECT_EQ(r.GetWidth(), img.GetWidth());
         },
         always()},
        {"Combine_Images_2RGB into the bad image",
         [](CImage& img) {
             // The bands are 8-bit and match img in size, so the destination's depth decides
             // whether the call may write. A 24-bit destination is the one exempted in the row's
             // expectation.
             CImage r = sized(img, 8), g = sized(img, 8), b = sized(img, 8);
             Combine_Images_2RGB(r, g, b, img);
         },
         unlessDepth({24})},
        {"Combine_Images_2RGB from bad bands",
         [](CImage& img) {
             // All three bands are the same bad image, so they agree in size and depth and cannot
             // be refused for differing. dst is 24-bit and of equal size; if the bands are not
             // 8-bit, it must keep its pixels.
             CImage g = img, b = img, dst = sized(img, 24);
             const CImage dst0 = dst;
             Combine_Images_2RGB(img, g, b, dst);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"Copy_Img_2_Img from the bad image",
         [](CImage& img) {
             // The destination is valid and small, and the source is placed at 1, 1, so a source
             // longer than four pixels in a direction runs over the edge and has to be clipped.
             CImage dst = grey(5, 5);
             const CImage dst0 = dst;
             Copy_Img_2_Img(img, dst, 1, 1);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"Copy_Img_2_Img into the bad image",
         [](CImage& img) {
             // With a first offset of -1 the 3 x 3 source begins before the destination does, so
             // clipping at the near edge is exercised along with the bad image.
             CImage src = grey(3, 3);
             Copy_Img_2_Img(src, img, -1, 0);
         },
         unlessDepth({8, 16, 24, 32})},
        {"Copy_ImgData_2_Img from the bad image",
         [](CImage& img) {
             // Source and destination may differ in depth here: the destination is 24-bit, while
             // the check below lets sources of 8 bits and more write to it. Only depths under 8
             // must leave it alone.
             CImage dst = colour(5, 5);
             const CImage dst0 = dst;
             Copy_ImgData_2_Img(img, dst, 0, -1, 7);
             if (depthOf(img) < 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"Copy_ImgData_2_Img into the bad image",
         [](CImage& img) {
             CImage src = grey(3, 3);
             Copy_ImgData_2_Img(src, img, 1, 1, 0);
         },
         unlessDepth({8, 16, 24, 32})},
        {"Copy_ImgRect_2_Img",
         [](CImage& img) {
             // The rectangle is fixed instead of being taken from img, so it reaches past an image
             // with fewer than four rows or columns. dst starts empty and has to be made by the
             // call.
             CImage dst;
             Copy_ImgRect_2_Img(img, dst, RECT{0, 0, 4, 4});
         },
         always()},
        {"CopyIrImgIntoRedBand from the bad image",
         [](CImage& img) {
             // The byte argument is left at its default here; the rows further down pass 0 and 2
             // to pick the byte explicitly.
             CImage red = grey(4, 4);
             CopyIrImgIntoRedBand(img, red);
         },
         always()},
        {"CopyIrImgIntoRedBand into the bad image",
         [](CImage& img) {
             CImage ir = grey(4, 4);
             CopyIrImgIntoRedBand(ir, img);
         },
         noPromise()},
        {"CopyIrImgIntoRedBand byte 0 into the bad image",
         [](CImage& img) {
             CImage ir = grey(4, 4);
             CopyIrImgIntoRedBand(ir, img, 0);
         },
         unlessDepth({24})},
        {"CopyIrImgIntoRedBand byte 2 from the bad image",
         [](CImage& img) {
             // Byte 2 exists only in source pixels of three bytes or more. A 16-bit source has
             // bytes 0 and 1, so dst must stay unchanged; a 24-bit or 32-bit one has byte 2, so
             // nothing is asserted about dst.
             CImage dst = colour(4, 4);
             const CImage dst0 = dst;
             CopyIrImgIntoRedBand(img, dst, 2);
             if (depthOf(img) < 24) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"CopyImage2ClipBoard", [](CImage& img) { CopyImage2ClipBoard(img); }, always()},
    };
    sweep::runOnBadImages(rows);
}

TEST_F(ColourBadInputTest, EqualisationClassesAndReductionsOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_HistogramEqualization", [](CImage& img) { fnQuindle_HistogramEqualization(img); },
         unlessDepth({8, 24})},
        {"fnQuindle_HistogramEqualizationLocal r 1",
         [](CImage& img) { fnQuindle_HistogramEqualizationLocal(img, 1); }, unlessDepth({8, 24}, 1, 2)},
        {"fnQuindle_HistogramEqualizationRow n 1",
         [](CImage& img) { fnQuindle_HistogramEqualizationRow(img, 1); }, unlessDepth({8}, 1, 2)},
        {"ColorClasses_MapImage from the bad image",
         [](CImage& img) {
             // The area is passed by address, so each call gets a RECT of its own. A callee that
             // adjusted it could not affect the next bad image.
             CImage dst = grey(4, 4);
             RECT area{0, 0, 3, 3};
             ColorClasses_MapImage(img, dst, &area);
         },
         always()},
        {"ColorClasses_MapImage into the bad image",
         [](CImage& img) {
             CImage src = colour(4, 4);
             RECT area{0, 0, 3, 3};
             ColorClasses_MapImage(src, img, &area);
         },
         unlessDepth({8})},
        {"ColorClasses_Histogram_Aoi",
         [](CImage& img) {
             // There is one counter for each colour class, and 25 is the first class index that
             // the index test below treats as out of range. Starting from zero lets the loop
             // detect a write made for a depth other than 24.
             UINT32 counts[25] = {};
             RECT area = sweep::wholeOf(img);
             ColorClasses_Histogram_Aoi(img, &area, counts);
             if (depthOf(img) != 24) {
                 for (UINT32 c : counts)
                     EXPECT_EQ(c, 0u);
             }
         },
         always()},
        {"Field_Colors_Clustering",
         [](CImage& img) {
             COLOR_CLASS_STAT stats[25] = {};
             // The values -7 and 77 are unlikely results, chosen so that a write shows. When the
             // call returns -1 it must leave both outputs alone, so callers have to test the
             // return value before reading them.
             int ground = -7;
             UINT32 ink = 77;
             RECT field = sweep::wholeOf(img);
             const float r = Field_Colors_Clustering(img, &field, stats, &ground, &ink, true);
             // Refusal depends on height as well as depth: a 24-bit image of one row gives -1,
             // while for a 24-bit image of 8 rows or more this row expects nothing in particular.
             if (depthOf(img) != 24 || img.GetHeight() < 8) {
                 EXPECT_EQ(r, -1.0f);
                 EXPECT_EQ(ground, -7);
                 EXPECT_EQ(ink, 77u);
             }
         },
         always()},
        {"fnQuindle_DoColorMapImg", [](CImage& img) { fnQuindle_DoColorMapImg(img); }, unlessDepth({8, 24})},
        {"fnQuindle_DoColorMap2DImg", [](CImage& img) { fnQuindle_DoColorMap2DImg(img); }, unlessDepth({24})},
        {"SoftSmooth", [](CImage& img) { SoftSmooth(img); }, unlessDepth({8, 24}, 1, 3)},
        {"ReduceMin2",
         [](CImage& img) {
             CImage dst;
             ReduceMin2(img, dst);
             // Depth 0 stands for an image without pixels, which has no size to halve, so the size
             // checks are skipped for it.
             if (depthOf(img)) {
                 // Halving rounds up, so an odd last column still gets a result pixel: width 5
                 // gives (5 + 1) / 2 = 3. Width 1 gives 1, which means that a non-empty image
                 // never shrinks to nothing.
                 EXPECT_EQ(dst.GetWidth(), (img.GetWidth() + 1) / 2);
                 EXPECT_EQ(dst.GetHeight(), (img.GetHeight() + 1) / 2);
             }
         },
         always()},
        {"ReduceMin2 in place", [](CImage& img) { ReduceMin2(img, img); }, noPromise()},
        {"ReduceAv2",
         [](CImage& img) {
             CImage dst;
             ReduceAv2(img, dst);
             if (depthOf(img)) {
                 // The rounding has to agree with ReduceMin2: 7 columns give 4, and a single row
                 // stays a single row.
                 EXPECT_EQ(dst.GetWidth(), (img.GetWidth() + 1) / 2);
                 EXPECT_EQ(dst.GetHeight(), (img.GetHeight() + 1) / 2);
             }
         },
         always()},
        {"ReduceAv2 in place", [](CImage& img) { ReduceAv2(img, img); }, noPromise()},
        {"ReduceMin3",
         [](CImage& img) {
             // dst holds valid pixels on entry. Had it been empty, a call that cleared or resized
             // its output before looking at the source depth would go unnoticed.
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             ReduceMin3(img, dst);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"ReduceMin3 in place", [](CImage& img) { ReduceMin3(img, img); }, unlessDepth({8})},
        {"ReduceMinBand",
         [](CImage& img) {
             // The array is read as three bands, and equal copies rule out a mismatch between
             // them. Bands of unequal size and a null array are covered in the test of indices and
             // null pointers.
             CImage bands[3] = {img, img, img};
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             ReduceMinBand(bands, dst);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"Min3Filter",
         [](CImage& img) {
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             Min3Filter(img, dst);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"SplitAndReduceMin3",
         [](CImage& img) {
             // Here the accepted depth is 24, unlike the 8 of ReduceMin3 and ReduceMinBand,
             // because the bands are still to be split from the source.
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             SplitAndReduceMin3(img, dst);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"fnQuindle_BackgroundTexture",
         [](CImage& img) {
             CImage map = grey(3, 3);
             const CImage map0 = map;
             // The return value and the map must agree: 0 goes with an untouched map, 1 with a map
             // as wide as the source. For depths 8 and 24 success is expected even from an image
             // of a single row or column.
             const int r = fnQuindle_BackgroundTexture(img, map);
             if (depthOf(img) != 8 && depthOf(img) != 24) {
                 EXPECT_EQ(r, 0);
                 EXPECT_TRUE(samePixels(map, map0));
             } else {
                 EXPECT_EQ(r, 1);
                 EXPECT_EQ(map.GetWidth(), img.GetWidth());
             }
         },
         unlessDepth({8, 24})},
        {"fnQuindle_BackgroundTexture in place", [](CImage& img) { fnQuindle_BackgroundTexture(img, img); },
         unlessDepth({8, 24})},
    };
    sweep::runOnBadImages(rows);
}

TEST_F(ColourBadInputTest, ConversionsAndPixelFiltersOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_FindPinDots", [](CImage& img) { fnQuindle_FindPinDots(img); }, unlessDepth({8, 24})},
        {"fnQuindle_FindPinDotsSpots", [](CImage& img) { fnQuindle_FindPinDotsSpots(img); },
         unlessDepth({8})},
        {"DoLineScanSmooth on the pixel's first byte",
         [](CImage& img) { DoLineScanSmooth(img, 0, std::max(1, img.GetBitCount() / 8)); },
         unlessDepth({8, 16, 24, 32}, 5, 1)},
        {"FindBiggestBlobsOnColorsImg",
         [](CImage& img) {
             // The count is used both ways: it goes in as the capacity of sizes and comes back as
             // the number used, so the limit of 10 below guards against writing past the array.
             int sizes[10];
             unsigned count = 10;
             const int sum = FindBiggestBlobsOnColorsImg(img, 0, sizes, count);
             // Every bad image has at most 300 pixels in one line: no area of more than 50 pixels
             // except along the single row or column.
             EXPECT_LE(count, 10u);
             // A sum of 0 is demanded only where it is certain: for depths other than 8, and for
             // images of three pixels or fewer. A longer 8-bit line may hold a countable area.
             if (depthOf(img) != 8 || img.GetWidth() * img.GetHeight() <= 3) {
                 EXPECT_EQ(sum, 0);
             }
         },
         always()},
        {"Image_RGB_2_HSV", [](CImage& img) { Image_RGB_2_HSV(img); }, unlessDepth({24})},
        {"Image_HSV_2_RGB", [](CImage& img) { Image_HSV_2_RGB(img); }, unlessDepth({24})},
        {"Image_RGB_2_HLS", [](CImage& img) { Image_RGB_2_HLS(img); }, unlessDepth({24})},
        {"Image_HLS_2_RGB", [](CImage& img) { Image_HLS_2_RGB(img); }, unlessDepth({24})},
        {"image_RGB_2_Lab", [](CImage& img) { image_RGB_2_Lab(img); }, unlessDepth({24})},
        {"image_Lab_2_RGB", [](CImage& img) { image_Lab_2_RGB(img); }, unlessDepth({24})},
        {"image_RGB_2_YCbCr", [](CImage& img) { image_RGB_2_YCbCr(img); }, unlessDepth({24})},
        {"image_YCbCr_2_RGB", [](CImage& img) { image_YCbCr_2_RGB(img); }, unlessDepth({24})},
        {"Image_Colors_Shift", [](CImage& img) { Image_Colors_Shift(img, 300, -300, 40); },
         unlessDepth({24})},
        {"fnSorbrelFaceCorrection without stretch",
         [](CImage& img) { fnSorbrelFaceCorrection(img, 10, 10, 10, false); }, unlessDepth({24})},
        {"fnSorbrelFaceCorrection with stretch",
         [](CImage& img) { fnSorbrelFaceCorrection(img, 0, 0, 0, true); }, noPromise()},
        {"SorbrelPostProcess", [](CImage& img) { SorbrelPostProcess(img); }, unlessDepth({8, 24})},
        {"fnQuindle_UVcol_Space",
         [](CImage& img) {
             // The call replaces whatever it was given with a 24-bit image 256 pixels wide, even
             // if the input was empty or of another depth. That is why this row makes no promise
             // about the old pixels.
             fnQuindle_UVcol_Space(img);
             EXPECT_EQ(img.GetWidth(), 256);
             EXPECT_EQ(img.GetBitCount(), 24);
         },
         noPromise()},
        {"MapBasicColors", [](CImage& img) { MapBasicColors(img); }, unlessDepth({24})},
        {"Image_Clustering", [](CImage& img) { Image_Clustering(img); }, unlessDepth({8, 24})},
        {"Filter_Green_Pixels", [](CImage& img) { EXPECT_GE(Filter_Green_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_Brown_Pixels", [](CImage& img) { EXPECT_GE(Filter_Brown_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_DarkBrown_Pixels", [](CImage& img) { EXPECT_GE(Filter_DarkBrown_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_Cyan_Pixels", [](CImage& img) { EXPECT_GE(Filter_Cyan_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_DarkCyan_Pixels", [](CImage& img) { EXPECT_GE(Filter_DarkCyan_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_Blue_Pixels", [](CImage& img) { EXPECT_GE(Filter_Blue_Pixels(img), 0.0f); },
         unlessDepth({24})},
        {"Filter_Yellow_Pixels", [](CImage& img) { Filter_Yellow_Pixels(img); }, unlessDepth({24})},
        {"Filter_Colored_Pixels", [](CImage& img) { Filter_Colored_Pixels(img); }, unlessDepth({24})},
        {"Extruct_Red_Pixels_Tulk", [](CImage& img) { Extruct_Red_Pixels_Tulk(img); }, unlessDepth({24})},
        {"Extruct_Red_Pixels_Scanner", [](CImage& img) { Extruct_Red_Pixels_Scanner(img); },
         unlessDepth({24})},
        {"Extruct_Green_Pixels", [](CImage& img) { Extruct_Green_Pixels(img); }, unlessDepth({24})},
        {"Extruct_Blue_Pixels", [](CImage& img) { Extruct_Blue_Pixels(img); }, unlessDepth({24})},
        {"Extruct_Black_Pixels", [](CImage& img) { Extruct_Black_Pixels(img); }, unlessDepth({24})},
        {"Extruct_Black_Pixels_New", [](CImage& img) { Extruct_Black_Pixels_New(img, 25.0f); },
         unlessDepth({24})},
        {"Color_Histogram",
         [](CImage& img) {
             // Both outputs start at 5, which is neither allowed result. Finding 0 or 1 afterwards
             // proves that the call set them, also for an image it cannot evaluate.
             int yellow = 5, cyan = 5;
             Color_Histogram(img, yellow, cyan);
             EXPECT_TRUE(yellow == 0 || yellow == 1);
             EXPECT_TRUE(cyan == 0 || cyan == 1);
         },
         always()},
        {"CreateSmallColorsImg",
         [](CImage& img) {
             // A valid 2 x 2 destination lets the comparison show that a call returning false has
             // not touched its output.
             CImage dst = grey(2, 2);
             const CImage dst0 = dst;
             // Every bad image is under 8 x 8 pixels in one direction at least.
             EXPECT_FALSE(CreateSmallColorsImg(img, dst));
             EXPECT_TRUE(samePixels(dst, dst0));
         },
         always()},
        {"fnQuindle_MarkColorsOnMinimaZone on a bad mask",
         [](CImage& img) {
             // The colour image is good and the mask is bad, so this covers depth and size
             // mismatch together. The mask is the image written to, hence the expectation exempts
             // 8 bits, the depth a mask has.
             CImage c = colour(4, 4);
             fnQuindle_MarkColorsOnMinimaZone(c, img, 0x3u);
         },
         unlessDepth({8})},
        {"fnQuindle_MarkColorsOnMinimaZone from a bad colour image",
         [](CImage& img) {
             // With the roles swapped, the colour source may be 8-bit or 24-bit. Any other depth
             // must leave the mask exactly as it was.
             CImage mask = grey(4, 4);
             const CImage mask0 = mask;
             fnQuindle_MarkColorsOnMinimaZone(img, mask, 0x3u);
             if (depthOf(img) != 8 && depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(mask, mask0));
             }
         },
         always()},
        {"Remove_Horizontal_Line row 0", [](CImage& img) { Remove_Horizontal_Line(img, 0); }, always()},
    };
    sweep::runOnBadImages(rows);
}

// The area operations on every bad image with the whole image as area, then on a 40 x 30 image with
// every bad rectangle (a rectangle that misses the image leaves it unchanged).
TEST_F(ColourBadInputTest, AreaOperationsOnBadImagesAndBadRectangles) {
    // One signature serves both sweeps below. The rectangle is passed by value, so tools that want
    // a pointer get the address of the lambda's own copy, which they may change without disturbing
    // the caller.
    struct AreaOp {
        const char* name;
        std::function<void(CImage&, RECT)> run;
        int depth;      // the depth it works on; others are left unchanged
        bool missKeeps; // a rectangle that misses the image changes nothing
    };
    const std::vector<AreaOp> ops = {
        {"Copy_ImgRect_2_Img",
         [](CImage& img, RECT rc) {
             // Output that goes to a local is dropped when the lambda returns. For such entries
             // the loop below therefore judges only what became of img.
             CImage dst;
             Copy_ImgRect_2_Img(img, dst, rc);
         },
         8, true},
        {"ColorClasses_MapImage",
         [](CImage& img, RECT rc) {
             // The destination has the size of img, so when a bad rectangle is swept, it is out of
             // bounds for source and destination alike.
             CImage dst = grey(img.GetWidth(), img.GetHeight());
             ColorClasses_MapImage(img, dst, &rc);
         },
         24, true},
        {"ColorClasses_Histogram_Aoi",
         [](CImage& img, RECT rc) {
             UINT32 counts[25] = {};
             ColorClasses_Histogram_Aoi(img, &rc, counts);
         },
         24, true},
        {"Field_Colors_Clustering",
         [](CImage& img, RECT rc) {
             COLOR_CLASS_STAT stats[25] = {};
             int ground = 0;
             UINT32 ink = 0;
             Field_Colors_Clustering(img, &rc, stats, &ground, &ink, false);
         },
         24, true},
        {"Filter_Black_Pixels_Aoi", [](CImage& img, RECT rc) { Filter_Black_Pixels_Aoi(img, rc); }, 24, true},
        {"Filter_Red_Pixels_Aoi", [](CImage& img, RECT rc) { Filter_Red_Pixels_Aoi(img, rc); }, 24, true},
        {"Filter_Red_Pixels_Aoi_Tulk", [](CImage& img, RECT rc) { Filter_Red_Pixels_Aoi_Tulk(img, rc); }, 24,
         true},
        {"Filter_Green_Pixels_Aoi", [](CImage& img, RECT rc) { Filter_Green_Pixels_Aoi(img, rc); }, 24, true},
        {"Filter_Blue_Pixels_Aoi", [](CImage& img, RECT rc) { Filter_Blue_Pixels_Aoi(img, rc); }, 24, true},
        {"Filter_Yellow_Pixels_Aoi", [](CImage& img, RECT rc) { Filter_Yellow_Pixels_Aoi(img, rc); }, 24,
         true},
        {"Filter_SelectedColors_Aoi",
         [](CImage& img, RECT rc) {
             // These class indices are valid, so the rectangle and the image are the only bad
             // input here. Invalid indices have a case of their own in the next test.
             int classes[3] = {eBLACK, eRED, eBLUE};
             Filter_SelectedColors_Aoi(img, rc, classes, 3);
         },
         24, true},
        {"Extruct_Red_Pixels_Aoi_Tulk", [](CImage& img, RECT rc) { Extruct_Red_Pixels_Aoi_Tulk(img, rc); },
         24, true},
        {"Extruct_Red_Pixels_Aoi_Scanner",
         [](CImage& img, RECT rc) { Extruct_Red_Pixels_Aoi_Scanner(img, rc); }, 24, true},
        {"Extruct_Green_Pixels_Aoi_Tulk",
         [](CImage& img, RECT rc) { Extruct_Green_Pixels_Aoi_Tulk(img, rc); }, 24, true},
        {"Extruct_Green_Pixels_Aoi_Scanner",
         [](CImage& img, RECT rc) { Extruct_Green_Pixels_Aoi_Scanner(img, rc); }, 24, true},
        {"Extruct_Blue_Pixels_Aoi_Tulk", [](CImage& img, RECT rc) { Extruct_Blue_Pixels_Aoi_Tulk(img, rc); },
         24, true},
        {"Extruct_Blue_Pixels_Aoi_Scanner",
         [](CImage& img, RECT rc) { Extruct_Blue_Pixels_Aoi_Scanner(img, rc); }, 24, true},
        {"Extruct_Black_Pixels_Aoi", [](CImage& img, RECT rc) { Extruct_Black_Pixels_Aoi(img, rc); }, 24,
         true},
        {"Is_Aoi_Yellow",
         [](CImage& img, RECT rc) {
             // Written as a comparison inside EXPECT_TRUE, this also fails for NaN, which a share
             // computed as 0 / 0 over an empty area would give. For depths other than 24 the share
             // must be exactly 0.
             const float share = Is_Aoi_Yellow(img, rc);
             EXPECT_TRUE(share >= 0.0f) << share;
             if (depthOf(img) != 24) {
                 EXPECT_EQ(share, 0.0f);
             }
         },
         24, true},
        {"Is_Aoi_RED",
         [](CImage& img, RECT rc) {
             const bool red = Is_Aoi_RED(img, rc, 0.1f);
             if (depthOf(img) != 24) {
                 EXPECT_FALSE(red);
             }
         },
         24, true},
        {"IsRegionDarkRed",
         [](CImage& img, RECT rc) {
             // The result is not a plain yes or no: 0 and 2 are the accepted values, and a 1 would
             // fail the test.
             const int r = IsRegionDarkRed(img, rc, 0.1f);
             EXPECT_TRUE(r == 0 || r == 2);
             if (depthOf(img) != 24) {
                 EXPECT_EQ(r, 0);
             }
         },
         24, true},
        {"Remove_Vertical_Line_Aoi", [](CImage& img, RECT rc) { Remove_Vertical_Line_Aoi(img, rc, 3); }, 24,
         true},
    };
    // Each operation first meets the bad images with a rectangle that covers the whole image, then
    // good images with bad rectangles. The two kinds of bad input are kept apart so that a failure
    // points to one of them.
    for (const AreaOp& op : ops) {
        for (const sweep::BadImage& bad : sweep::badImages()) {
            SCOPED_TRACE(std::string(op.name) + " on " + bad.name);
            // The operation works on a copy, which keeps bad.img as the reference for the
            // comparison and unchanged for the next operation.
            CImage img = bad.img;
            op.run(img, sweep::wholeOf(img));
            // The depth is read from bad.img and not from img, because the operation may have
            // replaced img. The verdict must rest on what went in.
            if (depthOf(bad.img) != op.depth) {
                EXPECT_TRUE(samePixels(img, bad.img)) << "a depth the operation does not take changed";
            }
        }
        // The base image has the depth the operation accepts. With another depth the call could
        // return early and the rectangle would never be put to use.
        sweep::runOnBadRects(op.name, sweep::rectBase(op.depth), op.missKeeps, op.run);
    }
}

// Many of these cases contain no expectation. They pass if the call returns, so what they guard
// against is an out-of-bounds access or an overflow that ends the run.
TEST_F(ColourBadInputTest, IndicesOutOfRangeAndNullPointers) {
    const CImage c24 = colour(20, 12);
    const CImage g8 = grey(20, 12);
    // The base image is chosen to suit the tool, for example 24-bit for ColorClasses_MapImage, so
    // that the odd argument and not the depth is what gets tested.
    const struct {
        const char* name;
        CImage base;
        std::function<void(CImage&)> run;
    } cases[] = {
        {"Copy_Img_2_Img far off", g8,
         [](CImage& img) {
             CImage src = grey(5, 5);
             // Computing the right edge as offset plus width overflows an int here: INT_MAX - 2 +
             // 5 is three too many. Clipping has to be done without that sum, or in a wider type.
             Copy_Img_2_Img(src, img, INT_MAX - 2, INT_MIN + 2);
             Copy_Img_2_Img(src, img, INT_MIN, INT_MAX);
             // These two offsets are the nearest complete misses. The last pixel of a 20 x 12
             // image is 19, 11, so 20, 12 starts just past it, and -5 + 5 = 0 means that the
             // source ends just before the first pixel.
             Copy_Img_2_Img(src, img, 20, 12);
             Copy_Img_2_Img(src, img, -5, -5);
         }},
        {"Copy_ImgData_2_Img far off", c24,
         [](CImage& img) {
             CImage src = colour(5, 5);
             Copy_ImgData_2_Img(src, img, INT_MIN, INT_MIN, 0);
             Copy_ImgData_2_Img(src, img, INT_MAX, INT_MAX, 0);
         }},
        {"CopyIrImgIntoRedBand byte offsets outside the pixel", c24,
         [](CImage& img) {
             CImage ir = grey(20, 12);
             // The offset counts bytes within a source pixel. An 8-bit source has byte 0 alone, so
             // 1 is already outside; the 24-bit source further down has bytes 0 to 2, so 3 is its
             // first bad one.
             CopyIrImgIntoRedBand(ir, img, -1);
             CopyIrImgIntoRedBand(ir, img, 1);
             CopyIrImgIntoRedBand(ir, img, INT_MAX);
             CImage ir24 = colour(20, 12);
             CopyIrImgIntoRedBand(ir24, img, 3);
             CopyIrImgIntoRedBand(ir24, img, INT_MIN);
         }},
        {"fnQuindle_HistogramEqualizationLocal radius out of range", g8,
         [](CImage& img) {
             // The range check must come before any arithmetic on r, since neither 2 * INT_MAX + 1
             // nor -INT_MIN fits in an int.
             for (int r : {0, -1, INT_MIN, 7, INT_MAX})
                 fnQuindle_HistogramEqualizationLocal(img, r);
         }},
        {"fnQuindle_HistogramEqualizationRow count out of range", g8,
         [](CImage& img) {
             for (int n : {0, -1, INT_MIN, 7, INT_MAX})
                 fnQuindle_HistogramEqualizationRow(img, n);
         }},
        {"ColorClasses_MapImage without an area", c24,
         [](CImage& img) {
             CImage dst = grey(20, 12);
             ColorClasses_MapImage(img, dst, nullptr);
         }},
        {"ColorClasses_Histogram_Aoi with null pointers", c24,
         [](CImage& img) {
             RECT area = sweep::wholeOf(img);
             UINT32 counts[25] = {};
             // The loop after both calls covers this one: without an area nothing may be counted,
             // not even over the whole image.
             ColorClasses_Histogram_Aoi(img, nullptr, counts);
             ColorClasses_Histogram_Aoi(img, &area, nullptr);
             for (UINT32 c : counts)
                 EXPECT_EQ(c, 0u);
         }},
        {"Field_Colors_Clustering with null pointers", c24,
         [](CImage& img) {
             // The rectangle lies inside the 20 x 12 image and each call passes exactly one null
             // pointer, so the -1 can only be due to that pointer.
             RECT field{2, 2, 15, 10};
             COLOR_CLASS_STAT stats[25] = {};
             int ground = 0;
             UINT32 ink = 0;
             EXPECT_EQ(Field_Colors_Clustering(img, nullptr, stats, &ground, &ink, false), -1.0f);
             EXPECT_EQ(Field_Colors_Clustering(img, &field, nullptr, &ground, &ink, false), -1.0f);
             EXPECT_EQ(Field_Colors_Clustering(img, &field, stats, nullptr, &ink, false), -1.0f);
             EXPECT_EQ(Field_Colors_Clustering(img, &field, stats, &ground, nullptr, false), -1.0f);
         }},
        {"Get_Dominant_ColorClass without counts", c24,
         [](CImage&) { EXPECT_EQ(Get_Dominant_ColorClass(nullptr), eWHITE); }},
        {"fnQuindle_IsItVisibleBand bands and descriptors out of range", c24,
         [](CImage&) {
             // A descriptor is a class byte followed by three band values. 10 against 250 is a
             // strong contrast in all three bands, so the false result must come from the band
             // index; 0 to 2 are valid.
             unsigned char text[4] = {eBLACK, 10, 10, 10}, ground[4] = {eWHITE, 250, 250, 250};
             for (int band : {-1, 3, INT_MIN, INT_MAX}) {
                 // The weight starts at 99 to show that a refused call still resets it to 0
                 // instead of leaving the caller's old value.
                 int weight = 99;
                 EXPECT_FALSE(fnQuindle_IsItVisibleBand(band, text, ground, 1.0f, weight)) << band;
                 EXPECT_EQ(weight, 0) << band;
             }
             int weight = 99;
             EXPECT_FALSE(fnQuindle_IsItVisibleBand(0, nullptr, ground, 1.0f, weight));
             EXPECT_EQ(weight, 0);
             // The previous call left 0 in weight. Without setting it to 99 again, the next check
             // would pass even if the call never wrote to it.
             weight = 99;
             EXPECT_FALSE(fnQuindle_IsItVisibleBand(0, text, nullptr, 1.0f, weight));
             EXPECT_EQ(weight, 0);
             // Class bytes beyond the tables.
             unsigned char odd[4] = {200, 10, 10, 10}, odd2[4] = {255, 0, 0, 0};
             for (int band = 0; band < 3; ++band) {
                 // Comparisons with NaN are false, so a threshold of NaN can slip past a simple
                 // limit check, and 1e30f does not fit in an int. No result is fixed here; the
                 // class bytes 200 and 255 must merely not index past a table.
                 fnQuindle_IsItVisibleBand(band, odd, odd2, std::numeric_limits<float>::quiet_NaN(), weight);
                 fnQuindle_IsItVisibleBand(band, odd2, odd, 1e30f, weight);
             }
         }},
        {"ReduceMinBand without bands", g8, [](CImage& img) { ReduceMinBand(nullptr, img); }},
        {"ReduceMinBand with bands of unequal size", g8,
         [](CImage& img) {
             // The second band is one column short and the third one row short. A loop bounded by
             // the first band's 20 x 12 would read beyond the other two.
             CImage bands[3] = {grey(20, 12), grey(19, 12), grey(20, 11)};
             ReduceMinBand(bands, img);
         }},
        {"DoLineScanSmooth bands that do not fit the pixel", c24,
         [](CImage& img) {
             // The pairs are a byte offset and a pixel step. {3, 3} starts in the next pixel, and
             // {2, 4} uses a step too wide for 24 bits: a row of 20 pixels has 60 bytes, but the
             // last access would be at 19 * 4 + 2 = 78.
             const int cases2[][2] = {{-1, 3}, {3, 3},       {0, 0},       {0, -3},
                                      {2, 4},  {INT_MAX, 3}, {0, INT_MAX}, {INT_MIN, INT_MIN}};
             for (const auto& c : cases2)
                 DoLineScanSmooth(img, c[0], c[1]);
         }},
        {"FindBiggestBlobsOnColorsImg values out of range and null sizes", g8,
         [](CImage& img) {
             int sizes[10];
             // Pixel values run from 0 to 255. Narrowed to a byte, 256 would become 0 and -1 would
             // become 255, both valid, so the range has to be tested on the int.
             for (int v : {-1, 256, INT_MIN, INT_MAX}) {
                 unsigned count = 10;
                 EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, v, sizes, count), 0) << v;
                 EXPECT_EQ(count, 0u) << v;
             }
             unsigned count = 10;
             EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, 0, nullptr, count), 0);
             EXPECT_EQ(count, 0u);
             // Set again so that this call does not depend on the one before. A capacity of 0 with
             // a valid array means there is no room for even one size.
             count = 0;
             EXPECT_EQ(FindBiggestBlobsOnColorsImg(img, 0, sizes, count), 0);
             EXPECT_EQ(count, 0u);
         }},
        {"Filter_SelectedColors_Aoi classes out of range, none and null", c24,
         [](CImage& img) {
             RECT area = sweep::wholeOf(img);
             // All four indices lie outside 0 to 24, with 25 as the nearest above. The calls after
             // this one vary the other arguments: a null list with a positive count, then a
             // negative and a zero count.
             int classes[4] = {-1, 25, 1000, INT_MIN};
             Filter_SelectedColors_Aoi(img, area, classes, 4);
             Filter_SelectedColors_Aoi(img, area, nullptr, 3);
             Filter_SelectedColors_Aoi(img, area, classes, -2);
             Filter_SelectedColors_Aoi(img, area, classes, 0);
         }},
        {"Extruct_Black_Pixels_New percent outside 0..50", c24,
         [](CImage& img) {
             // NaN is neither below 0 nor above 50, so a check that only rejects those two cases
             // lets it through; it needs its own handling or a test written the other way round.
             for (float p : {-10.0f, 60.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
                 // The tool writes to its image, so each percentage gets a fresh copy and no call
                 // works on the result of the one before.
                 CImage copy = img;
                 Extruct_Black_Pixels_New(copy, p);
             }
         }},
        {"Remove_Vertical_Line_Aoi line positions out of range", c24,
         [](CImage& img) {
             // Position 19 is bad either way it is counted: from the image's left edge it lies
             // right of the rectangle, which ends at 15, and from the rectangle it gives 4 + 19 =
             // 23, past the 20 columns.
             for (int pos : {-100, -1, 19, 40, INT_MAX, INT_MIN})
                 Remove_Vertical_Line_Aoi(img, RECT{4, 4, 15, 8}, pos);
         }},
        {"Remove_Horizontal_Line rows out of range", g8,
         [](CImage& img) {
             // Rows 0 to 11 exist, so -1 and 12 are the closest misses, while the two int limits
             // catch an overflow when neighbouring rows are worked out from row.
             for (int row : {-17, -1, 12, 27, 28, 100, INT_MAX, INT_MIN})
                 Remove_Horizontal_Line(img, row);
         }},
        {"Image_Colors_Shift extreme shifts", c24,
         [](CImage& img) { Image_Colors_Shift(img, INT_MAX, INT_MIN, INT_MAX); }},
        {"fnQuindle_BackgroundTexture ranges out of order and out of range", c24,
         [](CImage& img) {
             // The ranges are kept outside the image and outlast the call. The first pair is in
             // reverse order and the second exceeds both ends, yet the map must still be made and
             // 1 returned.
             fnQuindle_BackgroundTextureSetColorRange(INT_MAX, INT_MIN);
             fnQuindle_BackgroundTextureSetGradientRange(-5, 100000);
             CImage map;
             EXPECT_EQ(fnQuindle_BackgroundTexture(img, map), 1);
             // Wide ranges are put back so that later tests in the same process do not inherit the
             // extreme ones. This line is reached even after a failure above, since EXPECT_EQ goes
             // on where ASSERT_EQ would leave the lambda.
             fnQuindle_BackgroundTextureSetColorRange(0, 255);
             fnQuindle_BackgroundTextureSetGradientRange(0, 765);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and the calls write to their image, so each case works on its own
        // copy of the base.
        CImage img = c.base;
        c.run(img);
    }
}

TEST_F(ColourBadInputTest, InversionTestsAndIlluminationMapsOnBadImages) {
    const std::vector<Row> rows = {
        {"Need_Invert",
         [](CImage& img) {
             // Three flags, one per band, are all set so that no band is skipped. The null flag
             // array is tested together with the bad rectangles below.
             unsigned char bufs[3] = {1, 1, 1};
             Need_Invert(img, sweep::wholeOf(img), bufs);
         },
         always()},
        {"Need_Invert_Org",
         [](CImage& img) {
             unsigned char bands[3] = {1, 1, 1};
             const bool invert = Need_Invert_Org(img, sweep::wholeOf(img), bands);
             if (depthOf(img) != 24) {
                 EXPECT_FALSE(invert);
             }
         },
         always()},
        {"If_Need_Invert_Do", [](CImage& img) { If_Need_Invert_Do(img); }, unlessDepth({8}, 5, 5)},
        {"Filter_HV_pixels", [](CImage& img) { Filter_HV_pixels(img); }, unlessDepth({8})},
        {"Filter_H_thinLines", [](CImage& img) { Filter_H_thinLines(img); }, unlessDepth({8})},
        {"fnQuindle_MapSurfaceIllumination", [](CImage& img) { fnQuindle_MapSurfaceIllumination(img); },
         always()},
        {"fnQuindle_RGB_MinV", [](CImage& img) { fnQuindle_RGB_MinV(img, 1); }, unlessDepth({24})},
        {"fnQuindle_RGB_MaxV", [](CImage& img) { fnQuindle_RGB_MaxV(img, 2); }, unlessDepth({24})},
        {"fnQuindle_RGB_MaxV_Minus_MinV", [](CImage& img) { fnQuindle_RGB_MaxV_Minus_MinV(img, 0); },
         unlessDepth({8, 24})},
        {"fnQuindle_Img_Av", [](CImage& img) { fnQuindle_Img_Av(img, 0); }, unlessDepth({8})},
        {"fnQuindle_Laplasian_On_fAv", [](CImage& img) { fnQuindle_Laplasian_On_fAv(img); },
         unlessDepth({8})},
        {"fnQuindle_Laplasian_On_Soble", [](CImage& img) { fnQuindle_Laplasian_On_Soble(img); }, always()},
        {"fnQuindle_Laplasian_On_MaxMin", [](CImage& img) { fnQuindle_Laplasian_On_MaxMin(img); },
         unlessDepth({8, 24})},
    };
    // The rows above are only stored; their calls happen inside runOnBadImages. Declaring scratch
    // just before the sweep is therefore early enough, and it lives until the test ends, so it
    // spans all of them.
    sweep::ScratchBase scratch("colour_maps");
    sweep::runOnBadImages(rows);
}

TEST_F(ColourBadInputTest, InversionTestsWithBadRectanglesAndNullPointers) {
    // The base is 24-bit because Need_Invert_Org answers false for any other depth, which would
    // hide what the rectangle does.
    const CImage c24 = sweep::rectBase(24);
    for (const auto& r : sweep::badRects()) {
        SCOPED_TRACE(r.name);
        CImage img = c24;
        unsigned char sel[3] = {1, 1, 1};
        const bool a = Need_Invert(img, r.rc, sel), b = Need_Invert_Org(img, r.rc, sel);
        // A fixed answer exists only when the rectangle misses the image and there are no pixels
        // to judge. One that overlaps in part may give either result.
        if (r.misses) {
            EXPECT_FALSE(a);
            EXPECT_FALSE(b);
        }
        EXPECT_FALSE(Need_Invert(img, r.rc, nullptr));
        EXPECT_FALSE(Need_Invert_Org(img, r.rc, nullptr));
        // Both functions only decide and do not invert, so after four calls the image must still
        // equal the base.
        EXPECT_TRUE(samePixels(img, c24));
    }
    for (int r : {-1, INT_MIN, 20, 1000, INT_MAX}) {
        SCOPED_TRACE(r);
        // Each filter gets its own copy, otherwise the second would run on the output of the
        // first.
        CImage a = c24, b = c24;
        fnQuindle_RGB_MinV(a, r);
        fnQuindle_RGB_MaxV(b, r);
        // Negative sizes are refused and leave the pixels alone. For 20, 1000 and INT_MAX the
        // result is left open, and the calls just have to return.
        if (r < 0) {
            EXPECT_TRUE(samePixels(a, c24));
            EXPECT_TRUE(samePixels(b, c24));
        }
    }
}

TEST_F(ColourBadInputTest, WaterMarksHologramsAndSharpeningOnBadImages) {
    const std::vector<Row> rows = {
        {"Put_WaterMark of a bad mark",
         [](CImage& img) {
             // The target is good and the mark is bad. The second call repeats this with offsets
             // at both int limits, where adding the mark's width or height could overflow.
             CImage target = colour(20, 12);
             Put_WaterMark(target, img, 2, 2, 1.2f, 0.8f, 1.0f);
             Put_WaterMark(target, img, INT_MIN, INT_MAX, 1.0f, 1.0f, 1.0f);
         },
         always()},
        {"Put_WaterMark on a bad image",
         [](CImage& img) {
             // At -3, -3 only the lower right 3 x 3 pixels of the 6 x 6 mark can fall on the
             // image, and fewer if the image has under three rows or columns.
             CImage mark = grey(6, 6);
             Put_WaterMark(img, mark, -3, -3, 1.0f, 1.0f, 1.0f);
         },
         unlessDepth({8, 24})},
        {"fnQuindle_HologramsSeperation",
         [](CImage& img) {
             // The second input equals the first in size and depth, so the pair is consistent and
             // only the image itself is bad. The third starts empty.
             CImage second = img, third;
             fnQuindle_HologramsSeperation(img, second, third);
         },
         noPromise()},
        {"fnQuindle_SharppenImageByGrads",
         [](CImage& img) {
             // The three extra images are passed in empty, so the call cannot rely on them having
             // a size or pixels.
             CImage grad, dir, edge;
             fnQuindle_SharppenImageByGrads(img, grad, dir, edge, 5, 10, 1.0f);
         },
         noPromise()},
    };
    sweep::ScratchBase scratch("watermarks");
    sweep::runOnBadImages(rows);
}
