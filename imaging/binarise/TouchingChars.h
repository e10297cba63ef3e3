// Text band and run-length helpers of the touching-character separation and the middle-bar removal.
#pragma once

#include "CImage.h"

// The text band of a one-line glyph image, from the first ink row of each column seen from the top and
// from the bottom (the defaults (H - 28) / 3 + 14 and H - floor((H - 28) / 4) where nothing is found, the
// image is too small or not 8-bit). Null outputs are skipped.
void EstimateTextBand(CImage& img, int* top, int* bottom);
// The same band narrowed towards its middle (top down by a sixth of its height, bottom up by a twelfth)
// when both ends were measured.
void EstimateMidBarBand(CImage& img, int* top, int* bottom);
// runs (2 n values, zeroed by the caller) receives per column k the length of the inked run ending at k
// from the left (runs[2 k]) and from the right (runs[2 k + 1]), for columns 1 .. n - 2. Returns the
// number of inked columns over the number of closed runs (the inked count when no run closed).
float InkRunLengths(const int* ink, int* runs, int n);
