// The stacked-copies count: how many versions of a field, one above the other in bands of equal height,
// the field image handed to the OCR front holds. 1 normally; the field re-reading of the correction
// stage sets it (3) for the reading of such an image and back to 1 after it, and the ABBYY driver then
// merges the readings of the bands.
#pragma once

extern int g_nStackedCopies;
