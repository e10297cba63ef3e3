// Bad input for the exported binarisation, morphology, ridge and input-test tools, and for the exported
// thresholds: degenerate images of every depth, rectangles outside the image, indices out of range and
// null pointers.
#include "imaging/BadInputSweep.h"

#include "CVector.h"
#include "QuindleBinarise.h"
#include "QuindleThresholds.h"

#include <limits>
#include <vector>

namespace {

// Feeds degenerate images and extreme arguments to image operations through tables of named
// lambdas. In the image and rectangle tables the shared loops of the sweep header copy a base
// image, run the lambda on the copy and, where the row's promise applies, compare the copy with
// the base. The tables of odd arguments carry a `keeps` flag instead and are run by a loop at the
// end of their own test. What an operation returns or writes to a second image is checked inside
// its lambda, since the loops look only at the image they handed over. A lambda without such
// checks, in a row without a promise, shows only that the calls return.
CImage grey(int w, int h) {
    return noise(w, h, 8, 25);
}
// The 24-bit counterpart of grey(), with a seed of its own; used where an operation expects colour
// input or where a second image has to be of the wrong depth.
CImage colour(int w, int h) {
    return noise(w, h, 24, 26);
}
// Compares one byte per pixel, so it suits 8-bit images. An image without pixels gives true
// because neither loop body runs, which is why a caller that needs an output to exist has to check
// its size separately.
bool allOf(const CImage& img, BYTE v) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (*img.GetPtrXY(x, y) != v)
                return false;
    return true;
}

// Every test of this suite must be a TEST_F on this class: that is what redirects the path base
// before the operations run.
class BinariseBadInputTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the folder is created before the
    // test body and the path base is reset and the folder removed after it, even when an
    // expectation has failed. The process id in the folder name keeps test processes running side
    // by side apart.
    sweep::ScratchBase m_scratch{"binarise"};
};

} // namespace

// The promise of a row is worked out from the untouched bad image. With always() the depth list is
// empty, so no depth counts as taken and each image must come back unchanged; with
// unlessDepth({8}) an 8-bit image may change while 1, 4, 16, 24 and 32 bits and the empty image
// may not.
TEST_F(BinariseBadInputTest, MinimaZonesAndMorphologyOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_LocateMinimasZones both classifiers",
         [](CImage& img) {
             // Mode 69 is 5 with 64 added, and both have to meet the same expectations on size,
             // depth and content. The mode is streamed into each failure message because the trace
             // names only the row and the image.
             for (int mode : {5, 64 + 5}) {
                 CImage dst;
                 fnQuindle_LocateMinimasZones(img, dst, mode, 255);
                 // depthOf gives 0 for the empty image, so nothing is asked of dst there. For the
                 // others dst must take the width of the source and be 8-bit, whatever the source
                 // depth was.
                 if (depthOf(img)) {
                     EXPECT_EQ(dst.GetWidth(), img.GetWidth()) << mode;
                     EXPECT_EQ(dst.GetBitCount(), 8) << mode;
                 }
                 // A source with pixels but another depth than 8 must still produce an output,
                 // filled with 255. For 8-bit noise the content is left open, as it depends on the
                 // pixels.
                 if (depthOf(img) && depthOf(img) != 8) {
                     EXPECT_TRUE(allOf(dst, 255)) << mode;
                 }
             }
         },
         always()},
        {"fnQuindle_LocateMinimasZones in place",
         [](CImage& img) { fnQuindle_LocateMinimasZones(img, img, 3, 40); }, noPromise()},
        {"fnQuindle_LocateMinimasZonesCol",
         [](CImage& img) {
             bool bands[3] = {true, true, false};
             // The output starts as a 3 x 3 noise image rather than an empty one, so that
             // clearing, resizing or filling it would show against dst0. For anything but 24 bits,
             // the empty image included, it must be left exactly as passed.
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             fnQuindle_LocateMinimasZonesCol(img, dst, bands, 5, 255);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"ImageThinning", [](CImage& img) { ImageThinning(img, 12); }, unlessDepth({8})},
        {"ImageThinning0", [](CImage& img) { ImageThinning0(img, 3); }, unlessDepth({8})},
        {"ImageErosion", [](CImage& img) { ImageErosion(img); }, unlessDepth({8})},
        {"ImageErosion every element",
         [](CImage& img) {
             // The calls build on each other: size 2 works on what size 1 left. For the depths not
             // taken the one comparison after the lambda therefore covers all six sizes, the zero
             // and the negative one included.
             for (int size : {1, 2, 3, 4, 0, -7})
                 ImageErosion(img, size);
         },
         unlessDepth({8})},
        {"ImageDilation every element",
         [](CImage& img) {
             // INT_MIN is the harshest size here, because negating it or subtracting 1 from it
             // overflows an int.
             for (int size : {1, 2, 3, 4, 9, INT_MIN})
                 ImageDilation(img, size);
         },
         unlessDepth({8})},
        {"ImageErosionGrayLevel every element",
         [](CImage& img) {
             for (int size : {1, 2, 3, 4, INT_MAX})
                 ImageErosionGrayLevel(img, size, 0);
         },
         unlessDepth({8})},
        {"ImageDilationGrayLevel every element",
         [](CImage& img) {
             for (int size : {1, 2, 3, 4, -1})
                 ImageDilationGrayLevel(img, size, 0);
         },
         unlessDepth({8})},
        {"ImageWidenning", [](CImage& img) { ImageWidenning(img); }, unlessDepth({8})},
        {"ImageWidenning_AOI",
         [](CImage& img) {
             // Right and bottom are the width and the height, one past the last pixel. On the 1 x
             // 300 image this gives {0, 0, 1, 300}, where wholeOf would give {0, 0, 0, 299}, so
             // the operation has to cope with an edge just outside the image.
             RECT rc{0, 0, img.GetWidth(), img.GetHeight()};
             ImageWidenning_AOI(img, rc);
         },
         unlessDepth({8})},
        {"ImageWidenningSpacial", [](CImage& img) { ImageWidenningSpacial(img); }, unlessDepth({8})},
        {"ImageClrDirth", [](CImage& img) { ImageClrDirth(img, 20, 0); }, unlessDepth({8})},
        {"ImageClrDirth with a height", [](CImage& img) { ImageClrDirth(img, 20, 10); }, unlessDepth({8})},
    };
    // Each row meets 25 images: the empty one plus four sizes in six depths. The 15 rows above
    // make 375 runs, so a slow operation added here is paid for 25 times.
    sweep::runOnBadImages(rows);
}

