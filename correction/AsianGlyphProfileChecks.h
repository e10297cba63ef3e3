// Histogram and edge tests of the Asian field fixers: a doubtful glyph re-decided from the dark-pixel
// counts of its rows or columns, or from its left or right ink edge row by row; and the 1-or-I test,
// which also paints border strokes in the field image.
//
// The terms of AsianGlyphRunChecks.h hold (w = right - left + 1, h = bottom - top + 1, c = (left +
// right) / 2, a character result of 0 is no verdict). Boxes widened past the image (left - 1, the wide
// box of bHasColumnGapWide) read the outside as background.
#pragma once

#include "ocr/GlyphProfiles.h"

class CImage;
struct OCR_RES;

// Densest rows of the upper, middle and lower thirds against w: upper and lower above 0.6 with the middle
// above 0.6 gives '5', below 0.33 'S'.
int ClassifyS5ByRows(const CImage& image, OCR_RES glyph);
// Column counts over the upper two thirds against 128 and 129: glyphs lower than 129 rows always give
// 'C'; 'L' needs a run of full columns from the right and few light ones from the left.
int ClassifyCorL(const CImage& image, OCR_RES glyph);
// An F-like part with a tall stem on the left, empty columns and a tall stem on the right: 'F' (the glyph
// holds an F and an I). The loose form accepts a lower stem and nearly empty columns.
int ClassifyFPlusStem(const CImage& image, OCR_RES glyph);
int ClassifyFPlusStemLoose(const CImage& image, OCR_RES glyph);
// 'U' for a box (counted from left - 1) narrower than 0.8 of its height; 'L' for a wide box with two
// tall stems whose lowest column lies nearer the right one.
int ClassifyUorL(const CImage& image, OCR_RES glyph);
// A column of the right half holds more than 2h/3 ink pixels.
bool bHasTallRightStem(const CImage& image, OCR_RES glyph);
// A full left stem against a shorter right side over at least 3 column pairs.
bool bHasStraightLeftStem(const CImage& image, OCR_RES glyph);
// Between the densest row and the densest row of the other half every row holds ink, and the mean ink
// columns of the thin ones fall steeply (-4 < slope < -1, rows on columns). hist: the row histogram (null:
// a work array).
bool bHasSteepDiagonal(const CImage& image, OCR_RES glyph, int* hist);
// The densest column lies in the left third and holds more than half the height.
bool bHasTallLeftStem(const CImage& image, OCR_RES glyph);
// A column gap of at least 5 after the first inked run, and less than h/4 inked columns after it.
bool bHasNarrowTail(const CImage& image, OCR_RES glyph);
// A column gap of at least 3 in the box, or, for a box wider than h - 2, in the box widened by h/2 to
// each side (xEnd only from the first test).
bool bHasColumnGapWide(const CImage& image, OCR_RES glyph, int& xEnd);
// The columns (offsets from left - 1) whose ink spans at least h/8 rows: first and last of them; true when
// they lie at least a quarter of the box apart.
bool bSpaceHoldsHashBars(const CImage& image, OCR_RES glyph, int& first, int& last);
// An 'O' with a tail: most ink in the lower-right quadrant, or a right edge that dips and comes out again
// below the middle.
bool bIsQShape(const CImage& image, OCR_RES glyph);
// The right edge of the middle rows: a waist between two bowls ('B') or a single bulge ('D').
int ClassifyDorB(const CImage& image, OCR_RES glyph);
// '1' for a wide top over a narrow body, 'I' for even spans. Thick vertical strokes touching the column
// left of the glyph are painted 253 in the field image first (the test and later tests on the neighbour
// see them as background); more than 2 rows broken by light pixels give no verdict.
int Classify1orI(CImage& image, OCR_RES glyph);
