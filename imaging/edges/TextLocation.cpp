// Text-location trials of the filter interface: a background threshold per colour band, two Canny-based
// binarisations and four character-location pipelines that leave the chains of the current layer's
// contour buffer in the store and draw them on the image.
#include "QuindleFilters.h"
#include "imaging/edges/EdgeLevelBinarise.h"

#include "CContours.h"
#include "CMat.h"
#include "CRect.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "KeptImages.h"
#include "QuindleColour.h"
#include "QuindleContours.h"
#include "Trace.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/colour/RingFilter.h"
#include "imaging/edges/Canny.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// The result table handed to the Canny drivers: 16,384 bytes, zeroed for every call (the drivers write
// the first 256 entries).
struct CannyTable {
    // 4096 entries of 4 bytes make the 16,384 bytes. The initializer runs for each new CannyTable,
    // so a driver never sees entries of an earlier run. The pointer from data() is good for the
    // lifetime of the struct, which the callers keep as a local of the run.
    std::vector<uint32_t> entries = std::vector<uint32_t>(4096, 0u);
    uint32_t* data() { return entries.data(); }
};

// The Canny detector's spot limit and the store's buffer sizes to match.
void spotLimit(int spots, int chains) {
    // Detector and store are both global, so the limits stay in force after the caller returns,
    // until the next call here. Call this before the edge run that fills the store, and change the
    // two together so that the detector's limit matches the store's buffers.
    g_Canny.m_nMaxSpots = spots;
    mainContours.ReInitializMem(spots, chains);
}

// Ink 0, background 250 of one 8-bit band against its bright envelope, or (not selected) all background:
// against a black envelope every threshold is below 1.
void thresholdBand(CImage& band, bool selected, int level, int floor) {
    CImage background;
    if (selected) {
        Estimate_Background_Img(band, background, floor);
    } else {
        background.Reallocate(band.GetWidth(), band.GetHeight(), 8);
        background.Set(0);
        // The caller still passes the level of its unselected band. It has to be dropped here,
        // because the black envelope gives an all-background band only together with level 0.
        level = 0;
    }
    // The band is source and result at once; fnQuindle_img_OCR recombines the same images
    // afterwards.
    Threshold_By_Background(band, background, level);
}

// Maximum number of grey hills read for the level map of the gradient binarisation.
constexpr int kMaxHills = 8;

} // namespace

void fnQuindle_img_OCR(CImage& img, int levels[3], bool bands[3], int param) {
    QUINDLE_GUARDED_ENTRY_VOID("img_OCR", [&] {
        // Both depths read levels, so a null pointer ends the call before the image is looked at.
        // bands is needed for 24-bit images alone; an 8-bit image uses levels[0] and counts as
        // selected.
        if (!levels)
            return;
        if (hasPixels(img, 24)) {
            if (!bands)
                return;
            CImage red, green, blue;
            Split_Image_RGB(img, red, green, blue);
            // levels and bands follow the pixel bytes: 0 blue, 1 green, 2 red.
            CImage* byByte[3] = {&blue, &green, &red};
            for (int k = 0; k < 3; ++k)
                thresholdBand(*byByte[k], bands[k], levels[k], param);
            // The loop worked through pointers into these three images, so they now hold the
            // thresholded bands. With bands {false, true, false}, green is thresholded by
            // levels[1], while blue and red are plain background.
            Combine_Images_2RGB(red, green, blue, img);
        } else if (hasPixels(img, 8)) {
            thresholdBand(img, true, levels[0], param);
        }
    });
}

