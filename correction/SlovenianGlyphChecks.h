// Glyph tests of the Slovenian field fixer: the ink's row centres (an upright ring, a wandering stem),
// the falling diagonal of a Z, the step at the top of a stem, the closed lower bowl of an 'a', and the row
// where a mark above a glyph is expected to end. Pixels outside the image read as light.
#pragma once

#include "QuindleOcr.h"

#include "CImage.h"

// The row where a mark above glyph i is expected to end, from its lower-case neighbours' tops (glyph
// codes; a neighbour outside 0..n-1 is not lower case): dflt unless a lower-case neighbour starts more
// than 5 rows under glyph i's top (with both neighbours lower case, the larger of their tops once either
// does).
int GetMarkReferenceTop(const OCR_RES* glyphs, int n, int i, int dflt);
// The variance of the row means of CheckForO over rows top - 1 to bottom + 1 (the last clipped to the
// image) exceeds 1.5: the ink's centre moves from row to row, as in a 't' but not an 'l'.
bool bInkCentreWanders(const CImage& img, const OCR_RES& glyph);
// A stroke between the two densest rows (one in each half of the box) falling to the left: the
// least-squares slope of row against the rows' ink centres lies strictly between -3 and -1.
bool bHasZDiagonal(const CImage& img, const OCR_RES& glyph);
// The top of a stem ('l', 'j' or 'i') narrows to a single pixel or steps in within the rows down to
// limit + 5.
bool bHasStemTopStep(const CImage& img, const OCR_RES& glyph, int limit);
// The column left of the centre crossed by three strokes, the diagonals from its middle stroke crossing
// two runs each and no single-run row below it: an 'a' rather than an 's'.
bool bHasClosedLowerBowl(const CImage& img, const OCR_RES& glyph);
