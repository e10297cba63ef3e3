// Thresholds against a background that is not uniform (ink 0, background 250): a smooth bright envelope
// of an 8-bit image from maximum reductions to a sixth, a floored 3 x 3 maximum, smoothing and a six-fold
// bilinear enlargement; and comparisons with a reference image the caller provides.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// background becomes the W x H 8-bit bright envelope of the 8-bit src: ReduceMax2, ReduceMax3_Bg,
// MaxFilter3_Floor with floor, the image library's Smooth and Expand6_Bilinear. The columns that the
// enlargement does not reach on the right continue its last small column. Other depths change nothing.
// With Threshold_By_Background about 2 ms on the green band of a 1011 x 638 card (RingFilterBench, one
// thread).
void Estimate_Background_Img(CImage& src, CImage& background, int floor);
// img (8-bit) becomes a mask in place: with t = background - offset, 250 where t < 1 or the pixel is at
// least t, else 0. Nothing happens unless background is 8-bit of img's size.
void Threshold_By_Background(CImage& img, CImage& background, int offset);
// dst becomes a W x H mask of the 8-bit src against the 8-bit ref of its size: 250 where the source
// value (255 - v with invert) exceeds ref - offset, else 0. With invert every non-zero value r of the
// caller's ref is replaced by 255 - r, and stays so. Other images change nothing.
void Threshold_By_RefImage(CImage& src, CImage& ref, CImage& dst, bool invert, int offset);
// dst becomes a 24-bit mask of the area widened by 4 columns and 2 rows and clipped to the 24-bit img;
// for each selected band b (bands[0] blue, [1] green, [2] red) with p from img and r from the 24-bit ref
// of img's size at the same place: normally 250 where p > r - offsets[b]; inverted 250 where r is 0 or
// p < r + offsets[b]; else 0. Unselected bytes stay 0. Other images or missing arguments change nothing.
void Threshold_By_RefImage_Aoi_Col(CImage& img, CImage& ref, CImage& dst, RECT* area, bool* bands,
                                   bool invert, int* offsets);

// Steps of the envelope, on 8-bit images (others change nothing).
// dst and spare become ((W + 1) / 2) x ((H + 1) / 2); dst holds the maxima of the 2 x 2 blocks (a last odd
// row or column alone), spare is only resized.
void ReduceMax2(CImage& src, CImage& spare, CImage& dst);
// Maximum reduction to ((W + 2) / 3) x ((H + 2) / 3): five-pixel maxima around x = 1 + 3i, y = 1 + 3j
// (at most W - 2, H - 2) when both reduced sides are at least 3; for results under 3 rows (3 columns)
// and at least 11 columns (rows) the maxima of whole three-column (three-row) strips; otherwise the
// maximum of the whole image everywhere.
void ReduceMax3_Bg(CImage& src, CImage& dst);
// Every pixel becomes the maximum of floor (clamped to 0..255) and the pixels of its 3 x 3 neighbourhood
// inside the image.
void MaxFilter3_Floor(CImage& img, int floor);
// The six-fold bilinear enlargement of small into big (not reallocated): small pixel (x, y) lands on big
// pixel (6x, 6y); the last small row and column are repeated beyond the image, and big pixels outside big
// are skipped.
void Expand6_Bilinear(CImage& small, CImage& big);
