// The steps of the dynamic thresholds (ink 10, background 250): block reductions by three, cross and
// arm filters of the reduced envelopes, and their nine-fold bilinear expansion. All on 8-bit images;
// another depth leaves the destinations as they were.
#pragma once

#include "CImage.h"

// dst = the maxima of the 3 x 3 blocks of src, ((w + 2) / 3) x ((h + 2) / 3); a partial last column or
// row repeats the one before it (an image under 3 pixels across takes the maxima of its partial blocks).
void ReduceMax3(CImage& src, CImage& dst);
// The minima and the maxima of the blocks of one image.
void ReduceMinMax3(CImage& src, CImage& minDst, CImage& maxDst);
// The minima of the blocks of minSrc and the maxima of the blocks of maxSrc (sizes of minSrc).
void ReduceMinMax3_Pair(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst);

// dst(x, y) = max(c, (L + R) / 2, (U + D) / 2), each arm the larger of the pixels d and 2d away, or the
// centre c when the farther one lies outside.
void MaxCrossFilter(CImage& src, CImage& dst, int step);
// The paired cross filter: maxima over maxSrc and minima over minSrc; an arm whose farther pixel lies
// outside takes the nearer one alone, or the centre when both lie outside.
void MinMaxCrossFilter(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst, int step);
// The paired filter over arms of length pixels, counting only the pixels inside the image.
void MinMaxArmFilter(CImage& minSrc, CImage& maxSrc, CImage& minDst, CImage& maxDst, int length);

// big (8-bit, not reallocated) receives the bilinear enlargement of small with small pixel (x, y) on big
// pixel (9x + 5, 9y + 5); the top five rows, the left five columns and the columns from 9 w - 4 on
// keep what big held.
void Expand9_Bilinear(CImage& small, CImage& big);
void Expand9_Bilinear_MinMax(CImage& minSmall, CImage& maxSmall, CImage& minBig, CImage& maxBig);

// The bright-envelope threshold with the graded step of band images: 50 below the envelope, or half
// the envelope (at least 20) where it is below 100.
void OptimizeNewDynamic_Thresh_Band(CImage& band);
