// Exported thresholds of grey images: integral-image minima zones and the dynamic (local) thresholds.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

// Settings of fnQuindle_LocateMinimasZones_Int: ten 32-bit fields in this order.
struct IntegralContorsParams {
    int bContours;      // level-map path: dark-pixel map into contours of buffer 0 with chain features
    int bLowLevels;     // level-map path without bContours: the dark-pixel map becomes the source
    int bGradient;      // take the gradient path
    int bHighLowLevels; // level-map path without the two above: the dark-and-light map becomes the source
    int bSmoothGrad;    // smooth and take the gradient; the smoothed source is the pixel value
    int nSelect;        // factor of the gradient-restricted map (0, 1, 2); >= 0 also the path colour
    int nKernelSize;    // window of the large mean; 0 chooses it from the image size
    float fFactor1;     // level-map factors; fFactor2 rounded is the margin of the gradient path
    float fFactor2;
    float fFactor3;
};
static_assert(sizeof(IntegralContorsParams) == 40, "ten 32-bit fields");

// Ink where a pixel is darker than the mean of a large window plus a margin, the means taken from one
// integral image.
//   src        8-bit grey; smoothed in place with bSmoothGrad or bGradient; replaced by the result on the
//              gradient path (marks: 200 ink, 128 ink added by growth, 10 examined, 0 not ink) and in the
//              bLowLevels and bHighLowLevels branches (their level maps); drawn upon in the bContours
//              branch. Another depth only sets the two work images.
//   gradient   reallocated to 16 bits, cleared; the 3 x 3 gradient magnitude when computed, with the
//              per-column gradient limits in rows 0 (low) and 1 (high) on the gradient path
//   direction  reallocated to 8 bits, all 255; the gradient direction when computed
// Writes "\results\Intgal_avImage.bmp" (blue the pixel value, green the 7-window mean, red the large
// mean), and on the gradient path also "\results\Intgal_gradImg.bmp", "\results\Intgal_angImg.bmp"
// and "\results\Intgal_mskImg.bmp"; traces the window size and the time.
QUINDLE_API void fnQuindle_LocateMinimasZones_Int(CImage& src, CImage& gradient, CImage& direction,
                                                  IntegralContorsParams& params);

// The short form of the dynamic threshold's zones mode: smooth, mark pixels darker than the mean of a
// kernelSize window (0: from the image height; clamped to 10 to 60) plus margin, grow, invert. src
// (8-bit) is replaced by the inverted marks (55 ink, 127 grown ink, 245 examined, 255 background);
// work16 and work8 are reallocated to the source size (16 bits cleared, with the gradient limits in
// rows 0 and 1; 8 bits, 255). Another depth only sets the two work images. On a 1000 x 704 card band
// (ThresholdBench, one thread, a shared machine): 12 to 14 ms.
QUINDLE_API void fnQuindle_LocateMinimasZones_NewIntImg(CImage& src, CImage& work16, CImage& work8,
                                                        int kernelSize, float margin);

// Dynamic thresholds: an 8-bit grey image becomes, in place, ink 10 and background 250 after the
// 5 x 5 Gaussian of the gradient object. Other depths are left unchanged.
//
// Ink lies more than 64 below a bright envelope: two maximum reductions by three, three maximum cross
// filters and a bilinear expansion (where the expansion does not reach, in the five top rows and left
// columns and up to four right columns, the envelope is 0 and nothing is ink).
QUINDLE_API void OptimizeNewDynamic_Thresh(CImage& img);

// Dark and bright envelopes (minimum and maximum reductions, smoothed by three cross filters or, with
// wideArms, by an arm filter of 4); the threshold is their mid-point where they lie more than 100
// apart, else 50 below the bright envelope.
QUINDLE_API void OptimizeDynamic_Thresh_MinMax(CImage& img, bool wideArms);

