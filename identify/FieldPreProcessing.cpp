// The colour preparation of a cut field image: vertical slant, enlargement, ink extraction, contrast
// stretch and ink filters, in the fixed order the thresholds that follow expect.
#include "identify/FieldPreProcessing.h"

#include "identify/LocateRunGlobals.h"
#include "imaging/edges/CGrad.h"
#include "state/IdentifyGlobals.h"

#include "QuindleColour.h"
#include "QuindleImaging.h"

#include <cmath>

float g_fFieldScale = 1.0f;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Flag-word bits read here.
constexpr UINT16 kF1Stretch = 0x2000;      // F1 bit 13
constexpr UINT16 kF2HillsStretch = 0x0010; // F2 bit 4
constexpr UINT16 kF2Enlarged = 0x0080;     // F2 bit 7
constexpr UINT16 kF3Gaussian = 0x0002;     // F3 bit 1
constexpr UINT16 kF4Skew = 0x0004;         // F4 bit 2
constexpr UINT16 kF4ScaleByte = 0x0080;    // F4 bit 7
// Here the bit only holds back the second stretch that follows Gaussian smoothing.
constexpr UINT16 kF4MinimaZones = 0x0200;  // F4 bit 9
// Keeps the colour cut at its original size while the field itself is enlarged.
constexpr UINT16 kF4ColourExport = 0x4000; // F4 bit 14

// Right and bottom are inclusive: a 200 by 50 image gives 0, 0, 199, 49.
RECT wholeImage(const CImage& img) {
    return RECT{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
}

} // namespace

double FieldSkewShear(unsigned char skewByte) {
    // The cast makes the byte signed before the conversion: 250 becomes -6 degrees and a shear of
    // about -0.105.
    return std::tan(static_cast<signed char>(skewByte) * kDegToRad);
}

void FilterRedInk(CImage& img, RECT area) {
    if (g_nConnectedDevice == 0 || g_bFranceCard)
        Filter_Red_Pixels_Aoi_Tulk(img, area);
    else
        Filter_Red_Pixels_Aoi(img, area);
}

void ExtractInk(CImage& img, RECT area, int band) {
    // Unlike FilterRedInk, the choice depends on the device alone; the French card flag plays no
    // part.
    const bool scanner = g_nConnectedDevice == 0;
    switch (band) {
    case 0:
        scanner ? Extruct_Red_Pixels_Aoi_Scanner(img, area) : Extruct_Red_Pixels_Aoi_Tulk(img, area);
        break;
    case 1:
        scanner ? Extruct_Green_Pixels_Aoi_Scanner(img, area) : Extruct_Green_Pixels_Aoi_Tulk(img, area);
        break;
    case 2:
        scanner ? Extruct_Blue_Pixels_Aoi_Scanner(img, area) : Extruct_Blue_Pixels_Aoi_Tulk(img, area);
        break;
    default:
        break;
    }
}

void ApplyFieldPreProcessing(CImage& field, CImage* colourCut, RECT* rect, FIELD_INFO* f, int skewIndex,
                             unsigned int* selection) {
    if (!f || !rect || !selection)
        return;
    const unsigned int sel = *selection;
    // The index check keeps the read inside the parameter bytes. The slant is removed first, so
    // enlargement and ink steps work on upright strokes.
    if ((f->Flags4 & kF4Skew) && skewIndex >= 0 && skewIndex < 16)
        field.SkewY(FieldSkewShear(f->Params[skewIndex]));
    if (f->Flags2 & kF2Enlarged) {
        // A parameter byte of 24 gives 1.5 and 40 gives 2.5. A byte of 0 gives an empty size, and
        // the test below then leaves field and rect at their old size.
        const float scale = (f->Flags4 & kF4ScaleByte) ? f->Params[7] / 16.0f : 2.0f;
        const int w = static_cast<int>(field.GetWidth() * scale);
        const int h = static_cast<int>(field.GetHeight() * scale);
        if (w > 0 && h > 0) {
            field.Scale(w, h);
            if (colourCut && !(f->Flags4 & kF4ColourExport) && colourCut->GetWidth() > 1) {
                // Scaled to the field's new size, not by its own factor, so that both images have
                // equal dimensions.
                colourCut->Scale(w, h);
                if (scale > 2.0f && (f->Flags3 & kF3Gaussian))
                    g_Grad.DoGaussianSmooth(*colourCut);
            }
            *rect = RECT{0, 0, w - 1, h - 1};
        }
    }
    // Measured after the enlargement; an earlier rectangle would cover only part of an enlarged
    // field.
    const RECT all = wholeImage(field);
    // Bits 0 to 2 are tested in turn, and a later band works on what the earlier one left in the
    // same image.
    for (int band = 0; band < 3; ++band)
        if (sel & (1u << band))
            ExtractInk(field, all, band);
    // At most one of the two stretches runs; the one by hills takes precedence when both bits are
    // set.
    if (f->Flags2 & kF2HillsStretch)
        ImageHistogramStratch_ByHills_Color(field);
    else if (f->Flags1 & kF1Stretch)
        fnQuindle_HistogramStratch(field, 0.02f, 255);
    if (sel & kSelFilterBlue)
        Filter_Blue_Pixels_Aoi(field, all);
    if (sel & kSelFilterRed)
        FilterRedInk(field, all);
    if (sel & kSelFilterColoured) {
        Filter_Colored_Pixels(field);
        // Left out when the Gaussian bit is set, because that smoothing follows just below.
        if (!(f->Flags3 & kF3Gaussian))
            field.Smooth();
    }
    if (f->Flags3 & kF3Gaussian) {
        g_Grad.DoGaussianSmooth(field);
        // A field with the F1 stretch bit doesn't get this one, even if the stretch by hills took
        // its place above.
        if (!(f->Flags1 & kF1Stretch) && !(f->Flags4 & kF4MinimaZones))
            fnQuindle_HistogramStratch(field, 0.02f, 95);
    }
    // Moves the rectangle to the origin and keeps its extent: 40, 10, 140, 60 becomes 0, 0, 100,
    // 50.
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    *rect = RECT{0, 0, w, h};
}
