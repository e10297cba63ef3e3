// The exported contour filters: segmentation of an image or one of its bands into the contour store
// with a picture of the result, and the quarter turn of a buffer redrawn into a new image.
#include "QuindleFilters.h"

#include "CContours.h"
#include "ContourOverlay.h"
#include "EntryGuard.h"
#include "QuindleContours.h"
#include "imaging/colour/BandCopy.h"

#include <utility>

void fnQuindle_Contour(CImage& img, int threshold, int band) {
    QUINDLE_GUARDED_ENTRY_VOID("Contour", [&] {
        // band names both a byte of the pixel and a buffer of the store; only 0 to 2 are both.
        if (band < 0 || band > 2)
            return;
        const auto level = static_cast<unsigned char>(threshold);
        if (img.GetBitCount() == 8) {
            Image_Segmentation(img, level, 7);
        } else if (img.GetBitCount() == 24) {
            CImage bandImg;
            Get_Image_Band(img, bandImg, band);
            Image_Segmentation_Col(bandImg, band, level);
            img = bandImg;
        }
        Draw_Segmentation_Res(img, band, 2);
    });
}

void fnQuindle_RotateSpots90ClockWise(CImage& img, int bufN, int turns) {
    QUINDLE_GUARDED_ENTRY_VOID("RotateSpots90ClockWise", [&] {
        CContours& store = mainContours;
        const int w = store.imgWidth, h = store.imgHeight;
        const bool turned =
            bufN >= 0 && bufN < CContours::kBuffers && turns > 0 && turns % 4 != 0 && store.nSpots[bufN] > 0;
        store.Rotate_Spots90ClockWise(bufN, turns, w, h);
        // After an odd number of quarter turns the store describes an image h wide and w high; the
        // recorded size follows, so that a further call turns from the size the spots now have.
        if (turned && (turns % 4) % 2 == 1)
            std::swap(store.imgWidth, store.imgHeight);
        img = CImage(store.imgWidth, store.imgHeight, 8);
        img.Set(0);
        Draw_Contours_Overlay(img, 0);
    });
}
