// The camera library's radial lens warp: undoes the radial lens model by inverse mapping with bilinear
// sampling. A 2048 x 1536 frame takes 19 ms (8-bit) and 38 ms (24-bit), the model's inverse made anew;
// OpenCV's undistort, which also makes its maps per call, takes 22 and 26 ms, and its remap with maps
// made once 11 and 15 ms (PyramidBench, one thread).
#pragma once

#include "CImage.h"

// Writes into target (re-made to the source's size and depth) the source corrected by the radial lens
// model: with u = (x - W/2) * 2 / W and v = (y - H/2) * 2 / H (integer halving) and r^2 = u^2 + v^2, a
// point p of the source moves to p (1 + k1 r^2 + k2 r^4 + k3 r^6). Each target pixel takes the source
// at the point that moves onto it, sampled bilinearly. The model is inverted per radius by bisection on
// its rising branch and tabulated over r^2; where it folds back (a strongly negative model) the radii
// past the fold have no source point. Pixels without a source point, or whose point lies outside the
// source, become 0. coefficients are k1, k2, k3 and a fourth float that is not read. 8, 24 and 32-bit
// images; false (target untouched) for other depths, an empty source, null or non-finite coefficients.
// target may be the source itself.
bool WarpRadial(float* coefficients, const CImage& source, CImage& target);
