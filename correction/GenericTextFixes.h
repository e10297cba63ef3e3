// Internal pieces of the generic text fixes that other correction code and the tests reach.
#pragma once

#include "QuindleCorrection.h"

// True when the glyph is a 'Q' rather than an open 'G': in the rows from halfway between the top and
// the middle down to the middle, at most two rows cross exactly one dark run (walked from one column
// left of the box to its right edge; outside the image is light).
bool bIsQNotG(CImage& field, const OCR_RES& glyph);

// Shape tests of the TOCR re-decisions not yet in the glyph toolbox.
// A 'Z' or '3' re-decided by the ink of its lower half (pixels below 100): a '3' with more than twice as
// much ink left of the centre as right of it becomes 'Z', a 'Z' with less than half becomes '3'. Returns
// the resulting code; other codes are returned as they are.
int Fix3_Z_ByLowerHalfLocal(CImage& field, OCR_RES& glyph, AOI_OperationMasks mask);
// '1' or '7' by the slope of the right ink edge between the upper and lower quarters; 0 with 10 row
// pairs or fewer, or for another code.
int Choose1or7Local(CImage& field, const OCR_RES& glyph, AOI_OperationMasks mask);
