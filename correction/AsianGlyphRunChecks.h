// Run-count tests of the Asian field fixers: a doubtful glyph re-decided by counting the dark runs its
// rows, columns or slants cross on the field image (8-bit grey, ink below 128, a run ends at 250 or
// more), with the profile and box tools they share.
//
// Below, for a glyph box: w = right - left + 1, h = bottom - top + 1, c = (left + right) / 2 unless a
// test says otherwise; rows r are counted from the top of the box. A test takes a copy of the glyph's
// record, changes neither the text nor the image (EraseLeftBorderRuns paints the image, as marked) and
// returns its verdict character, or 0 for none. Pixels outside the image read as background, so a walk
// that starts left of a glyph at the image border meets nothing there.
#pragma once

#include "ocr/GlyphProfiles.h"

class CImage;
struct OCR_RES;

// '1' when the densest column covers more than 0.85 of the height, '7' above 0.3, else 0.
int Classify1or7ByPeak(const CImage& image, OCR_RES glyph);
// The first run of inked rows ends at relative row d (yEnd = top + d); true when h - d > minGap. Failing
// that, the first row k (1 .. h - 3) whose count is at least 2 below the row above and not above the row
// below stands in for d. hist (null: a work array) receives the row histogram.
bool bGlyphHasRowGapOrDip(const CImage& image, OCR_RES glyph, int* hist, int& yEnd, int minGap);
// The runs of rows y .. y + rows - 1 over which the pixels x - 1, x and x + 1 are all ink. A run ends at
// the first row where that fails (start and end are rows, the ending row included); a run still open at
// the last row is not kept. Returns their number.
int CollectThickVerticalRuns(const CImage& image, int x, int y, int rows, DarkRunList& runs);
// Paints the pixels x, x + 1 and x + 2 of every row of every run with 253 (background to the walks);
// pixels outside the image are left alone.
void EraseLeftBorderRuns(CImage& image, int x, const DarkRunList& runs);

// The upper half: rows crossed from the left half to the right half against rows whose ink stays left.
int Classify8or6ByUpperRows(const CImage& image, OCR_RES glyph);
// Slanted walks (1 right, 1/4 down) from left - 1 through the upper half: '6' from rows whose one run ends
// left of the centre, '8' from a left edge that pinches in at the waist.
int Classify6or8BySlants(const CImage& image, OCR_RES glyph);
// The lower half: two-run rows ('8') against rows whose one run starts in the right half ('9'), a
// majority of at least 3.
int Classify8or9ByLowerRows(const CImage& image, OCR_RES glyph);
// Columns crossing three bars ('E') against columns crossing only the upper two ('F').
int ClassifyEorF(const CImage& image, OCR_RES glyph);
// The lowest third: two-run rows ('H') against rows whose one run starts in the right half ('4').
int ClassifyHor4(const CImage& image, OCR_RES glyph);
// The lowest third: two legs ('R') against one leg on the right ('4', only without a wide top).
int ClassifyRor4(const CImage& image, OCR_RES glyph);
// The same two counts over the rows r >= 2h/3: 'R' or '9'.
int ClassifyRor9(const CImage& image, OCR_RES glyph);
// '1' from a flag that ends further right lower down, '4' from a crossbar or an open upper part.
int Classify1or4(const CImage& image, OCR_RES glyph);
// At least 5 two-sided rows in the upper two thirds, then a single run wider than half the box.
bool bHasFourCrossbar(const CImage& image, OCR_RES glyph);
// A closed upper loop: centre columns with two runs above 2h/3 and upper rows with two runs.
bool bIsNineNotOne(const CImage& image, OCR_RES glyph);
// Centre columns with three runs and middle rows with two.
bool bIsEightNotThree(const CImage& image, OCR_RES glyph);
// Two-sided rows ('B') against one-sided rows, right above and left below ('2').
int ClassifyBor2(const CImage& image, OCR_RES glyph);
// Rows from left - 1 through the lower three quarters: an inward hook ('G') against a tail leaving the
// bowl to the right ('Q').
int ClassifyGorQ(const CImage& image, OCR_RES glyph);
// The rows top + 3 and bottom - 3 both hold ink narrower than half the box (or none).
bool bHasNarrowTopAndBottom(const CImage& image, OCR_RES glyph);
// A waist with wide rows above and below ('5'), or a closed top balanced on two sides ('9').
int Classify5or9(const CImage& image, OCR_RES glyph);
// The top bar of the right half: a bar that falls away to the right gives 6, a flat bar 5, else 0
// (the numbers, not characters).
int ClassifyTopBar5or6(const CImage& image, OCR_RES glyph);
// The strokes crossing the centre column: an 'M' narrows its middle gap downward and a 'W' widens it.
// Traces "Might be 'M' that start bad!!!\n" and "stage 2".
int ClassifyMorW(const CImage& image, OCR_RES glyph);
