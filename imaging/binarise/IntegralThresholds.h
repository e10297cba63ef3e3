// Steps of the integral-image thresholds shared by their two forms: the window size, the per-column
// gradient limits, and the marking of dark pixels with growth into pixels of moderate gradient.
#pragma once

#include "CImage.h"

namespace quindle::binarise {

// The large window: given, or from the extent m when given is 0 ((2m - 60) / 3 above 60, else
// (2m - 40) / 3), clamped to 10 .. 60.
int integralKernelSize(int given, int m);

// Per-column gradient limits of a 16-bit magnitude image, written into its row 0 (low limit) and row 1
// (high limit): from the magnitudes of rows 10 to height - 11, in groups of 16 columns pooled over the
// group and the four before it. Groups 0 to 4 have no limits of their own and columns 0 to 79 take
// those of column 81, the last columns those of column 16 G - 18 (G the number of groups), where those
// columns exist; in an image narrower than 96 pixels rows 0 and 1 keep what they held wherever no
// such copy reaches. Other depths or fewer than 2 rows do nothing.
void estimateGradientLimits(CImage& gradient);

// The marks of the threshold into mark (8-bit, source size, 0 on entry): inside a two-pixel frame 200
// where value < mean + margin and the gradient is below its column's low limit; then growth from the
// marked pixels of a ten-pixel frame into 4-neighbours whose gradient is at most the high limit, that
// pass the same test and are no brighter than their 7-window mean (128 added, 10 examined only).
// value, mean and mean7 are float images and gradient a 16-bit image with its limits, each at least the
// mark's size.
void markAndGrow(CImage& value, CImage& mean, CImage& mean7, CImage& gradient, float margin, CImage& mark);

} // namespace quindle::binarise