// Rows that need an area take wholeOf(img). For the empty image that rectangle is {0, 0, -1, -1},
// so right lies left of left and bottom above top, and the operation sees an inverted area
// together with an image without pixels.
TEST_F(BinariseBadInputTest, RidgesIlluminationAndInputTestsOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_Amplify_Vertical_Ridges",
         [](CImage& img) { fnQuindle_Amplify_Vertical_Ridges(img, sweep::wholeOf(img), 0); },
         unlessDepth({24})},
        {"fnQuindle_Amplify_Horizontal_Ridges",
         [](CImage& img) { fnQuindle_Amplify_Horizontal_Ridges(img, sweep::wholeOf(img), 0); },
         unlessDepth({24})},
        {"fnQuindle_AmplifyRidges",
         [](CImage& img) {
             // The mark image goes in empty and is not looked at afterwards; the row's promise
             // covers img only.
             CImage mark;
             fnQuindle_AmplifyRidges(img, mark, sweep::wholeOf(img));
         },
         unlessDepth({8})},
        {"fnQuindle_AmplifyRidges_4Color",
         [](CImage& img) {
             bool bands[3] = {true, true, true};
             fnQuindle_AmplifyRidges_4Color(img, sweep::wholeOf(img), bands);
         },
         unlessDepth({24})},
        {"ImageHistogramStratch_ByStrips_Color",
         [](CImage& img) { ImageHistogramStratch_ByStrips_Color(img, 0.02f, 95); }, unlessDepth({24})},
        {"bCheckPixelsForDot",
         [](CImage& img) {
             const bool dot = bCheckPixelsForDot(img, 0, 0, 3, 3);
             // For 8-bit noise either answer is acceptable, so only the other depths and the empty
             // image have a fixed result. A 3 x 3 window centred on (0, 0) also reaches beyond the
             // top left corner.
             if (depthOf(img) != 8) {
                 EXPECT_FALSE(dot);
             }
         },
         always()},
        {"AdjustNonHomogenousImage", [](CImage& img) { AdjustNonHomogenousImage(img); },
         unlessDepth({8, 24})},
        {"fnQuindle_SharpImageByColors", [](CImage& img) { fnQuindle_SharpImageByColors(img); },
         unlessDepth({24})},
        {"fnOCR_Extruct_Signature", [](CImage& img) { fnOCR_Extruct_Signature(img); }, unlessDepth({8, 24})},
        {"fnOCR_Extruct_Signature at 300 DPI",
         [](CImage& img) {
             // The resolution is set on the sweep's image before the call, and the row makes no
             // promise about the pixels, so it shows only that the operation returns at this
             // resolution for each size and depth.
             img.SetDPI(300, 300);
             fnOCR_Extruct_Signature(img);
         },
         noPromise()},
        {"isImageEmpty",
         [](CImage& img) {
             const bool empty = isImageEmpty(img, 1000);
             EXPECT_TRUE(empty); // no bad image has 1000 pixels
             // With a limit of 0 a small pixel count can no longer explain the answer. A 1 x 300
             // image of 24 bits must still be reported as empty, purely because of its depth; for
             // 8 bits the answer is left open.
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(isImageEmpty(img, 0));
             }
         },
         always()},
        {"AnalyseImageType",
         [](CImage& img) {
             // The two flags start with opposite values, and for a depth not taken both must keep
             // them next to the result -1, so a reset of both to the same value would show. Inside
             // this lambda `grey` is the flag and hides the helper function of that name.
             bool size = false, grey = true;
             const int r = AnalyseImageType(img, size, grey);
             if (depthOf(img) != 8 && depthOf(img) != 24) {
                 EXPECT_EQ(r, -1);
                 EXPECT_FALSE(size);
                 EXPECT_TRUE(grey);
             } else {
                 // Both 8 and 24 bits must give 0, yet the row's promise names only 8. A 24-bit
                 // image is therefore analysed but has to come back unchanged.
                 EXPECT_EQ(r, 0);
             }
         },
         unlessDepth({8})},
        {"MinMaxGradient every kind",
         [](CImage& img) {
             for (int kind : {1, 2, 3, 4, 0, -3})
                 MinMaxGradient(img, kind);
         },
         unlessDepth({8})},
        {"fnQuindle_IsHMagneticStrip",
         [](CImage& img) {
             // Here the second argument is false and the image must survive in every depth. The
             // row after this one passes true and so lets 8-bit and 24-bit images change.
             for (bool narrow : {false, true}) {
                 const int r = fnQuindle_IsHMagneticStrip(img, false, narrow);
                 EXPECT_TRUE(r == 0 || r == 1);
                 if (depthOf(img) != 8 && depthOf(img) != 24) {
                     EXPECT_EQ(r, 0);
                 }
             }
         },
         always()},
        {"fnQuindle_IsHMagneticStrip drawing",
         [](CImage& img) { fnQuindle_IsHMagneticStrip(img, true, false); }, unlessDepth({8, 24})},
        {"fnQuindle_Remove_Frames", [](CImage& img) { fnQuindle_Remove_Frames(img, 2); }, unlessDepth({8})},
        {"fnQuindle_ClearImgEnvalope", [](CImage& img) { fnQuindle_ClearImgEnvalope(img, 0); },
         unlessDepth({8, 16, 24, 32})},
        {"fnQuindle_WideImg", [](CImage& img) { fnQuindle_WideImg(img, 1); }, unlessDepth({8, 16, 24, 32})},
        {"fnQuindle_Expand_Timg every plane",
         [](CImage& img) {
             // The rectangle comes before the image in this call. The planes are handled one after
             // another on the same image, so plane 1 starts from what plane 0 left.
             for (int plane = 0; plane < 3; ++plane)
                 fnQuindle_Expand_Timg(sweep::wholeOf(img), img, plane, 4);
         },
         unlessDepth({24})},
    };
    sweep::runOnBadImages(rows);
}

