// Exported wrappers that run a stretch by hills or a print threshold on an 8-bit image or on each band
// of a 24-bit image.
#include "QuindleImaging.h"

#include "CHills_Detection.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "KeptImages.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleThresholds.h"
#include "Trace.h"
#include "imaging/colour/DynamicThresholds.h"

namespace {

// The tile stretch of every band: an 8-bit image directly, any other depth through its three bands (which
// exist, and are written back, only for a 24-bit image). smooth adds the timed Gaussian after each stretch.
void stretchByHills(CImage& img, float greyLow, float greyHigh, float bandLow, float bandHigh, bool smooth) {
    CHills_Detection hills(img.GetWidth(), img.GetHeight());
    if (img.GetBitCount() == 8) {
        hills.HistogramStratch2D(img, 16, greyLow, greyHigh);
        if (smooth)
            fnQuindle_DoGaussianSmooth(img);
        return;
    }
    CImage bands[3];
    Split_Image_RGB(img, bands[0], bands[1], bands[2]);
    for (CImage& band : bands) {
        hills.HistogramStratch2D(band, 16, bandLow, bandHigh);
        if (smooth)
            fnQuindle_DoGaussianSmooth(band);
    }
    Combine_Images_2RGB(bands[0], bands[1], bands[2], img);
}

// The shape of the print thresholds: grey images directly, colour images band by band (red, green,
// blue), then the time and the kept result, whatever the depth.
template <typename Grey, typename Band>
void printThreshold(CImage& img, CStopWatch& watch, Grey&& grey, Band&& band) {
    watch.Start();
    if (img.GetBitCount() == 8) {
        grey(img);
    } else if (img.GetBitCount() == 24) {
        CImage red, green, blue;
        Split_Image_RGB(img, red, green, blue);
        band(red);
        band(green);
        band(blue);
        Combine_Images_2RGB(red, green, blue, img);
    }
    Trace("Dynamic Threshold Time\t %8.3f\n", watch.ElapsedMicro() / 1000.0);
    g_resImg = img;
}

} // namespace

void ImageHistogramStratch_ByHills_Color(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("ImageHistogramStratch_ByHills_Color",
                               [&] { stretchByHills(img, 0.02f, 0.5f, 0.1f, 0.1f, true); });
}

void fnQuindle_LocalHistogramStratch(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("LocalHistogramStratch",
                               [&] { stretchByHills(img, 0.02f, 0.5f, 0.02f, 0.5f, false); });
}

void fnPrint_PreProc_IntCutImage(CImage& img, int winX, int winY, int offset, bool smooth, bool unused,
                                 bool absolute, bool zones) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("PreProc_IntCutImage", [&] {
        const auto threshold = [&](CImage& image) {
            OptimizeDynamic_Thresh_IntImg(image, winX, winY, offset, smooth, unused, absolute, zones);
        };
        printThreshold(img, watch, threshold, threshold);
    });
}

void fnPrint_PreProc_MinMaxCutImage(CImage& img, bool wideArms) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("PreProc_MinMaxCutImage", [&] {
        const auto threshold = [&](CImage& image) { OptimizeDynamic_Thresh_MinMax(image, wideArms); };
        printThreshold(img, watch, threshold, threshold);
    });
}

void fnPrint_PreProc_CutImage(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("PreProc_CutImage", [&] {
        printThreshold(
            img, watch, [](CImage& image) { OptimizeNewDynamic_Thresh(image); },
            [](CImage& band) { OptimizeNewDynamic_Thresh_Band(band); });
    });
}