// Turns an 8-bit image into ink 0 and background 255 in place. The contours of an edge run are
// drawn as grey levels into a work image, which is smoothed and then serves as a threshold for
// each pixel. The contours stay in the given buffer of the store; an image of another kind is left
// as it was.
void BinariseAlongEdgeLevels(CImage& img, int buffer) {
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    spotLimit(4000, 1024);
    CannyTable table;
    CImage grad, edges;
    g_Canny.Edges2Contours(img, grad, edges, buffer, table.data(), 5, h <= 100 ? 32 : 16, 1, 95, false, true,
                           4);
    // Needs the contours of the run above and the grey pixels of img, so it has to come before the
    // loop at the end overwrites them with 0 and 255.
    mainContours.Calc_Spots_Gvalues(buffer, img, -1, -1, -1, -1);

    // The level map along the edge contours. Without a grey hill it stays 0 everywhere, so that only the
    // darkest pixels (below 15) become ink rather than a comparison with no map at all.
    CImage work(w, h, 8);
    work.Set(0);
    HIST_HILL hills[kMaxHills] = {};
    const CRect area(1, 1, w - 1, h - 1);
    CMat mat;
    const int nHills = mat.FindImageHistHills(img, &area, hills, kMaxHills);
    if (nHills >= 1) {
        int confidence = 20;
        const int threshold = mat.ThresholdFromHills(hills, nHills, 0, 150, &confidence);
        // The size argument is half the height but at least 20: a height of 30 gives 20, a height
        // of 200 gives 100.
        mainContours.Draw_All_Contours_OnTimg(buffer, img, work, 20, threshold, std::max(h / 2, 20), 0.0f,
                                              false);
        work.Smooth();
    }
    RowTable<BYTE> px(img);
    const RowTable<const BYTE> lv(static_cast<const CImage&>(work));
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict p = px[y];
        const BYTE* __restrict l = lv[y];
        // At level 100 a pixel of 114 becomes 0 and one of 115 becomes 255. The sum is taken in
        // int because it can pass 255: from level 241 up, even a white pixel turns to ink.
        for (int x = 0; x < w; ++x)
            p[x] = static_cast<int>(p[x]) < static_cast<int>(l[x]) + 15 ? 0 : 255;
    }
}

void fnQuindle_img_OCR_ViaGrad(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("img_OCR_ViaGrad", [&] {
        watch.Start();
        // An image that is not 8-bit comes back unchanged from here and still becomes the result
        // image below.
        BinariseAlongEdgeLevels(img, g_curLayer);
        Trace("Total Time %8.3f\n", elapsedMs(watch));
        g_resImg = img;
    });
}

void fnQuindle_img_OCR_ViaGrad_New(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("img_OCR_ViaGrad_New", [&] {
        if (!hasPixels(img, 8))
            return;
        watch.Start();
        spotLimit(5000, 2048);
        CannyTable table;
        CImage grad, edges, out;
        // Contours go to buffer 0, not to the current layer, and the drawing call below has to
        // name the same buffer.
        g_Canny.Edges2Contours(img, grad, edges, 0, table.data(), 5, 16, 1, 0, false, true, 4);
        const double cannyMs = elapsedMs(watch);
        mainContours.Draw_CloseContours_OnTimg_New(0, img, out);
        // Measured before the smoothing, so the printed total also holds the smoothing time and
        // exceeds the sum of the two parts.
        const double drawMs = elapsedMs(watch) - cannyMs;
        out.Smooth();
        Trace("Canny Time = %8.3f\n", cannyMs);
        Trace("Timg  Time = %8.3f\n", drawMs);
        Trace("Total Time %8.3f\n", elapsedMs(watch));
        // The binarised picture goes to the result image alone; it is not written back to img.
        g_resImg = out;
    });
}