// A third argument of unlessDepth is a least height. With unlessDepth({8}, 1, 5) the 8-bit images
// of 1 x 1, 2 x 2 and 300 x 1 must stay unchanged as well, since they are 1, 2 and 1 rows high;
// only the 1 x 300 one may change.
TEST_F(BinariseBadInputTest, ThresholdsOnBadImages) {
    const std::vector<Row> rows = {
        {"fnQuindle_LocateMinimasZones_Int every path",
         [](CImage& img) {
             // The first four fields choose the path: each of the first four sets has a single 1
             // among them, at a different place, and the fifth set has none. A new path needs a
             // set of its own here to be run on the bad images.
             const IntegralContorsParams paths[] = {{1, 0, 0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f},
                                                    {0, 1, 0, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f},
                                                    {0, 0, 1, 0, 1, 2, 0, 1.0f, 5.0f, 1.0f},
                                                    {0, 0, 0, 1, 0, 1, 7, 1.0f, 1.0f, 1.0f},
                                                    {0, 0, 0, 0, 1, -1, 3, 0.5f, 2.0f, 0.5f}};
             for (IntegralContorsParams p : paths) {
                 // Each parameter set gets a new src and empty outputs, so no path sees the result
                 // of the one before. As img itself is never passed, the promise of the row holds
                 // by itself, and the comparison of src with img below is the real check for
                 // depths other than 8.
                 CImage src = img, gradient, direction;
                 fnQuindle_LocateMinimasZones_Int(src, gradient, direction, p);
                 if (depthOf(img) != 8) {
                     EXPECT_TRUE(samePixels(src, img));
                 }
             }
         },
         always()},
        {"fnQuindle_LocateMinimasZones_NewIntImg",
         [](CImage& img) {
             CImage work16, work8;
             fnQuindle_LocateMinimasZones_NewIntImg(img, work16, work8, 0, 5.0f);
         },
         unlessDepth({8})},
        {"OptimizeNewDynamic_Thresh", [](CImage& img) { OptimizeNewDynamic_Thresh(img); }, unlessDepth({8})},
        {"OptimizeDynamic_Thresh_MinMax",
         [](CImage& img) {
             OptimizeDynamic_Thresh_MinMax(img, false);
             OptimizeDynamic_Thresh_MinMax(img, true);
         },
         unlessDepth({8})},
        {"OptimizeDynamic_Thresh_IntImg every mode",
         [](CImage& img) {
             // A 31 x 31 window is larger than each bad image in at least one direction, 4 x 3 has
             // an even side, and 0 x 5 has no width. The three calls follow each other on one
             // image.
             OptimizeDynamic_Thresh_IntImg(img, 31, 31, 10, true, false, true, false);
             OptimizeDynamic_Thresh_IntImg(img, 4, 3, 10, false, false, false, false);
             OptimizeDynamic_Thresh_IntImg(img, 0, 5, 10, false, false, false, true);
         },
         unlessDepth({8})},
        {"Mark_Valys", [](CImage& img) { Mark_Valys(img, 10, 1, 1, 1); }, unlessDepth({24})},
        {"CutImage_ByVallys", [](CImage& img) { CutImage_ByVallys(img); }, unlessDepth({8}, 1, 5)},
        {"CutLines_ByVallys",
         [](CImage& img) {
             // An exact buffer: a write beyond column x1 lands outside it.
             std::vector<unsigned char> out(static_cast<size_t>(img.GetWidth() + 4), 77);
             // The span from -2 to width + 1 is inclusive and so holds width + 4 columns, the size
             // of the buffer. For width 1 these are columns -2 to 2, 5 bytes. For the empty image
             // the span is -2 to 1 on row 0, with 4 bytes and no source pixel at all.
             CutLines_ByVallys(img, -2, img.GetWidth() + 1, img.GetHeight() / 2, out.data(), 5);
             // The buffer was filled with 77, so for a depth not taken any byte written into it
             // would show.
             if (depthOf(img) != 8) {
                 EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 77));
             }
         },
         always()},
        {"Find_image_Contrast", [](CImage& img) { EXPECT_EQ(Find_image_Contrast(img), 0); }, always()},
        {"fnQuindle_MarkMinimasZones",
         [](CImage& img) {
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             fnQuindle_MarkMinimasZones(img, dst, 0);
             if (depthOf(img) != 8) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"fnQuindle_MarkMinimasZonesCol",
         [](CImage& img) {
             bool bands[3] = {true, false, true};
             CImage dst = grey(3, 3);
             const CImage dst0 = dst;
             fnQuindle_MarkMinimasZonesCol(img, dst, bands, 0);
             if (depthOf(img) != 24) {
                 EXPECT_TRUE(samePixels(dst, dst0));
             }
         },
         always()},
        {"fnQuindle_MarkMinimasZones_2",
         [](CImage& img) {
             CImage dst;
             fnQuindle_MarkMinimasZones_2(img, dst, 0);
             // fnQuindle_MarkMinimasZones must leave its output alone for a wrong depth; this
             // variant must instead fill it with 255. The empty image is left out because no
             // output is required for it.
             if (depthOf(img) && depthOf(img) != 8) {
                 EXPECT_TRUE(allOf(dst, 255));
             }
         },
         always()},
        {"fnQuindle_MarkMinimasZones_3",
         [](CImage& img) {
             CImage dst;
             fnQuindle_MarkMinimasZones_3(img, dst, 0);
         },
         always()},
    };
    sweep::runOnBadImages(rows);
}