// Ink below the mean of a window around the pixel, from an integral image; the window never takes in
// column 0 or row 0, and the mean divides by the pixels summed.
//   winX, winY  window width and height in pixels in absolute mode, else the number of windows across
//               and down the image (then at least 1, else nothing changes)
//   offset      absolute mode: ink below mean - offset; else ink below mean x (100 - offset) / 100
//   smooth      smooth first; unused is not read
//   zones       instead, fnQuindle_LocateMinimasZones_NewIntImg with kernel winX and margin offset
// Absolute mode with a 31 x 31 window on a 1000 x 704 card band (ThresholdBench, one thread): 0.7 ms
// (OpenCV's adaptiveThreshold, mean, same window: 0.8 ms).
QUINDLE_API void OptimizeDynamic_Thresh_IntImg(CImage& img, int winX, int winY, int offset, bool smooth,
                                               bool unused, bool absolute, bool zones);

// Glyph cutting at profile valleys: the dark valleys (ink) and bright hills (paper) of a grey line are
// found, extremes too close in level dropped, and the line is cut half way between neighbouring hill
// and valley levels, interpolated along the line: ink 10, paper 248.
//
// A 24-bit img becomes an 8-bit valley map of its size: 255, ANDed with 7, 3 and 1 where the grey
// valleys of bytes 0, 1 and 2 (each selected by its flag) lie along the rows and the columns, valleys
// shallower than minDepth against both neighbouring hills left out. Other depths are left unchanged.
QUINDLE_API void Mark_Valys(CImage& img, int minDepth, int useByte2, int useByte1, int useByte0);
// An 8-bit image binarised in place in bands of four rows, each cut by the profile of the mean of
// itself and the band before it; rows 0 to 3 are not cut, images under 5 rows not at all.
QUINDLE_API void CutImage_ByVallys(CImage& img);
// out[0 .. n - 1] = line cut by its own profile, the threshold raised by offset.
QUINDLE_API void CutSingleLine_ByVallys(unsigned char* line, int n, unsigned char* out, int offset);
// out[0 .. x1 - x0] = row y of an 8-bit img cut by the profile of the mean of rows y - 4 to y + 3,
// the threshold raised by offset; img is not changed. Columns outside the image are not written.
QUINDLE_API void CutLines_ByVallys(CImage& img, int x0, int x1, int y, unsigned char* out, int offset);
// Traces the mean hill-valley contrast of every second row of an 8-bit image (its middle three
// quarters); returns 0.
QUINDLE_API int Find_image_Contrast(CImage& img);

// Marking of minima zones along rows, columns (from the bottom row upward) and the two diagonals.
//
// dst (8-bit, the source size) marks the grey minima of an 8-bit src framed within 15 samples by two
// strong (20 or more) opposed gradient edges of the 4 x 4 gradient: 1 on rows, 2 on columns, 3 on the
// diagonals rising to the right, 4 on those rising to the left (later scans overwrite), 255 elsewhere;
// palette entries 1 to 4 red, green, blue, magenta. Other depths leave dst unchanged. Traces the time.
QUINDLE_API void fnQuindle_MarkMinimasZones(CImage& src, CImage& dst, int unused);
// The same on the bands of a 24-bit src selected by bands (0 red, 1 green, 2 blue), joined by a vote
// (two bands when two or more are selected): dst 0 where enough bands are marked, else 255. Other
// depths leave dst unchanged.
QUINDLE_API void fnQuindle_MarkMinimasZonesCol(CImage& src, CImage& dst, bool* const bands, int param);
// dst (8-bit, the source size, 255 first) from the valley runs at least 30 deep along the scan lines of
// an 8-bit src: small dark regions flooded from the pixels the runs select, then thresholded per strip
// of 32 columns as the minima zones do (1 and 0 ink, 255, 250 and 251 not); a frame of five pixels at
// the top and left and six at the bottom and right is 255. Other depths leave dst all 255.
QUINDLE_API void fnQuindle_MarkMinimasZones_2(CImage& src, CImage& dst, int unused);
// dst (8-bit, the source size) = the mean depth (low 8 bits) of the valleys of every byte of the pixel
// whose centre lies on the pixel, where more than two do, else 0. Traces the time.
QUINDLE_API void fnQuindle_MarkMinimasZones_3(CImage& src, CImage& dst, int unused);
