// The stretch-by-hills and print-threshold wrappers: grey images directly, colour images band by band,
// other depths untouched, and the trace and kept result of the print thresholds.
#include "QuindleImaging.h"

#include "CHills_Detection.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleThresholds.h"
#include "contours/TraceCapture.h"
#include "imaging/ImageFixtures.h"
#include "imaging/colour/DynamicThresholds.h"
#include "imaging/edges/KeptImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace fixtures;

namespace {

// Dark strokes on a paper whose brightness drifts across the image, so that stretches and thresholds
// all have work to do; shift makes the bands of a colour image differ.
CImage page(int w, int h, int shift) {
    return gray(w, h, [=](int x, int y) {
        const int paper = 120 + (x + shift) * 100 / w + y * 20 / h;
        // Strokes are three columns wide and repeat every 21, at columns 0..2, 21..23 and so on
        // for shift 0. Each runs for ten rows and then breaks for five.
        const bool stroke = ((x + shift) / 3) % 7 == 0 && (y / 5) % 3 != 2;
        return stroke ? paper / 3 + shift : paper;
    });
}

// The shifts 0, 9 and 23 move both the strokes and the brightness drift, so a wrapper that mixed
// up the bands or used one band's result for all three would give a different picture.
CImage colourPage(int w, int h) {
    CImage red = page(w, h, 0), green = page(w, h, 9), blue = page(w, h, 23);
    CImage img(w, h, 24);
    Combine_Images_2RGB(red, green, blue, img);
    return img;
}

using Op = std::function<void(CImage&)>;

// The colour form done by hand: the band operation on each band, written back.
CImage perBand(const CImage& img, const Op& band) {
    // The work is done on a copy, which then serves as the target for the recombined bands; the
    // caller's image is not touched.
    CImage src(img), red, green, blue;
    Split_Image_RGB(src, red, green, blue);
    band(red);
    band(green);
    band(blue);
    Combine_Images_2RGB(red, green, blue, src);
    return src;
}

// The tile stretch as the hills class does it, with the smoothing as a separate step after it, so
// that one helper can describe both the smoothing and the plain wrapper.
void tileStretch(CImage& img, float low, float high, bool smooth) {
    CHills_Detection hills(img.GetWidth(), img.GetHeight());
    hills.HistogramStratch2D(img, 16, low, high);
    if (smooth)
        fnQuindle_DoGaussianSmooth(img);
}

// Grey and band operations are held apart because a wrapper may treat them differently: the
// stretch by hills uses 0.02 and 0.5 on a grey image but 0.1 and 0.1 on a band, and the envelope
// threshold calls a different function for bands.
struct WrapperCase {
    const char* name;
    Op wrapper;
    Op grey; // the operation an 8-bit image receives
    Op band; // the operation each band of a 24-bit image receives
    bool printThreshold;
};

// Wrappers with extra parameters are bound in lambdas. The arguments in the three lambdas of a
// case must be kept equal, or the test compares two different operations. The final flag marks the
// wrappers that are expected to trace their time and to leave their result in g_resImg.
std::vector<WrapperCase> wrapperCases() {
    return {
        {"stretch by hills", ImageHistogramStratch_ByHills_Color,
         [](CImage& i) { tileStretch(i, 0.02f, 0.5f, true); },
         [](CImage& b) { tileStretch(b, 0.1f, 0.1f, true); }, false},
        {"local stretch", fnQuindle_LocalHistogramStratch,
         [](CImage& i) { tileStretch(i, 0.02f, 0.5f, false); },
         [](CImage& b) { tileStretch(b, 0.02f, 0.5f, false); }, false},
        {"integral threshold, absolute window",
         [](CImage& i) { fnPrint_PreProc_IntCutImage(i, 15, 11, 12, true, false, true, false); },
         [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 15, 11, 12, true, false, true, false); },
         [](CImage& b) { OptimizeDynamic_Thresh_IntImg(b, 15, 11, 12, true, false, true, false); }, true},
        {"integral threshold, windows across",
         [](CImage& i) { fnPrint_PreProc_IntCutImage(i, 4, 3, 20, false, true, false, false); },
         [](CImage& i) { OptimizeDynamic_Thresh_IntImg(i, 4, 3, 20, false, true, false, false); },
         [](CImage& b) { OptimizeDynamic_Thresh_IntImg(b, 4, 3, 20, false, true, false, false); }, true},
        {"min-max threshold", [](CImage& i) { fnPrint_PreProc_MinMaxCutImage(i, false); },
         [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, false); },
         [](CImage& b) { OptimizeDynamic_Thresh_MinMax(b, false); }, true},
        {"min-max threshold, wide arms", [](CImage& i) { fnPrint_PreProc_MinMaxCutImage(i, true); },
         [](CImage& i) { OptimizeDynamic_Thresh_MinMax(i, true); },
         [](CImage& b) { OptimizeDynamic_Thresh_MinMax(b, true); }, true},
        {"envelope threshold", fnPrint_PreProc_CutImage, [](CImage& i) { OptimizeNewDynamic_Thresh(i); },
         [](CImage& b) { OptimizeNewDynamic_Thresh_Band(b); }, true},
    };
}

} // namespace