// Each operation runs on a 40 x 30 image of a depth it takes, so an unchanged result for a missed
// area comes from the rectangle and not from the depth. Rectangles that touch the image may change
// it and are run for completion only.
TEST_F(BinariseBadInputTest, AreaOperationsWithBadRectangles) {
    const struct {
        const char* name;
        int depth;
        std::function<void(CImage&, RECT)> run;
    } ops[] = {
        {"ImageWidenning_AOI", 8, [](CImage& img, RECT rc) { ImageWidenning_AOI(img, rc); }},
        {"fnQuindle_Amplify_Vertical_Ridges", 24,
         [](CImage& img, RECT rc) { fnQuindle_Amplify_Vertical_Ridges(img, rc, 0); }},
        {"fnQuindle_Amplify_Horizontal_Ridges", 24,
         [](CImage& img, RECT rc) { fnQuindle_Amplify_Horizontal_Ridges(img, rc, 0); }},
        {"fnQuindle_AmplifyRidges", 8,
         [](CImage& img, RECT rc) {
             CImage mark;
             fnQuindle_AmplifyRidges(img, mark, rc);
         }},
        {"fnQuindle_AmplifyRidges_4Color", 24,
         [](CImage& img, RECT rc) {
             bool bands[3] = {true, false, true};
             fnQuindle_AmplifyRidges_4Color(img, rc, bands);
         }},
        {"fnQuindle_Expand_Timg", 24, [](CImage& img, RECT rc) { fnQuindle_Expand_Timg(rc, img, 1, 3); }},
    };
    // Six operations on 13 rectangles make 78 runs, and the 7 rectangles marked as misses are
    // compared in each, 42 in all. "Inverted across the image" is one of them: its corners (39,
    // 29) and (0, 0) lie inside, but with right less than left it holds no pixel.
    for (const auto& op : ops)
        sweep::runOnBadRects(op.name, sweep::rectBase(op.depth), true, op.run);
}

