// The template location run as its parts and its tests see it: the rules it takes from the state and the
// device, the segmentation of the three planes, and a record of what the last run did.
#pragma once

#include "ContourRecords.h"
#include "QuindleTemplates.h"

#include "CImage.h"

namespace quindle::identify {

// State flag word bits of the run.
constexpr UINT16 kStateInvertPlanes = 0x0001;
constexpr UINT16 kStateRidgesPlane0 = 0x0002; // plane p: 0x0002 << p
constexpr UINT16 kStateFitByFields = 0x0010;
constexpr UINT16 kStateColourTemplates = 0x0020;
constexpr UINT16 kStateSmoothPlanes = 0x0040;
constexpr UINT16 kStateGaussianPlanes = 0x0080;
constexpr UINT16 kStateIrIntoRed = 0x0100;
constexpr UINT16 kStateIrIntoRedAsRead = 0x0200;

// Template flag word bits of the run: of the first template, the slope re-rotation and tilt by the card
// sides; of the selected one, the post-fit plane work.
constexpr UINT32 kTplAllowSlopeRotation = 0x001;
constexpr UINT32 kTplSmoothAfterFit = 0x004;
constexpr UINT32 kTplGaussianAfterFit = 0x008;
constexpr UINT32 kTplPinDots = 0x040;
constexpr UINT32 kTplTiltBySides = 0x200;

// The mode that stops the run after the segmentation.
constexpr int kSegmentationOnly = 0xAA55;

// Template selection mode of the flag word: 2 colour templates (bit 5, which wins), 0 fit by fields
// (bit 4), else 1 offset search.
inline int selectionModeOf(UINT16 stateFlags) {
    if (stateFlags & kStateColourTemplates)
        return 2;
    return (stateFlags & kStateFitByFields) ? 0 : 1;
}

// A resolution more than 10 DPI away from 300 is set to 300.
inline bool resolutionIsReset(int dpi) {
    return dpi < 290 || dpi > 310;
}

// A card whose file gives both resolutions in this range is resampled to 300 DPI before the resolution is
// set, so that the templates, made at 300 DPI, fit it; a resolution outside it is taken for a value the
// capture never measured (72 DPI of a camera, or none) and only replaced. A file without a resolution
// reads as 300 DPI.
constexpr int kMinRescaledDpi = 150;
constexpr int kMaxRescaledDpi = 1200;
inline bool resolutionIsRescaled(int dpiX, int dpiY) {
    return dpiX >= kMinRescaledDpi && dpiX <= kMaxRescaledDpi && dpiY >= kMinRescaledDpi &&
           dpiY <= kMaxRescaledDpi;
}

// img resampled from dpiX x dpiY to 300 DPI (8- and 24-bit images; others and empty ones stay).
void rescaleTo300Dpi(CImage& img, int dpiX, int dpiY);

// A measured tilt is corrected when it moves the image's ends by more than 1.5 pixels: half the width
// times the tangent.
inline bool tiltRotates(int width, float tangent) {
    return (width * (tangent < 0 ? -tangent : tangent)) * 0.5f > 1.5f;
}

// What the last run did, for its callers' diagnostics and the tests.
struct LOCATE_RUN_REPORT {
    bool reachedSegmentation = false; // passed the bit-depth check
    int segmentations = 0;            // 0, 1, or 2 after a slope re-rotation
    int planesGraded = 0;             // GradeTemplatesOnPlane calls
    int selectionMode = -1;
    float tiltDeg = 0.0f; // measured tilt
    bool tiltRotated = false;
    float slopeRotationDeg = 0.0f; // the angle added by the slope re-rotation, 0 when none
    int selected = -1;
    bool spanishRect = false;
};
extern LOCATE_RUN_REPORT g_lastLocateRun;

// Turns img by angleDeg about its centre (positive: straightens lines descending to the right) on a copy,
// bilinear; 8- and 24-bit images only.
void rotateImageBy(CImage& img, float angleDeg);

// The segmentation of the three planes of image into contour buffers 0 to 2 by the state's segmentation
// mode, with the per-plane grading unless the fitting mode is 2; the Spanish rectangle search when asked
// (its made-up line added only when addSpanishLine). Returns whether a Spanish rectangle was found;
// corners receive the four corners of each plane's rectangle, plane after plane.
bool segmentPlanes(CImage& image, const STATES_LIST_ITEM& state, bool spanish, bool addSpanishLine,
                   F_POINT corners[12]);

// The fitting of the lines of the three planes to the selected template's fields, in the order the
// field work relies on (segMode as the state's segmentation mode).
void fitLinesToTemplate(int segMode);

} // namespace quindle::identify