TEST(StretchWrappersTest, GreyImagesTakeTheOperationDirectly) {
    for (const WrapperCase& c : wrapperCases()) {
        SCOPED_TRACE(c.name);
        const CImage original = page(90, 60, 0);
        CImage expected(original), img(original);
        c.grey(expected);
        // Without this check, a wrapper that did nothing would pass whenever the operation itself
        // happened to leave the page unchanged.
        ASSERT_FALSE(samePixels(expected, original)) << "the fixture gives the operation work";
        // g_resImg is shared by all the cases, so it is reset to a 1 x 1 colour image first; a
        // result left by an earlier case can't then pass for this one's.
        g_resImg = CImage(1, 1, 24);
        c.wrapper(img);
        EXPECT_TRUE(samePixels(img, expected));
        if (c.printThreshold) {
            EXPECT_TRUE(samePixels(g_resImg, img)) << "the result is kept";
        }
    }
}

TEST(StretchWrappersTest, ColourImagesTakeTheBandFormOnEachBand) {
    for (const WrapperCase& c : wrapperCases()) {
        SCOPED_TRACE(c.name);
        const CImage original = colourPage(90, 60);
        // The expected image comes from splitting, operating and recombining by hand, so the test
        // fails if the wrapper applies the grey form to the bands where the two differ.
        const CImage expected = perBand(original, c.band);
        ASSERT_FALSE(samePixels(expected, original));
        CImage img(original);
        g_resImg = CImage(1, 1, 24);
        c.wrapper(img);
        EXPECT_TRUE(samePixels(img, expected));
        if (c.printThreshold) {
            EXPECT_TRUE(samePixels(g_resImg, img));
        }
    }
}

TEST(StretchWrappersTest, SixteenBitImagesAreLeftAsTheyWere) {
    for (const WrapperCase& c : wrapperCases()) {
        SCOPED_TRACE(c.name);
        CImage img = noise(40, 30, 16, 3);
        const CImage before(img);
        g_resImg = CImage(1, 1, 24);
        // The capture has to exist before the wrapper runs, and a new one for each case keeps an
        // earlier case's time out of the checks below.
        TraceCapture trace;
        c.wrapper(img);
        EXPECT_TRUE(samePixels(img, before));
        if (c.printThreshold) {
            // The time is traced and the image kept even for a depth the thresholds don't handle;
            // only the pixels stay as they were.
            EXPECT_TRUE(trace.contains("Dynamic Threshold Time\t ")) << trace.text();
            EXPECT_TRUE(samePixels(g_resImg, before)) << "kept even when nothing was done";
        } else {
            EXPECT_FALSE(trace.contains("Dynamic Threshold Time"));
        }
    }
}

TEST(StretchWrappersTest, EmptyAndPackedImagesChangeNothing) {
    for (const WrapperCase& c : wrapperCases()) {
        // Zero bits stands for a default-constructed image here, not for a depth passed to noise.
        for (int bits : {0, 1, 4, 32}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
            CImage img = bits ? noise(17, 9, bits, 5) : CImage();
            const CImage before(img);
            c.wrapper(img);
            EXPECT_TRUE(samePixels(img, before));
        }
    }
}

TEST(StretchWrappersTest, StretchByHillsSmoothsWithItsTimedTrace) {
    TraceCapture trace;
    CImage grey = page(60, 40, 0);
    ImageHistogramStratch_ByHills_Color(grey);
    EXPECT_TRUE(trace.contains("GaussianSmooth Time = ")) << trace.text();
    // The first call's trace must be dropped, or its smoothing time would still be found by the
    // second check.
    trace.clear();
    // A fresh page, since the first one has already been stretched and smoothed.
    CImage grey2 = page(60, 40, 0);
    fnQuindle_LocalHistogramStratch(grey2);
    EXPECT_FALSE(trace.contains("GaussianSmooth Time")) << "the local stretch does not smooth";
}
