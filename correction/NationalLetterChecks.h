// Glyph tests of the Dutch, Nordic, Spanish and Polish letter fixers: run counts and ink profiles of one
// glyph box on the field image (8-bit grey, ink dark, rows top-down). Pixels outside the image read as
// light, so a glyph at the border is judged by its own ink only.
#pragma once

#include "QuindleOcr.h"

class CImage;

// Columns c - 1 (not below 0) to c + 1 (not past the last image column), walked down from the box top:
// true at the first one crossing more than 2 dark runs (a dot or mark stacked over a stroke).
bool bHasThreeRunsNearCentre(CImage& img, OCR_RES* glyph);
// The centre column walked down from the box top crosses 2 runs or more and the middle row of its
// second-to-last run lies within the upper quarter of the box: (start + end) / 2 - top <= (bottom - top)
// / 4, counted from the box top (a mark above the body of the letter).
bool bHasMarkAboveCentre(CImage& img, OCR_RES* glyph);
// The densest column of the box lies left of 70 % of its width and holds less than 70 % of its height
// in dark pixels (no long straight stem on the right).
bool bIsNarrowPeakGlyph(CImage& img, OCR_RES* glyph);
// True when the box (left, top, right, bottom) holds a plain L: no three-row window of the upper half
// is more than twice as wide (max(12, ...)) as the narrowest local peak of the row extents, an extent
// being the span from a row's first pixel below 100 to its last one within 3/4 of the width. A box of
// fewer than 6 rows is always plain.
bool bIsPlainLByRowExtents(CImage& img, int left, int top, int right, int bottom);
