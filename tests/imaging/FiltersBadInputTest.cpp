// Bad input for the exported image filters: tilt and rotation, the timed filters and kept images, Canny,
// contours, region copies, conversions, band masks and the text-location trials, on degenerate images
// of every depth, with rectangles and indices out of range and null pointers.
#include "imaging/BadInputSweep.h"

#include "QuindleFilters.h"

#include <cmath>
#include <limits>

namespace {

// The well-formed 8-bit partner for calls that take two images. It serves as source or
// destination, so that the swept image is the one bad input of the call.
CImage grey(int w, int h) {
    return noise(w, h, 8, 15);
}
CImage colour(int w, int h) {
    return noise(w, h, 24, 16);
}

class FiltersBadInputTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each TEST_F, so each test constructs its own
    // ScratchBase and destroys it when the test ends.
    sweep::ScratchBase m_scratch{"filters"};
};

} // namespace

TEST_F(FiltersBadInputTest, TiltRotationAndTimedFiltersOnBadImages) {
    // Each row holds a name, the call to make on the image, and a rule for what may become of that
    // image. Checks on return values and on other images sit inside the lambda, because the rule
    // covers just the image passed in.
    const std::vector<Row> rows = {
        {"Find_Image_Tilt",
         [](CImage& img) {
             const float t = Find_Image_Tilt(img, 3);
             EXPECT_FALSE(std::isnan(t));
             // Depths other than 8 and 24 must give exactly zero, not merely a small angle. For 8
             // and 24 bits the value is left open as long as it is a number.
             if (depthOf(img) != 8 && depthOf(img) != 24) {
                 EXPECT_EQ(t, 0.0f);
             }
         },
         always()},
        {"RotateImage2Image from the bad image",
         [](CImage& img) {
             CImage dst = grey(4, 4);
             // The destination as it was before the call. The rule at the end of the row watches
             // img, so a write into dst has to be caught here.
             const CImage dst0 = dst;
             RotateImage2Image(img, 0.5f, 0.5f, dst, 3.0f);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"RotateImage2Image into the bad image",
         [](CImage& img) {
             // The roles are swapped against the row above: the source is a good 24-bit image and
             // the bad image is the destination, so this time the row's own rule judges the
             // result.
             CImage src = colour(4, 4);
             RotateImage2Image(src, 2.0f, 2.0f, img, -2.0f);
         },
         unlessDepth({24})},
        {"fnQuindle_DoGaussianSmooth", [](CImage& img) { fnQuindle_DoGaussianSmooth(img); },
         unlessDepth({8, 16, 24})},
        {"fnQuindle_DoGradientSmooth", [](CImage& img) { fnQuindle_DoGradientSmooth(img); },
         unlessDepth({8})},
        // The edge marks and the Laplacian take rows of a byte or more per pixel and leave a border of 2
        // (3 for the Laplacian of a Gaussian) unwritten: smaller images come back as they were.
        {"fnQuindle_MarkEdges", [](CImage& img) { fnQuindle_MarkEdges(img); }, Keeps{{8, 16, 24, 32}, 5, 5}},
        {"fnQuindle_img_Rotate", [](CImage& img) { EXPECT_EQ(fnQuindle_img_Rotate(img), 0); }, noPromise()},
        {"fnQuindle_RuningGrad_Img", [](CImage& img) { fnQuindle_RuningGrad_Img(img, 3); }, always()},
        {"fnQuindle_Grad_Img every type",
         [](CImage& img) {
             // These are 25 types in three runs: 0 to 11, 20 to 25 and 32 to 38. The numbers next
             // to the runs, such as 12, 19, 26, 31 and 39, must do nothing and are tried in
             // IndicesOutOfRangeAndNullPointers. A new type belongs here and must leave that list.
             for (int type : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 20,
                              21, 22, 23, 24, 25, 32, 33, 34, 35, 36, 37, 38}) {
                 // A new copy for each type keeps one type's writes out of the next type's input.
                 // The filter is never handed img itself, so the row can ask for an unchanged
                 // image at every depth.
                 CImage src = img, mag, dir;
                 fnQuindle_Grad_Img(src, mag, dir, type);
             }
         },
         always()},
        {"fnQuindle_Laplacian_Img", [](CImage& img) { fnQuindle_Laplacian_Img(img); },
         Keeps{{8, 16, 24, 32}, 3, 3}},
        {"fnQuindle_LaplacianOfGaussian_Img", [](CImage& img) { fnQuindle_LaplacianOfGaussian_Img(img); },
         Keeps{{8, 16, 24, 32}, 7, 7}},
        {"fnQuindle_SUSAN_Edges every mode",
         [](CImage& img) {
             // Modes 1 to 4 are the working ones; their neighbours 0 and 5 are tried in the index
             // test below.
             for (int mode = 1; mode <= 4; ++mode) {
                 CImage in = img, out, aux;
                 int table[1024] = {};
                 fnQuindle_SUSAN_Edges(in, out, aux, table, mode);
                 // Only the copy goes to the filter, so img still holds the original pixels and
                 // can serve as the reference. An 8-bit input may be rewritten, other depths may
                 // not.
                 if (depthOf(img) != 8) {
                     EXPECT_TRUE(samePixels(in, img)) << mode;
                 }
             }
         },
         always()},
        {"fnQuindle_DoNMS with a direction image of its size",
         [](CImage& img) {
             // The direction image is a copy of the swept image, so size and depth agree and just
             // the degenerate shape is tested. Mismatched pairs have their own case further down.
             // The output starts as 3x3, so it usually differs in size from the input.
             CImage dir = img, out = grey(3, 3);
             const CImage out0 = out;
             fnQuindle_DoNMS(img, dir, out, 0);
             if (depthOf(img) != 8 && depthOf(img) != 16) {
                 EXPECT_TRUE(samePixels(out, out0));
             }
         },
         always()},
        {"fnQuindle_DoJpgSmooth", [](CImage& img) { fnQuindle_DoJpgSmooth(img); }, unlessDepth({8, 24})},
        {"fnQuindle_img_REDLay", [](CImage& img) { fnQuindle_img_REDLay(img); }, unlessDepth({24})},
        {"fnQuindle_img_GREENLay", [](CImage& img) { fnQuindle_img_GREENLay(img); }, unlessDepth({24})},
        {"fnQuindle_img_BLUELay", [](CImage& img) { fnQuindle_img_BLUELay(img); }, unlessDepth({24})},
        {"kept images round trip",
         [](CImage& img) {
             // Both images must be stored before the three reads, which take no input image and
             // return what was kept. The first two results must match img pixel for pixel; the
             // third is fetched without a comparison.
             fnQuindle_KeepImg(img);
             fnQuindle_KeepResImg(img);
             CImage org, res, res2;
             fnQuindle_img_OrgLay(org);
             fnQuindle_img_ResLay(res);
             fnQuindle_img_ResLay2(res2);
             EXPECT_TRUE(samePixels(org, img));
             EXPECT_TRUE(samePixels(res, img));
         },
         always()},
        {"fnQuindle_img_Rotate on the bad kept image",
         [](CImage& img) {
             // The bad image becomes the kept one first, then a good 30x20 image is rotated, so
             // the kept state and the argument can disagree in size and depth. The rotation's
             // return value is not checked here.
             fnQuindle_KeepImg(img);
             CImage other = grey(30, 20);
             fnQuindle_img_Rotate(other);
         },
         always()},
    };
    sweep::runOnBadImages(rows);
}

