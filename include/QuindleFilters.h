// Exported image-filter interface: card tilt and rotation, the timed single-image filters with the kept
// images, the colour layers, the SUSAN operators and the profile plot.
//
// Filters take the image by reference and change it in place. A depth a filter does not handle leaves the
// images unchanged (the timed filters still trace their time and keep their result). "Kept" means the
// named image is copied into the kept result image, which fnQuindle_img_ResLay hands back.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

// ---- Tilt and rotation -------------------------------------------------------------------------------

// Tilt of a card image in degrees from its straight top and bottom edges (a bright card on a darker
// background): positive when the edges descend to the right, so rotating by the result straightens it.
//   image      8- or 24-bit; other depths give 0
//   minStrips  least number of the 16 strips that must meet an edge for that edge to count (as a rule 3)
// 0 when nothing is measurable: too few strips with an edge, a card running out of the image on two
// strips or more, no consistent slope, or a mean above 30 degrees.
QUINDLE_API float Find_Image_Tilt(CImage& image, int minStrips);

// Cuts a turned rectangle out of src into dst, straightened: dst's centre samples the source point
// (srcX, srcY) and dst's rows run along angleDeg through the source (positive: along lines descending to
// the right, the sign of Find_Image_Tilt). Bilinear; dst pixels whose source lies outside (or on the
// source's first or last row or last column) become 250.
//   src       8- or 24-bit, not changed
//   dst       the caller's size and depth, which must equal src's; every pixel is written
// Nothing is written when the depths differ or are neither 8 nor 24.
QUINDLE_API void RotateImage2Image(CImage& src, float srcX, float srcY, CImage& dst, float angleDeg);

// ---- Timed filters ------------------------------------------------------------------------------------

// 5 x 5 Gaussian of the gradient object: 8 and 16 bits directly, 24 bits band by band.
QUINDLE_API void fnQuindle_DoGaussianSmooth(CImage& img);
// The gradient object's 5 x 5 gradient smoothing (8-bit).
QUINDLE_API void fnQuindle_DoGradientSmooth(CImage& img);
// Edge marking of the gradient object with threshold 10.
QUINDLE_API void fnQuindle_MarkEdges(CImage& img);
// Rotates img by the tilt measured on the kept input image (not on img); kept: img. Returns 0.
QUINDLE_API int fnQuindle_img_Rotate(CImage& img);
// The gradient object's running gradient; kept: img.
QUINDLE_API void fnQuindle_RuningGrad_Img(CImage& img, int param);
// The gradient image of the given type (0 to 11, 20 to 25, 32 to 38; others do nothing); kept: mag.
QUINDLE_API void fnQuindle_Grad_Img(CImage& src, CImage& mag, CImage& dir, int type);
// 3 x 3 Laplacian of the image into itself.
QUINDLE_API void fnQuindle_Laplacian_Img(CImage& img);
// 7 x 7 Laplacian of Gaussian of the image into itself.
QUINDLE_API void fnQuindle_LaplacianOfGaussian_Img(CImage& img);
// SUSAN operators on an 8-bit image; kept: out.
//   mode 1  structure-preserving smoothing of img (t 20, distance 1.4); out = the smoothed img
//   mode 2  USAN response over a circular mask of radius 2 into out (t 10)
//   mode 3  SUSAN edges: out the edge response / 11, img white with the edges black (t 10)
//   mode 4  the directional Canny of 8 sectors: gradient into out, edges into aux, img = aux; table
//           receives the magnitude histogram
// Other modes do nothing.
QUINDLE_API void fnQuindle_SUSAN_Edges(CImage& img, CImage& out, CImage& aux, int* table, int mode);
// JPEG round trip at quality 75 in place; the image library's result (0 on failure).
QUINDLE_API int fnQuindle_DoJpgSmooth(CImage& img);

// ---- Colour layers and kept images -------------------------------------------------------------------

// A 24-bit img becomes its red (green, blue) band and the current layer 0 (1, 2); other depths change
// nothing, the current layer included.
QUINDLE_API void fnQuindle_img_REDLay(CImage& img);
QUINDLE_API void fnQuindle_img_GREENLay(CImage& img);
QUINDLE_API void fnQuindle_img_BLUELay(CImage& img);
// Copies img into the kept input image (Keep) or the kept result image (KeepResImg).
QUINDLE_API void fnQuindle_KeepImg(CImage& img);
QUINDLE_API void fnQuindle_KeepResImg(CImage& img);
// img becomes a copy of the kept input, the kept result, or the second result image (always 1 x 1, 24-bit).
QUINDLE_API void fnQuindle_img_OrgLay(CImage& img);
QUINDLE_API void fnQuindle_img_ResLay(CImage& img);
QUINDLE_API void fnQuindle_img_ResLay2(CImage& img);

// ---- Drawings -----------------------------------------------------------------------------------------

// Plots the blue, green and red profiles of image row `row` into the bottom 256 rows of a 24-bit image
// (value 0 on the last row, 255 on row height - 256), after filling those rows white. The second argument
// has no effect. False, drawing nothing, when row is negative or below height - 256 (so always for images
// lower than 256 rows) or when the image is not 24-bit.
QUINDLE_API bool fnQuindle_DrawCurves(CImage& img, int unused, int row);
