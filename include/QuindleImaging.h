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