TEST_F(FiltersBadInputTest, CannyContoursAndConversionsOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_CannyEdges every recipe",
         [](CImage& img) {
             // Recipes 1 to 14 are the valid range; 0 and 15 are tried in the index test.
             for (int mode = 1; mode <= 14; ++mode) {
                 CImage src = img, grad, edges;
                 CANNY_PARAMS params{};
                 // With parameters supplied, no recipe in the range may answer -2, whatever the
                 // image looks like.
                 EXPECT_NE(fnQuindle_CannyEdges(src, grad, edges, mode, &params), -2) << mode;
                 CImage src2 = img;
                 // The null-parameter call reuses grad and edges, so it starts with outputs
                 // already handled by the first call, while src2 gives it an unprocessed input
                 // again.
                 fnQuindle_CannyEdges(src2, grad, edges, mode, nullptr);
             }
         },
         always()},
        {"fnQuindle_CannyEdges_P",
         [](CImage& img) {
             CANNY_PARAMS params{};
             // The fields set here are all non-zero, in contrast to the zeroed parameters of the
             // recipe row, so the optional steps are requested on the bad images too.
             params.threshold = 10;
             params.smooth = 1;
             params.stretch = 1;
             params.postProcess = 1;
             params.gradientKind = 3;
             CImage grad, edges;
             fnQuindle_CannyEdges_P(img, grad, edges, &params);
         },
         unlessDepth({8, 24})},
        {"fnQuindle_LocateMatchFeatures with the bad image first and second",
         [](CImage& img) {
             CImage a = img, b = grey(20, 20);
             SFeature out[4];
             // The count goes in as the room in out and comes back changed, so it must match the
             // array size before each call and is set to 4 again below. The last argument is the
             // first index: starting at 1, the count must end between 1 and 4, while starting at 0
             // sets no lower bound here.
             int count = 4;
             fnQuindle_LocateMatchFeatures(a, b, 2, out, count, 1);
             EXPECT_GE(count, 1);
             EXPECT_LE(count, 4);
             CImage c = img, d = img;
             count = 4;
             fnQuindle_LocateMatchFeatures(d, c, 2, out, count, 0);
             EXPECT_LE(count, 4);
         },
         always()},
        {"fnQuindle_SmoothContours", [](CImage& img) { fnQuindle_SmoothContours(0, img); }, noPromise()},
        {"fnQuindle_Contour band 0", [](CImage& img) { fnQuindle_Contour(img, 128, 0); },
         unlessDepth({8, 24})},
        {"fnQuindle_Contour band 2", [](CImage& img) { fnQuindle_Contour(img, 100, 2); },
         unlessDepth({8, 24})},
        {"fnQuindle_RotateSpots90ClockWise",
         [](CImage& img) {
             // The rotation receives the image as the contour call left it, not the raw bad image.
             fnQuindle_Contour(img, 128, 0);
             fnQuindle_RotateSpots90ClockWise(img, 0, 3);
         },
         noPromise()},
        {"fnQuindle_DrawCurves",
         [](CImage& img) {
             // Only the 24-bit column of 300 rows has room for the plot, and only for its rows 0 to 44.
             const bool room = depthOf(img) == 24 && img.GetHeight() >= 256;
             for (int row : {0, img.GetHeight() - 1, -1}) {
                 // With 24 bits and 300 rows the last usable start is 300 - 256 = 44: row 0 must
                 // succeed, while row 299 and row -1 must fail. On lower images or other depths
                 // all three calls must return false.
                 EXPECT_EQ(fnQuindle_DrawCurves(img, 0, row),
                           room && row >= 0 && row <= img.GetHeight() - 256)
                     << row;
             }
         },
         Keeps{{24}, 1, 256, false}},
        {"fnQuindle_CopyImg2Img onto itself",
         [](CImage& img) {
             CImage src = img;
             // Source and destination hold equal pixels, so a correct full-size copy changes
             // nothing, and a difference afterwards means pixels landed in the wrong place.
             fnQuindle_CopyImg2Img(img, 0, 0, src, 0, 0, img.GetWidth(), img.GetHeight());
             EXPECT_TRUE(samePixels(img, src));
             // Here the image is copied onto itself one pixel down and to the right. The regions
             // overlap, and the last row and column of the target fall outside the image. The
             // resulting pixels are not compared.
             fnQuindle_CopyImg2Img(img, 1, 1, img, 0, 0, img.GetWidth(), img.GetHeight());
         },
         noPromise()},
        {"fnQuindle_CopyImg2Img from the bad image",
         [](CImage& img) {
             CImage dst = grey(4, 4);
             const CImage dst0 = dst;
             // The request overhangs the 4x4 destination on every side: with an offset of -1,
             // source column 1 belongs at column 0 and column 4 at column 3. Since dst has 8 bits,
             // a source of another depth must leave it alone.
             fnQuindle_CopyImg2Img(dst, -1, -1, img, 0, 0, 300, 300);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"fnQuindle_CopyBwImg2BwImg from the bad image",
         [](CImage& img) {
             CImage dst = grey(4, 4);
             const CImage dst0 = dst;
             // This time the source offset is negative. Source column -2 pairs with destination
             // column 1, so the first real source column, 0, belongs at column 3, and source row 0
             // at row 2.
             fnQuindle_CopyBwImg2BwImg(dst, 1, 0, img, -2, -2, 300, 300);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"fnQuindle_CopyBwImg2BwImg into the bad image",
         [](CImage& img) {
             CImage src = grey(4, 4);
             fnQuindle_CopyBwImg2BwImg(img, 0, 0, src, 0, 0, 4, 4);
         },
         unlessDepth({8})},
        {"fnQuindle_img_RGB2BW", [](CImage& img) { fnQuindle_img_RGB2BW(img); }, unlessDepth({8, 24, 32})},
        {"fnQuindle_img_Col2_to_Bw", [](CImage& img) { fnQuindle_img_Col2_to_Bw(img); }, unlessDepth({24})},
        {"fnQuindle_img_UVhisto_Ref", [](CImage& img) { fnQuindle_img_UVhisto_Ref(img); }, unlessDepth({24})},
        {"fnQuindle_img_Erosion", [](CImage& img) { fnQuindle_img_Erosion(img); }, unlessDepth({8})},
        {"fnQuindle_Collect_Dynamic_AOI_Data",
         [](CImage& img) {
             bool bands[3] = {true, true, true};
             CImage out = grey(3, 3);
             const CImage out0 = out;
             // The mask is read from the swept image and written to out, so the unchanged check
             // for depths other than 24 has to be made on out, not on img.
             fnQuindle_Collect_Dynamic_AOI_Data(img, out, sweep::wholeOf(img), bands, false);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(out, out0));
             }
         },
         always()},
        {"fnQuindle_LineScanCorrection", [](CImage& img) { fnQuindle_LineScanCorrection(img); },
         unlessDepth({8, 24}, 5, 1)},
    };
    sweep::runOnBadImages(rows);
}