// The images here are well formed, 24 x 16 in the depth the operation takes, so only the other
// arguments are at their limits. Each case has its own base, as some need 8 bits and others 24.
TEST_F(BinariseBadInputTest, IndicesOutOfRangeAndNullPointers) {
    const CImage g8 = grey(24, 16);
    const CImage c24 = colour(24, 16);
    const struct {
        const char* name;
        CImage base;
        bool keeps; // the image must come back unchanged
        std::function<void(CImage&)> run;
    } cases[] = {
        {"fnQuindle_LocateMinimasZones modes and levels out of range", g8, true,
         [](CImage& img) {
             // The first number of a pair is the mode, the second the level. 256 and -300 do not
             // fit in a byte, and INT_MIN and INT_MAX overflow as soon as they are negated or
             // added to.
             const int values[][2] = {
                 {-1, 0}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {200, -300}, {63, 256}};
             for (const auto& v : values) {
                 CImage dst;
                 fnQuindle_LocateMinimasZones(img, dst, v[0], v[1]);
             }
         }},
        {"fnQuindle_LocateMinimasZonesCol without bands", c24, true,
         [](CImage& img) {
             CImage dst;
             fnQuindle_LocateMinimasZonesCol(img, dst, nullptr, 5, 255);
             EXPECT_TRUE(allOf(dst, 255));
             bool none[3] = {false, false, false};
             // No bands at all and three bands switched off must give the same result, an output
             // of 255. The second call writes to a new image, so it cannot pass on what the first
             // one left.
             CImage dst2;
             fnQuindle_LocateMinimasZonesCol(img, dst2, none, 5, 255);
             EXPECT_TRUE(allOf(dst2, 255));
         }},
        {"Thinning pass counts out of range", g8, false,
         [](CImage& img) {
             for (int passes : {0, -1, INT_MIN, 1000}) {
                 // ImageThinning and ImageThinning0 each start from a new copy for every pass
                 // count; otherwise a later count would run on an image already thinned.
                 CImage a = img, b = img;
                 ImageThinning(a, passes);
                 ImageThinning0(b, passes);
             }
         }},
        {"ImageClrDirth sizes and heights out of range", g8, false,
         [](CImage& img) {
             const int values[][2] = {{-1, -1}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {0, 3}, {5, 7}};
             for (const auto& v : values)
                 ImageClrDirth(img, v[0], v[1]);
         }},
        {"fnQuindle_AmplifyRidges_4Color without bands", c24, true,
         [](CImage& img) { fnQuindle_AmplifyRidges_4Color(img, sweep::wholeOf(img), nullptr); }},
        {"fnQuindle_AmplifyRidges with a mark of another size", g8, false,
         [](CImage& img) {
             // Against the 24 x 16 image a 2 x 50 mark is too narrow and too tall at once, so
             // neither its width nor its height can be taken from the image. The second mark has
             // the right size but three bytes per pixel.
             CImage mark = grey(2, 50);
             fnQuindle_AmplifyRidges(img, mark, sweep::wholeOf(img));
             CImage mark24 = colour(24, 16);
             fnQuindle_AmplifyRidges(img, mark24, sweep::wholeOf(img));
         }},
        {"ImageHistogramStratch_ByStrips_Color fractions and levels out of range", c24, false,
         [](CImage& img) {
             // Every ordered comparison with NaN is false, so a test such as frac < 0 || frac > 1
             // lets it through. 1e30 is finite but far beyond int, and converting it to one is
             // undefined.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             for (float frac : {-1.0f, 2.0f, nan, 1e30f})
                 for (int level : {-10, 300, INT_MIN, INT_MAX}) {
                     CImage a = img, wide = colour(120, 10);
                     ImageHistogramStratch_ByStrips_Color(a, frac, level);
                     ImageHistogramStratch_ByStrips_Color(wide, frac, level);
                 }
         }},
        {"Curve tests on short and empty curves", g8, true,
         [](CImage&) {
             CVector<float> empty, shortCurve;
             shortCurve.SetSize(10);
             EXPECT_FALSE(bCheckCurveForComma(empty, empty));
             EXPECT_FALSE(bCheckCurveForMinus(empty, empty));
             EXPECT_FALSE(bCheckCurveForComma(shortCurve, shortCurve));
             EXPECT_FALSE(bCheckCurveForMinus(shortCurve, shortCurve));
             CVector<float> full;
             full.SetSize(64);
             // A curve of 64 values paired with an empty one must be refused in either order, so
             // looking at the length of just one argument is not enough.
             EXPECT_FALSE(bCheckCurveForComma(full, empty));
             EXPECT_FALSE(bCheckCurveForComma(empty, full));
         }},
        {"bCheckPixelsForDot centres and sides out of range", g8, true,
         [](CImage& img) {
             // Each row is a centre followed by two sides. The answers in the loop are ignored, as
             // for odd values either may be right; a centre and a side both at INT_MAX overflow
             // when they are added as int.
             const int values[][4] = {{-5, -5, 3, 3},     {100, 100, 3, 3},
                                      {5, 5, -3, -3},     {5, 5, 499, 499},
                                      {5, 5, 500, 3},     {INT_MAX, INT_MIN, INT_MAX, INT_MIN},
                                      {5, 5, INT_MIN, 2}, {INT_MIN, INT_MAX, 1, 1}};
             for (const auto& v : values)
                 bCheckPixelsForDot(img, v[0], v[1], v[2], v[3]);
             // A side of 500 has a fixed answer, false, whereas 499 in the table above is only
             // required to return.
             EXPECT_FALSE(bCheckPixelsForDot(img, 5, 5, 500, 3));
         }},
        {"MinMaxGradient kinds out of range", g8, false,
         [](CImage& img) {
             for (int kind : {INT_MIN, INT_MAX, 5})
                 MinMaxGradient(img, kind);
         }},
        {"fnQuindle_Remove_Frames margins out of range", g8, false,
         [](CImage& img) {
             for (int margin : {-1, 0, 100, INT_MIN, INT_MAX}) {
                 CImage a = img;
                 fnQuindle_Remove_Frames(a, margin);
             }
         }},
        {"fnQuindle_ClearImgEnvalope values out of range", g8, true,
         [](CImage& img) {
             // -1 and 256 are the nearest values outside a byte. One image serves all four calls
             // because none of them may change it.
             for (int v : {-1, 256, INT_MIN, INT_MAX})
                 fnQuindle_ClearImgEnvalope(img, v);
         }},
        {"fnQuindle_WideImg radii out of range", g8, true,
         [](CImage& img) {
             // 12 is half of the 24 columns and more than half of the 16 rows; 100 exceeds both
             // sides. Each of these radii must leave the image as it was.
             for (int r : {-1, INT_MIN, 12, 100, INT_MAX})
                 fnQuindle_WideImg(img, r);
         }},
        {"fnQuindle_Expand_Timg planes out of range", c24, true,
         [](CImage& img) {
             // The planes of a 24-bit image are 0 to 2, so -1 and 3 are the nearest ones outside.
             for (int plane : {-1, 3, INT_MIN, INT_MAX})
                 fnQuindle_Expand_Timg(sweep::wholeOf(img), img, plane, 3);
         }},
        {"fnQuindle_Expand_Timg pass counts out of range", c24, false,
         [](CImage& img) {
             // INT_MAX asks for about two billion passes, so this case ends in reasonable time
             // only as long as the operation bounds the count or stops early.
             for (int passes : {0, -1, INT_MIN, INT_MAX})
                 fnQuindle_Expand_Timg(sweep::wholeOf(img), img, 0, passes);
         }},
        {"fnQuindle_LocateMinimasZones_Int parameters out of range", g8, false,
         [](CImage& img) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             // The first four fields choose the path as in the sweep over bad images, while the
             // later ones hold extreme integers, NaN and factors of 1e30, -1e30 and 0.
             const IntegralContorsParams odd[] = {{0, 0, 1, 0, 0, 7, INT_MAX, 1.0f, 1e30f, 1.0f},
                                                  {0, 0, 1, 0, 1, -5, -3, nan, nan, nan},
                                                  {0, 1, 0, 0, 0, 3, INT_MIN, -1e30f, 1.0f, 1e30f},
                                                  {1, 0, 0, 0, 0, 0, 1, 0.0f, 0.0f, 0.0f},
                                                  {0, 0, 0, 1, 0, 0, 100000, 1.0f, 1.0f, 1.0f}};
             for (IntegralContorsParams p : odd) {
                 CImage src = img, gradient, direction;
                 fnQuindle_LocateMinimasZones_Int(src, gradient, direction, p);
             }
         }},
        {"fnQuindle_LocateMinimasZones_NewIntImg kernels and margins out of range", g8, false,
         [](CImage& img) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             // Four kernels with four margins make 16 runs, each with a new source and empty work
             // images, so nothing carries over between them. The kernel of 1000 is far larger than
             // the 24 x 16 image.
             for (int k : {-1, INT_MIN, INT_MAX, 1000})
                 for (float m : {0.0f, -1e30f, 1e30f, nan}) {
                     CImage src = img, w16, w8;
                     fnQuindle_LocateMinimasZones_NewIntImg(src, w16, w8, k, m);
                 }
         }},
        {"OptimizeDynamic_Thresh_IntImg windows and offsets out of range", g8, false,
         [](CImage& img) {
             // Each row is a window width, a window height and an offset. In the two 3 x 3 rows
             // the window is harmless and the offset is extreme: adding INT_MAX to any pixel value
             // above 0 overflows an int.
             const int windows[][3] = {{0, 0, 10},      {-5, -5, 10},    {INT_MAX, INT_MAX, 0},
                                       {1000, 1, 10},   {INT_MIN, 3, 5}, {3, 3, INT_MIN},
                                       {3, 3, INT_MAX}, {100, 100, 200}};
             for (const auto& w : windows)
                 for (bool absolute : {false, true}) {
                     CImage a = img;
                     OptimizeDynamic_Thresh_IntImg(a, w[0], w[1], w[2], false, false, absolute, false);
                 }
             CImage a = img;
             // Of the degenerate windows only 0 x 0 has a fixed result here. The comparison is
             // made on the copy because the case's own image is never passed to the operation.
             OptimizeDynamic_Thresh_IntImg(a, 0, 0, 10, false, false, false, false);
             EXPECT_TRUE(samePixels(a, img)) << "no window across the image changes nothing";
         }},
        {"Mark_Valys depths out of range", c24, false,
         [](CImage& img) {
             for (int d : {-1, 0, 256, INT_MIN, INT_MAX}) {
                 CImage a = img;
                 Mark_Valys(a, d, 1, 0, 1);
             }
             CImage none = img;
             Mark_Valys(none, 10, 0, 0, 0);
         }},
        {"CutSingleLine_ByVallys null and empty lines", g8, true,
         [](CImage&) {
             // All but the last two calls have one bad argument each: no line, no output, length
             // 0, length -5. The last two push the final argument to INT_MIN and INT_MAX. The
             // output is never read, and the image plays no part in this case.
             unsigned char line[8] = {200, 10, 200, 10, 200, 10, 200, 10}, out[8];
             CutSingleLine_ByVallys(nullptr, 8, out, 0);
             CutSingleLine_ByVallys(line, 8, nullptr, 0);
             CutSingleLine_ByVallys(line, 0, out, 0);
             CutSingleLine_ByVallys(line, -5, out, 0);
             CutSingleLine_ByVallys(line, 1, out, INT_MIN);
             CutSingleLine_ByVallys(line, 8, out, INT_MAX);
         }},
        {"CutLines_ByVallys columns and rows out of range", g8, true,
         [](CImage& img) {
             // Each row is a first column, a last column and a row. The image has columns 0 to 23
             // and rows 0 to 15, so row 16 and column 24 are just outside, {10, 5} is inverted and
             // {23, 23, 15} is the last pixel.
             const int spans[][3] = {
                 {0, 23, -1}, {0, 23, 16},           {0, 23, INT_MAX},          {-10, -1, 5}, {24, 40, 5},
                 {10, 5, 5},  {INT_MIN, INT_MIN, 5}, {INT_MAX - 1, INT_MAX, 3}, {0, 0, 0},    {23, 23, 15}};
             for (const auto& s : spans) {
                 // Counted inclusively: {0, 23} gives 24 and {10, 5} gives -4, which falls back to
                 // a buffer of one byte. The subtraction is done in long long so that a span
                 // between the int limits cannot overflow. A new span of 64 or more columns would
                 // also get a single byte, so the bound below must grow with it.
                 const long long n = static_cast<long long>(s[1]) - s[0] + 1;
                 std::vector<unsigned char> out(static_cast<size_t>(n > 0 && n < 64 ? n : 1), 77);
                 CutLines_ByVallys(img, s[0], s[1], s[2], out.data(), 3);
             }
             // Columns and row are valid here, which leaves the null output as the only bad
             // argument.
             CutLines_ByVallys(img, 0, 23, 5, nullptr, 3);
         }},
        {"fnQuindle_MarkMinimasZonesCol without bands", c24, true,
         [](CImage& img) {
             CImage dst;
             // Both calls share dst, so the second one receives whatever the first left in it.
             fnQuindle_MarkMinimasZonesCol(img, dst, nullptr, 0);
             bool none[3] = {false, false, false};
             fnQuindle_MarkMinimasZonesCol(img, dst, none, 0);
         }},
    };
    for (const auto& c : cases) {
        // The trace has to be set before the lambda runs, so that failures inside it carry the
        // name of the case too.
        SCOPED_TRACE(c.name);
        CImage img = c.base;
        c.run(img);
        if (c.keeps) {
            EXPECT_TRUE(samePixels(img, c.base)) << "the image was changed";
        }
    }
}

