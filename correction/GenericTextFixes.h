// Internal pieces of the generic text fixes that other correction code and the tests reach.
#pragma once

#include "QuindleCorrection.h"

// The mask bit that allows the glyph-shape re-decisions and the 'O'/'0' and 'G'/'Q' repairs; the
// dispatcher sets it for the second machine-readable line of a passport.
constexpr AOI_OperationMasks kAoiOpShapeFixes = 0x400;

// True when the glyph is a 'Q' rather than an open 'G': in the rows from halfway between the top and
// the middle down to the middle, at most two rows cross exactly one dark run (walked from one column
// left of the box to its right edge; outside the image is light). False, the glyph left a 'G', for an
// image that is not 8-bit or has no pixels and for an empty box.
bool bIsQNotG(const CImage& field, const OCR_RES& glyph);