TEST_F(FiltersBadInputTest, TextLocationAndGlyphsOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_img_OCR",
         [](CImage& img) {
             int levels[3] = {20, 20, 20};
             bool bands[3] = {true, false, true};
             fnQuindle_img_OCR(img, levels, bands, 100);
         },
         unlessDepth({8, 24})},
        {"fnQuindle_img_OCR_ViaGrad", [](CImage& img) { fnQuindle_img_OCR_ViaGrad(img); }, unlessDepth({8})},
        {"fnQuindle_img_OCR_ViaGrad_New", [](CImage& img) { fnQuindle_img_OCR_ViaGrad_New(img); },
         unlessDepth({8})},
        {"fnQuindle_LocateChars", [](CImage& img) { fnQuindle_LocateChars(img); }, unlessDepth({8, 24})},
        {"fnQuindle_LocateCharsViaGrad",
         [](CImage& img) {
             CImage grad, edges;
             fnQuindle_LocateCharsViaGrad(img, grad, edges, nullptr);
         },
         noPromise()},
        {"fnQuindle_LocateCharsViaGradOptimized",
         [](CImage& img) {
             CImage grad, edges;
             int counts[190];
             fnQuindle_LocateCharsViaGradOptimized(img, grad, edges, counts, true, false);
             // Taken after the first call, so it holds whatever that call made of img. The second
             // run goes without the counts array and with both flags reversed.
             CImage again = img;
             fnQuindle_LocateCharsViaGradOptimized(again, grad, edges, nullptr, false, true);
         },
         unlessDepth({8})},
        {"fnQuindle_LocateStrudels", [](CImage& img) { fnQuindle_LocateStrudels(img, true); },
         unlessDepth({8})},
        {"fnQuindle_GenerateGlyphNormal",
         [](CImage& img) {
             CImage out = grey(3, 3);
             bool bands[3] = {true, true, true};
             int levels[3] = {30, 30, 30};
             // Two images are watched in this row: out by the check below and img by the row's
             // rule.
             const CImage out0 = out;
             fnQuindle_GenerateGlyphNormal(img, out, bands, levels, nullptr);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(out, out0));
             }
         },
         unlessDepth({24})},
        {"fnQuindle_GenerateGlyphOld",
         [](CImage& img) {
             CImage out = grey(3, 3);
             bool bands[3] = {true, true, true};
             int levels[3] = {30, 30, 30};
             const CImage out0 = out;
             fnQuindle_GenerateGlyphOld(img, out, bands, levels);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(out, out0));
             }
         },
         always()},
        {"fnQuindle_img_UVhisto_Full", [](CImage& img) { fnQuindle_img_UVhisto_Full(img); },
         unlessDepth({24})},
    };
    sweep::runOnBadImages(rows);
}