// For fnQuindle_DotMatrix the flag decides the promise: with true it may draw on 8-bit and 24-bit
// images, with false it must leave every image unchanged.
TEST_F(BinariseBadInputTest, CleanUpFiltersOnBadImages) {
    const std::vector<Row> rows = {
        {"ImageConnect", [](CImage& img) { ImageConnect(img); }, unlessDepth({8})},
        {"ClearDotsLine", [](CImage& img) { ClearDotsLine(img, 5); }, unlessDepth({8})},
        {"FillImage from a corner", [](CImage& img) { FillImage(img, 0, 0, 0, 255, 2); }, noPromise()},
        {"fnQuindle_SimpleScanCont",
         [](CImage& img) {
             // The three arrays hold 16 entries and the same 16 is passed as their capacity, so a
             // longer contour has to be cut off there. A count above 16 would mean entries beyond
             // the arrays.
             int xs[16], ys[16], dirs[16];
             const int n = fnQuindle_SimpleScanCont(img, 0, 0, xs, ys, dirs, 16, 2, 6);
             EXPECT_TRUE(n >= 0 && n <= 16) << n;
             if (depthOf(img) != 8) {
                 EXPECT_EQ(n, 0);
             }
         },
         always()},
        {"fnQuindle_GetMidData into the bad image",
         [](CImage& img) {
             // The source is a sound 6 x 6 colour image and the bad image is the output, which the
             // call may replace; hence no promise. The next row swaps the roles, and there the bad
             // image must stay unchanged.
             CImage src = colour(6, 6);
             fnQuindle_GetMidData(src, img, 1);
         },
         noPromise()},
        {"fnQuindle_GetMidData from the bad image",
         [](CImage& img) {
             CImage dst = grey(1, 1);
             fnQuindle_GetMidData(img, dst, 2);
         },
         always()},
        {"Clean_California_DOB", [](CImage& img) { Clean_California_DOB(img); }, always()},
        {"fnQuindle_Remove_Top_Dirth", [](CImage& img) { fnQuindle_Remove_Top_Dirth(img, 3); },
         unlessDepth({8})},
        {"fnQuindle_Remove_Top_Dirth_New", [](CImage& img) { fnQuindle_Remove_Top_Dirth_New(img, 3, 5); },
         unlessDepth({8})},
        {"fnQuindle_Remove_Bot_Dirth", [](CImage& img) { fnQuindle_Remove_Bot_Dirth(img, 3); },
         unlessDepth({8})},
        {"fnQuindle_Remove_Bot_Dirth_New", [](CImage& img) { fnQuindle_Remove_Bot_Dirth_New(img, 3, 5); },
         unlessDepth({8})},
        {"fnQuindle_RemoveTopBotDirth_ByHisto",
         [](CImage& img) { fnQuindle_RemoveTopBotDirth_ByHisto(img, true, true); }, unlessDepth({8}, 1, 5)},
        {"fnQuindle_RemoveTopBotDirth_ByHisto_Tulk",
         [](CImage& img) { fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(img, true, true); }, unlessDepth({8})},
        {"ClearLinearDots", [](CImage& img) { ClearLinearDots(img, 30); }, unlessDepth({8})},
        {"fnQuindle_ClearBotLine", [](CImage& img) { fnQuindle_ClearBotLine(img); }, unlessDepth({8})},
        {"fnQuindle_RemoveAsterix", [](CImage& img) { fnQuindle_RemoveAsterix(img); }, unlessDepth({8})},
        {"fnQuindle_RemoveBlackDots", [](CImage& img) { fnQuindle_RemoveBlackDots(img); }, unlessDepth({8})},
        {"fnQuindle_DotMatrix drawing", [](CImage& img) { fnQuindle_DotMatrix(img, true); },
         unlessDepth({8, 24})},
        {"fnQuindle_DotMatrix", [](CImage& img) { fnQuindle_DotMatrix(img, false); }, always()},
    };
    sweep::runOnBadImages(rows);
}

