// Exported single-image operations of the edge and filter subsystem.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

// Contrast stretch of every band to 0..250 (251..255 stay free for overlay colours), after the image
// library's smoothing of the image, whatever its depth.
//   img    8- or 24-bit (each band of a 24-bit image by its own histogram); other depths are only smoothed
//   frac   share of the central window's pixels cut off at each end, as a rule 0.02
//   level  the stretched input range spans at least 255 - level grey values
// The histogram comes from the central window (a tenth of each size off every side); the mapping is
// applied to the whole image.
QUINDLE_API void fnQuindle_HistogramStratch(CImage& img, float frac, int level);

// The same stretch without the library smoothing first; with smooth, each band is then smoothed by the
// 5 x 5 Gaussian of the gradient object. 8- or 24-bit; other depths are left unchanged.
QUINDLE_API void fnQuindle_StratchandSmooth(CImage& img, float frac, int level, bool smooth);

// ---- Stretches by hills and print thresholds ----------------------------------------------------------

// Tile stretch of CHills_Detection::HistogramStratch2D with 16 tiles, then the timed 5 x 5 Gaussian
// (fnQuindle_DoGaussianSmooth, with its trace): an 8-bit image with the cuts 0.02 dark and 0.5 light, each
// band of a 24-bit image with 0.1 and 0.1. Other depths are left unchanged (the smoothing of the three
// empty bands still traces).
QUINDLE_API void ImageHistogramStratch_ByHills_Color(CImage& img);
// The same tile stretch without smoothing, with the cuts 0.02 and 0.5 for an 8-bit image and for each
// band of a 24-bit image alike.
QUINDLE_API void fnQuindle_LocalHistogramStratch(CImage& img);

// Print thresholds (ink 10, background 250) of an 8-bit image, or of each band of a 24-bit image in the
// order red, green, blue with the same parameters. Other depths are left unchanged. Each traces
// "Dynamic Threshold Time\t %8.3f\n" with its milliseconds and keeps the image as the result image
// (fnQuindle_img_ResLay), whatever the depth.
//   IntCutImage     OptimizeDynamic_Thresh_IntImg with the seven parameters as given
//   MinMaxCutImage  OptimizeDynamic_Thresh_MinMax
//   CutImage        the bright-envelope threshold; bands take its graded step (50 below the envelope, or
//                   half of an envelope under 100)
QUINDLE_API void fnPrint_PreProc_IntCutImage(CImage& img, int winX, int winY, int offset, bool smooth,
                                             bool unused, bool absolute, bool zones);
QUINDLE_API void fnPrint_PreProc_MinMaxCutImage(CImage& img, bool wideArms);
QUINDLE_API void fnPrint_PreProc_CutImage(CImage& img);