// Rectangles and offsets outside both images for the region copies and the band mask.
TEST_F(FiltersBadInputTest, RegionCopiesAndBandMasksWithBadRectangles) {
    // Source and destination get the same depth in each round, so the copy cannot be turned down
    // for a depth mismatch and the rectangles really reach the clipping.
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const CImage base = sweep::rectBase(bits);
        sweep::runOnBadRects("fnQuindle_CopyImg2Img", base, true, [bits](CImage& img, RECT rc) {
            CImage src = noise(40, 30, bits, 3);
            // The right and bottom values are passed as width and height, not as edges. A
            // rectangle of 10, 5, 30, 25 asks for 30 columns from 10 and 25 rows from 5, which
            // ends exactly at the 40x30 edge; a larger value runs past it.
            fnQuindle_CopyImg2Img(img, 0, 0, src, rc.left, rc.top, rc.right, rc.bottom);
            // One image is both source and destination, so the two regions may overlap. It works
            // on img as the copy above left it.
            fnQuindle_CopyImg2Img(img, rc.right, rc.bottom, img, rc.left, rc.top, rc.right, rc.bottom);
            // The whole source pasted at the rectangle's corners: any part that lands on dst is copied.
            CImage other = img;
            // With left at -3, source columns 3 to 39 belong at columns 0 to 36. The pastes go
            // into a separate copy, and the second lands on top of the first.
            fnQuindle_CopyImg2Img(other, rc.left, rc.top, src, 0, 0, 40, 30);
            fnQuindle_CopyImg2Img(other, rc.right, rc.bottom, src, 0, 0, 40, 30);
        });
    }
    // This copy works on 8-bit images, so one depth is enough here; the four calls mirror those of
    // the loop above.
    sweep::runOnBadRects("fnQuindle_CopyBwImg2BwImg", sweep::rectBase(8), true, [](CImage& img, RECT rc) {
        CImage src = grey(40, 30);
        fnQuindle_CopyBwImg2BwImg(img, 0, 0, src, rc.left, rc.top, rc.right, rc.bottom);
        fnQuindle_CopyBwImg2BwImg(img, rc.right, rc.bottom, img, rc.left, rc.top, rc.right, rc.bottom);
        CImage other = img;
        fnQuindle_CopyBwImg2BwImg(other, rc.left, rc.top, src, 0, 0, 40, 30);
        fnQuindle_CopyBwImg2BwImg(other, rc.right, rc.bottom, src, 0, 0, 40, 30);
    });
    // The band mask writes out; the mask itself (the image swept here) is only read, and out is left
    // as it was when the rectangle misses the mask.
    sweep::runOnBadRects("fnQuindle_Collect_Dynamic_AOI_Data", sweep::rectBase(24), true,
                         [](CImage& img, RECT rc) {
                             bool bands[3] = {true, false, true};
                             CImage out = grey(3, 3);
                             const CImage out0 = out;
                             fnQuindle_Collect_Dynamic_AOI_Data(img, out, rc, bands, true);
                             // Right and bottom count as inside the rectangle: right = 0 still
                             // touches column 0, and left = right = 39 is one valid column, while
                             // left = 40 misses the 40x30 mask. Inverted rectangles count as
                             // misses too. For a rectangle that hits, the content of out is left
                             // open.
                             const bool misses = rc.right < 0 || rc.bottom < 0 || rc.left >= 40 ||
                                                 rc.top >= 30 || rc.left > rc.right || rc.top > rc.bottom;
                             if (misses) {
                                 EXPECT_TRUE(samePixels(out, out0));
                             }
                         });
}