void fnQuindle_LocateChars(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LocateChars", [&] {
        watch.Start();
        if (hasPixels(img, 24)) {
            const int w = img.GetWidth(), h = img.GetHeight();
            CImage bandImg[3], mask[3];
            Split_Image_RGB(img, bandImg[0], bandImg[1], bandImg[2]);
            for (int b = 0; b < 3; ++b) {
                // The area is filled in anew for each band because the filter gets it through a
                // non-const pointer. For a width of 100 it runs from 4 to 95.
                RECT area = {4, 4, w - 5, h - 5};
                mask[b].Reallocate(w, h, 8);
                RingFilter_Threshold_Aoi(bandImg[b], mask[b], &area, 50);
            }
            Combine_Images_2RGB(mask[0], mask[1], mask[2], img);
            Trace("Total Time %8.3f\n", elapsedMs(watch));
            return;
        }
        if (!hasPixels(img, 8))
            return;
        const int layer = g_curLayer;
        // The angle is measured on g_orgImg but applied to img, so it fits only while both show
        // the same page.
        img.Rotate(Find_Image_Tilt(g_orgImg, 3));
        const double rotated = elapsedMs(watch);
        CImage background;
        Estimate_Background_Img(img, background, 100);
        const double estimated = elapsedMs(watch);
        Threshold_By_Background(img, background, 70);
        const double thresholded = elapsedMs(watch);
        Image_Segmentation_Col(img, layer, 128);
        const double segmented = elapsedMs(watch);
        const double selected = elapsedMs(watch);
        g_resImg = img;
        Draw_Segmentation_Res(img, layer, 1);
        Trace("Rotation Time  = %6.3f\n", rotated);
        Trace("DynamicEnvTime = %6.3f\n", estimated - rotated);
        Trace("ThreshTime     = %6.3f\n", thresholded - estimated);
        Trace("SegTime        = %6.3f\n", segmented - thresholded);
        Trace("Select Time    = %6.3f\n", selected - segmented);
        // Uses the reading taken after segmentation, so keeping the result and drawing are left
        // out of the total.
        Trace("Total Time %8.3f\n", segmented);
    });
}

void fnQuindle_LocateCharsViaGrad(CImage& img, CImage& grad, CImage& edges, int* /*unused*/) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LocateCharsViaGrad", [&] {
        watch.Start();
        const int layer = g_curLayer;
        img.Rotate(Find_Image_Tilt(g_orgImg, 3));
        if (hasPixels(img, 8)) {
            CannyTable table;
            // No limits are set here; the run uses those that g_Canny and the store hold from
            // earlier calls.
            g_Canny.Edges2ContoursSimp(img, grad, edges, layer, table.data(), 5, 4);
            mainContours.PrepareForLocateChars(layer, img.GetWidth(), img.GetHeight(), false);
            mainContours.Locate_Characters_Chains(layer, 1, 1);
            mainContours.Cancel_Internal_Chains(layer);
            Draw_Segmentation_Res(img, layer, 1);
        }
        Trace("Total Time %8.3f\n", elapsedMs(watch));
        g_resImg = grad;
    });
}