// All cases share one 8-bit image of 24 x 16, copied anew for each, so the limits used below are
// columns 0 to 23 and rows 0 to 15.
TEST_F(BinariseBadInputTest, CleanUpFiltersWithIndicesOutOfRange) {
    const CImage g8 = grey(24, 16);
    const struct {
        const char* name;
        bool keeps;
        std::function<void(CImage&)> run;
    } cases[] = {
        {"FillImage seeds outside the image", true,
         [](CImage& img) {
             // (24, 0) and (0, 16) lie one step past the last column and the last row. As no seed
             // may change anything, one image serves all six.
             const int seeds[][2] = {{-1, 0},           {24, 0}, {0, 16}, {0, -1}, {INT_MIN, INT_MAX},
                                     {INT_MAX, INT_MIN}};
             for (const auto& s : seeds)
                 FillImage(img, s[0], s[1], 0, 255, 1);
         }},
        {"FillImage reaches and values out of range", false,
         [](CImage& img) {
             // The seed (3, 3) is inside, so the fill really starts, with 300 and -5 as values
             // that do not fit in a byte and with reaches well beyond the image.
             for (int reach : {INT_MAX, INT_MIN, 1000})
                 FillImage(img, 3, 3, 300, -5, reach);
         }},
        {"fnQuindle_SimpleScanCont starts, directions and outputs out of range", true,
         [](CImage& img) {
             int xs[4], ys[4], dirs[4];
             // Starts outside the image, the directions 8 and -1, and a null xs or dirs must each
             // give a count of 0.
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, -1, 0, xs, ys, dirs, 4, 0, 4), 0);
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, 0, 16, xs, ys, dirs, 4, 0, 4), 0);
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, dirs, 4, 8, 4), 0);
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, dirs, 4, -1, 4), 0);
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, 2, 2, nullptr, ys, dirs, 4, 0, 4), 0);
             EXPECT_EQ(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, nullptr, 4, 0, 4), 0);
             EXPECT_LE(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, dirs, 4, 0, INT_MIN), 4);
             // Capacities of 0 and -3 must yield no points although the arrays have room for 4;
             // the comparison also accepts a negative count.
             EXPECT_LE(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, dirs, 0, 0, 4), 0);
             EXPECT_LE(fnQuindle_SimpleScanCont(img, 2, 2, xs, ys, dirs, -3, 0, 4), 0);
         }},
        {"fnQuindle_GetMidData bands out of range", true,
         [](CImage&) {
             CImage src = colour(24, 16);
             for (int band : {-1, 3, INT_MIN, INT_MAX}) {
                 // The output is 4 x 4 while the source is 24 x 16, so resizing it would show as
                 // well as writing to it. Each band gets a new one.
                 CImage dst = grey(4, 4);
                 const CImage dst0 = dst;
                 fnQuindle_GetMidData(src, dst, band);
                 EXPECT_TRUE(samePixels(dst, dst0)) << band;
             }
         }},
        {"Dirt removal rows out of range", false,
         [](CImage& img) {
             // 16 is the number of rows, and in the inner list 15 is the last row and 16 the first
             // one outside. The two lists make 36 pairs, each on a new copy that the top and the
             // bottom variant process in turn.
             for (int n : {-1, 0, 16, 100, INT_MIN, INT_MAX}) {
                 CImage a = img;
                 fnQuindle_Remove_Top_Dirth(a, n);
                 fnQuindle_Remove_Bot_Dirth(a, n);
                 for (int l : {-1, 0, 15, 16, INT_MIN, INT_MAX}) {
                     CImage b = img;
                     fnQuindle_Remove_Top_Dirth_New(b, n, l);
                     fnQuindle_Remove_Bot_Dirth_New(b, n, l);
                 }
             }
             CImage c = img;
             // A count of -1 has a fixed result: both functions return false and leave the pixels
             // alone. One copy is enough, since the first call must already leave it unchanged for
             // the final comparison to hold.
             EXPECT_FALSE(fnQuindle_Remove_Top_Dirth(c, -1));
             EXPECT_FALSE(fnQuindle_Remove_Bot_Dirth(c, -1));
             EXPECT_TRUE(samePixels(c, img));
         }},
        {"Dot and blob sizes out of range", false,
         [](CImage& img) {
             for (int size : {-1, 0, INT_MIN, INT_MAX}) {
                 // The two operations get separate copies, so neither sees the dots the other has
                 // removed.
                 CImage a = img, b = img;
                 ClearDotsLine(a, size);
                 ClearLinearDots(b, size);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = g8;
        c.run(img);
        if (c.keeps) {
            EXPECT_TRUE(samePixels(img, g8)) << "the image was changed";
        }
    }
}

TEST_F(BinariseBadInputTest, GlyphSeparationOnBadImages) {
    const std::vector<Row> rows = {
        {"DisconnectChars",
         [](CImage& img) {
             // The second call works on the result of the first, with an extreme number and both
             // flags turned off. Since the row makes no promise, only the return of both calls is
             // shown.
             DisconnectChars(img, 3, true, true);
             DisconnectChars(img, INT_MAX, false, false);
         },
         noPromise()},
        {"DelMidBars",
         [](CImage& img) {
             DelMidBars(img, 3, true, true);
             DelMidBars(img, INT_MIN, false, false);
         },
         noPromise()},
        {"DelMidBars_New", [](CImage& img) { DelMidBars_New(img, 3, true, false); }, noPromise()},
        {"fnQuindle_DotPrinter", [](CImage& img) { fnQuindle_DotPrinter(img, true); }, unlessDepth({8, 24})},
    };
    sweep::runOnBadImages(rows);
}