TEST_F(FiltersBadInputTest, IndicesOutOfRangeAndNullPointers) {
    const CImage c24 = colour(24, 16);
    const CImage g8 = grey(24, 16);
    // Here the images are well formed and the other arguments are bad, the reverse of the sweeps
    // above. Where keeps is false, a case passes if its own checks hold and the calls return.
    const struct {
        const char* name;
        CImage base;
        bool keeps; // the image must come back unchanged
        std::function<void(CImage&)> run;
    } cases[] = {
        {"RotateImage2Image with points and angles far off or not numbers", g8, true,
         [](CImage& img) {
             const float nan = std::numeric_limits<float>::quiet_NaN(),
                         inf = std::numeric_limits<float>::infinity();
             // The columns are the point's x and y and the angle. The first three rows move the
             // NaN through each position. 3e9 lies above INT_MAX (2147483647), and in C++
             // converting such a float, an infinity or a NaN to int is undefined, so these values
             // must be dealt with before any pixel index is formed.
             const float values[][3] = {{nan, 0, 0},         {0, nan, 0}, {0, 0, nan},        {inf, -inf, 1},
                                        {1e30f, -1e30f, 45}, {5, 5, inf}, {-3e9f, 3e9f, 1e9f}};
             for (const auto& v : values) {
                 CImage dst = grey(24, 16);
                 RotateImage2Image(img, v[0], v[1], dst, v[2]);
             }
         }},
        {"RotateImage2Image into an image of another size", g8, true,
         [](CImage& img) {
             // Against the 24x16 source, 3x50 is narrower but taller and 300x1 is wider but lower.
             // Loops bounded by the wrong image would therefore leave the pixels along one axis in
             // either case.
             CImage dst = grey(3, 50);
             RotateImage2Image(img, 12, 8, dst, 10.0f);
             CImage dst2 = grey(300, 1);
             RotateImage2Image(img, 12, 8, dst2, -10.0f);
         }},
        {"Find_Image_Tilt strip counts out of range", c24, true,
         [](CImage& img) {
             // Zero matters most for the NaN check, since 0/0 in floating point gives NaN, and
             // INT_MIN has no positive counterpart in int.
             for (int n : {-1, 0, 17, INT_MAX, INT_MIN}) {
                 EXPECT_FALSE(std::isnan(Find_Image_Tilt(img, n))) << n;
             }
         }},
        {"fnQuindle_Grad_Img types that do nothing", g8, true,
         [](CImage& img) {
             // The values sit right beside the working runs: 12 and 19 bound the gap between 11
             // and 20, 26 and 31 the gap between 25 and 32, and -1 and 39 lie just outside the
             // whole range.
             for (int type : {-1, 12, 19, 26, 31, 39, 1000, INT_MIN, INT_MAX}) {
                 // The outputs start with real pixels, because a write or a clearing would not
                 // show up as clearly on empty images.
                 CImage mag = grey(2, 2), dir = grey(2, 2);
                 const CImage mag0 = mag, dir0 = dir;
                 fnQuindle_Grad_Img(img, mag, dir, type);
                 EXPECT_TRUE(samePixels(mag, mag0)) << type;
                 EXPECT_TRUE(samePixels(dir, dir0)) << type;
             }
         }},
        {"fnQuindle_SUSAN_Edges modes that do nothing and a null table", g8, false,
         [](CImage& img) {
             for (int mode : {0, -1, 5, INT_MAX}) {
                 CImage in = img, out = grey(2, 2), aux = grey(2, 2);
                 int table[1024] = {};
                 fnQuindle_SUSAN_Edges(in, out, aux, table, mode);
                 EXPECT_TRUE(samePixels(in, img)) << mode;
             }
             CImage out, aux;
             // Mode 4 is valid, so the missing table is the one bad argument. The call gets img
             // itself, which is why this case does not promise an unchanged image.
             fnQuindle_SUSAN_Edges(img, out, aux, nullptr, 4);
         }},
        {"fnQuindle_DoNMS with a direction image of another size or depth", g8, true,
         [](CImage& img) {
             // In order: too small, wide but one row high, empty, and two of the right size with
             // 24 and 16 bits.
             const CImage dirs[] = {grey(2, 2), grey(300, 1), CImage(), colour(24, 16), noise(24, 16, 16, 2)};
             for (const CImage& d : dirs) {
                 CImage dir = d, out;
                 fnQuindle_DoNMS(img, dir, out, 0);
                 // The same directions are tried with 16-bit magnitudes, the other depth for which
                 // output may be written. Here the last entry agrees in size and depth, so one
                 // pair in the loop is a proper one.
                 CImage mag16 = noise(24, 16, 16, 4), dir2 = d, out2;
                 fnQuindle_DoNMS(mag16, dir2, out2, 0);
             }
         }},
        {"fnQuindle_CannyEdges recipes out of range", g8, false,
         [](CImage& img) {
             for (int mode : {0, -1, 15, INT_MAX, INT_MIN}) {
                 CImage src = img, grad, edges;
                 fnQuindle_CannyEdges(src, grad, edges, mode, nullptr);
             }
         }},
        {"fnQuindle_CannyEdges_P without parameters", g8, true,
         [](CImage& img) {
             CImage grad, edges;
             fnQuindle_CannyEdges_P(img, grad, edges, nullptr);
         }},
        {"fnQuindle_CannyEdges_P parameters out of range", g8, false,
         [](CImage& img) {
             const int32_t odd[] = {-1, INT_MIN, INT_MAX, 9, 1000};
             for (int32_t v : odd) {
                 // Each odd value goes into five fields at once, so a field is never tested alone;
                 // stretch stays zero.
                 CANNY_PARAMS params{};
                 params.threshold = v;
                 params.size = v;
                 params.gradientKind = v;
                 params.smooth = v;
                 params.postProcess = v;
                 CImage src = img, grad, edges;
                 fnQuindle_CannyEdges_P(src, grad, edges, &params);
             }
         }},
        {"fnQuindle_LocateMatchFeatures without room and with odd indices", g8, false,
         [](CImage& img) {
             CImage second = img;
             // A count of 5 with no array behind it must come back as 0, so that a caller does not
             // go on to read features that were never stored.
             int count = 5;
             fnQuindle_LocateMatchFeatures(img, second, 2, nullptr, count, 0);
             EXPECT_EQ(count, 0);
             SFeature out[2];
             // The array has slots 0 and 1, so 2 is the first index past its end and -3 lies
             // before it. The count is restored each time because the call changes it.
             for (int first : {-3, 2, 5, INT_MAX}) {
                 count = 2;
                 fnQuindle_LocateMatchFeatures(img, second, -5, out, count, first);
             }
         }},
        {"fnQuindle_SmoothContours buffers out of range", g8, true,
         [](CImage& img) {
             for (int b : {-1, 4, INT_MAX, INT_MIN})
                 fnQuindle_SmoothContours(b, img);
         }},
        {"fnQuindle_Contour bands out of range", c24, true,
         [](CImage& img) {
             for (int band : {-1, 3, INT_MAX, INT_MIN})
                 fnQuindle_Contour(img, 100, band);
         }},
        {"fnQuindle_Contour thresholds out of range", g8, false,
         [](CImage& img) {
             // -1 and 256 lie just outside the 0 to 255 range of an 8-bit pixel. Each threshold
             // gets its own copy, so it never sees an image already reduced by another.
             for (int t : {-1, 256, INT_MAX, INT_MIN}) {
                 CImage copy = img;
                 fnQuindle_Contour(copy, t, 0);
             }
         }},
        {"fnQuindle_RotateSpots90ClockWise buffers and turns out of range", g8, false,
         [](CImage& img) {
             // One argument is bad at a time: first the buffer with a valid single turn, then the
             // turns with valid buffer 0. All calls share img, so each starts from what the one
             // before left.
             for (int b : {-1, 4, INT_MAX})
                 fnQuindle_RotateSpots90ClockWise(img, b, 1);
             for (int t : {0, -1, INT_MIN, INT_MAX})
                 fnQuindle_RotateSpots90ClockWise(img, 0, t);
         }},
        {"fnQuindle_DrawCurves rows out of range", noise(20, 300, 24, 8), true,
         [](CImage& img) {
             // The plot needs 256 rows, so in 300 rows the last start that fits is 44. Row 45
             // would need 45 + 256 = 301 rows and is the first to be refused.
             for (int row : {-1, 45, 299, 300, 1000, INT_MAX, INT_MIN}) {
                 EXPECT_FALSE(fnQuindle_DrawCurves(img, 0, row)) << row;
             }
         }},
        {"fnQuindle_img2jpg without a name or a file", g8, true,
         [](CImage&) {
             fnQuindle_img2jpg(nullptr);
             // The names are arrays rather than literals because a wide string literal does not
             // convert to a non-const wchar_t pointer in C++.
             wchar_t missing[] = L"\\results\\no_such_bitmap";
             fnQuindle_img2jpg(missing);
             wchar_t empty[] = L"";
             fnQuindle_img2jpg(empty);
         }},
        {"fnQuindle_Collect_Dynamic_AOI_Data without bands", c24, true,
         [](CImage& img) {
             CImage out = grey(3, 3);
             const CImage out0 = out;
             fnQuindle_Collect_Dynamic_AOI_Data(img, out, sweep::wholeOf(img), nullptr, true);
             EXPECT_TRUE(samePixels(out, out0));
         }},
        {"fnQuindle_img_OCR without levels or bands", c24, true,
         [](CImage& img) {
             int levels[3] = {10, 10, 10};
             bool bands[3] = {true, true, true};
             fnQuindle_img_OCR(img, nullptr, bands, 100);
             fnQuindle_img_OCR(img, levels, nullptr, 100);
             CImage g = grey(24, 16);
             const CImage g0 = g;
             // The 8-bit image is tried with both pointers null. It needs its own comparison,
             // since the keeps flag covers img alone.
             fnQuindle_img_OCR(g, nullptr, nullptr, 100);
             EXPECT_TRUE(samePixels(g, g0));
         }},
        {"fnQuindle_img_OCR levels and floors out of range", c24, false,
         [](CImage& img) {
             // The extremes would overflow an int if a pixel value were added to or subtracted
             // from them without care, so the levels have to be handled before such arithmetic.
             int levels[3] = {INT_MIN, INT_MAX, -300};
             bool bands[3] = {true, true, true};
             fnQuindle_img_OCR(img, levels, bands, INT_MIN);
             CImage g = grey(24, 16);
             fnQuindle_img_OCR(g, levels, nullptr, INT_MAX);
         }},
        {"fnQuindle_GenerateGlyph without levels or bands", c24, true,
         [](CImage& img) {
             int levels[3] = {10, 10, 10};
             bool bands[3] = {true, true, true};
             CImage out = grey(3, 3);
             const CImage out0 = out;
             // Each of the four calls lacks exactly one array. They share out, so the single
             // comparison at the end catches a write by any of them.
             fnQuindle_GenerateGlyphNormal(img, out, nullptr, levels, nullptr);
             fnQuindle_GenerateGlyphNormal(img, out, bands, nullptr, nullptr);
             fnQuindle_GenerateGlyphOld(img, out, nullptr, levels);
             fnQuindle_GenerateGlyphOld(img, out, bands, nullptr);
             EXPECT_TRUE(samePixels(out, out0));
         }},
        {"fnQuindle_GenerateGlyphNormal with no band selected", c24, false,
         [](CImage& img) {
             int levels[3] = {INT_MAX, INT_MIN, 0};
             bool bands[3] = {false, false, false};
             CImage out;
             fnQuindle_GenerateGlyphNormal(img, out, bands, levels, nullptr);
             // The second function gets its own input, because the first may have changed img.
             CImage img2 = colour(24, 16), out2;
             fnQuindle_GenerateGlyphOld(img2, out2, bands, levels);
         }},
    };
    for (const auto& c : cases) {
        // The trace adds the case name to failures raised inside run as well, where the lambdas do
        // not mention it themselves.
        SCOPED_TRACE(c.name);
        // The case works on a copy, so c.base stays as the reference for the comparison after the
        // run.
        CImage img = c.base;
        c.run(img);
        if (c.keeps) {
            EXPECT_TRUE(samePixels(img, c.base)) << "the image was changed";
        }
    }
}