void fnQuindle_LocateCharsViaGradOptimized(CImage& img, CImage& grad, CImage& edges, int* counts, bool draw,
                                           bool noConnect) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LocateCharsViaGradOptimized", [&] {
        watch.Start();
        const int layer = g_curLayer;
        if (img.GetHeight() > 500) {
            const float angle = Find_Image_Tilt(g_orgImg, 3);
            Trace("Rotation Ang = %f\n", static_cast<double>(angle));
            // Turning resamples the whole image; a tilt that moves the rows by 1.5 pixels or less across
            // half the width is left alone.
            const double shift = std::fabs(img.GetWidth() * std::tan(angle * 0.0174532924)) * 0.5;
            // The constant converts degrees to radians. At a width of 1000, 0.1 degrees gives
            // about 0.87 and is left alone, while 0.2 degrees gives about 1.75 and is turned.
            if (shift > 1.5)
                img.Rotate(angle);
        }
        if (hasPixels(img, 8)) {
            // Read after the possible turn, so that the sizes describe the image the later steps
            // work on.
            const int w = img.GetWidth(), h = img.GetHeight();
            // The tag search of low images reads the image as it was before the edge run stretched it.
            CImage copy(img);
            spotLimit(4000, 1024);
            CannyTable table;
            g_Canny.Edges2Contours(img, grad, edges, layer, table.data(), 5, h <= 100 ? 32 : 0, 1, 95, false,
                                   true, 4);
            mainContours.PrepareForLocateChars(layer, w, h, false);
            // Chains are built and weeded out only above 250 rows. Lower images go straight to the
            // rectangle search below, and counts is then not passed on to anything.
            if (h > 250) {
                mainContours.Locate_Characters_Chains_Optimized(layer, 1, 0xE00, 0.66f, 0.0f, 0.2f);
                mainContours.MergeDoubleDeckerChars(layer);
                mainContours.Cancel_Internal_Chains_Enhanced(layer, false);
                mainContours.ConnectNonCloseContours2Chains(layer, img, 1);
                if (!noConnect) {
                    // Each round that reports a connection is followed by another removal of
                    // internal chains. The loop ends at the first round that reports none, or
                    // after four.
                    for (int round = 0;
                         round < 4 && mainContours.ConnectChains_OfSameLine(layer, 1, 2.5f, 0.7f); ++round)
                        mainContours.Cancel_Internal_Chains_Enhanced(layer, false);
                }
                mainContours.Cancel_SmallAndLowContrast_Chains_New(layer, 5, 50, 1, 40.0f, counts);
                mainContours.ReCalcChainsInfo(layer, true);
                mainContours.Cancel_Sloppy_Chains(layer, 0.3639f);
            }
            // Done for both heights, so that candidates of an earlier image do not mix with those
            // found now.
            mainContours.Clear_TagsCandidate();
            if (h > 250) {
                mainContours.Find_TagsCandidate(img, layer, 0);
            } else {
                RECT whole = {0, 0, w, h};
                // The row limits leave out a tenth at top and bottom: a height of 200 gives 20 and
                // 180. Integer division makes it 9 and 86 for a height of 95.
                mainContours.Find_RectTagsCandidate(layer, 0, copy, true, true, whole, h / 10, h - h / 10,
                                                    false, -1);
            }
            if (draw) {
                Draw_Segmentation_Res(img, layer, 3);
                mainContours.Draw_Selected_Contours(layer, -1, 1, img, 254, 254);
                mainContours.Draw_Selected_Contours(layer, -1, 0x4000000, img, 255, 255);
            }
        }
        Trace("Total Time %8.3f\n", elapsedMs(watch));
        g_resImg = grad;
    });
}

void fnQuindle_LocateStrudels(CImage& img, bool draw) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("LocateStrudels", [&] {
        if (!hasPixels(img, 8)) {
            g_resImg = img;
            return;
        }
        watch.Start();
        const int layer = g_curLayer;
        const int w = img.GetWidth(), h = img.GetHeight();
        // Taken before the edge run, which may change img. The candidate search reads this copy,
        // and drawing starts from it.
        CImage copy(img);
        spotLimit(4000, 1024);
        CannyTable table;
        CImage work1, work2;
        g_Canny.Edges2Contours(img, work1, work2, layer, table.data(), 5, 16, 1, 95, false, true, 4);
        mainContours.PrepareForLocateChars(layer, w, h, false);
        mainContours.Locate_Characters_Chains_Optimized(layer, 1, 0, 1.0f, 0.0f, 0.2f);
        mainContours.Cancel_Internal_Chains(layer);
        const double chainsMs = elapsedMs(watch);
        mainContours.MarkStrudelsCandidates(layer, copy, w > 1500, true);
        Trace("Small Symbols Search Time = %8.3f\n", elapsedMs(watch) - chainsMs);
        Trace("Total Time %8.3f\n", elapsedMs(watch));
        if (draw) {
            // Drawing replaces img with the copy, discarding what the edge run did to it. Without
            // draw, img stays as that run left it.
            img = copy;
            // Entries 249 to 255 (COLORREF, red in the low byte).
            constexpr COLORREF kColours[7] = {0x40C0E0, 0xE0E000, 0xF020F0, 0xF04000,
                                              0x00E030, 0x0040FF, 0x00FFFF};
            // Pixels of the picture that already hold 249 to 255 take on these colours too. The
            // calls below draw with 251, which is 0xF020F0, and 254, which is 0x0040FF: red 255,
            // green 64, blue 0.
            for (int i = 0; i < 7; ++i)
                img.SetPaletteColor(249 + i, kColours[i]);
            mainContours.Draw_Characters_Chain(layer, img, 251, 129);
            mainContours.Draw_Selected_Contours(layer, 29, 0, img, 254, 254);
        }
        g_resImg = img;
    });
}
