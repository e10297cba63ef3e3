// Image tools and shape tests of the licence-number fixers: trimming and gap tests on the column
// histogram of a whole field, white column bands and stray-row cleaning, the column where a dash joined to
// a digit ends, fitting a wide glyph to its grid cell, and the tests that decide dashes, sevens, fives,
// zeros, threes, eights and sixes. Field images are 8-bit grey, ink below 128; a walk leaves a run at 250
// or more. Every painting is clipped to the image and every histogram read to its n entries.
#pragma once

#include "QuindleOcr.h"

class CImage;

// The 13-cell grid of a licence number: b[0] .. b[13] are column boundaries, cell k spans b[k] .. b[k+1].
constexpr int kLicenceCells = 13;

// Moves from up while from < n and hist[from] < thr, and to down while to > 0 and hist[to] < thr.
void TrimHistogramEnds(const int* hist, int n, int thr, int& from, int& to);
// Fewer than k entries equal to 0 among hist[from + 1 .. to - 1] (entries outside 0 .. n - 1 are not
// counted); true also for an empty range.
bool bFewEmptyColumnsBetween(const int* hist, int n, int from, int to, int k);
// The sum of hist[from .. to] exceeds ((to - from) * k) / 8; from > to counts as holding ink.
bool bGapHoldsInk(const int* hist, int n, int from, int to, int k);
// Paints the columns x - width/2 .. x - width/2 + width - 1 white over the whole height; the part outside
// the image is skipped.
void WhitenColumnBand(CImage& image, int x, int width);
// For rows y0..y1 (ink in columns x0..x1-1), the row whose three-row ink sum is largest (the first on
// ties, row 0 when no row holds ink) stays; rows of y0..y1 10 or more from it are painted white over those
// columns.
void KeepDensestRowBand(CImage& image, int x0, int y0, int x1, int y1);
// The column where a dash joined to a digit ends: mode 1 (dash at the left) compares the columns with the
// mean extent and centre of the left third, mode 2 (dash at the right) those of the right third. cut
// stays as given when that third has no inked column; any other mode gives cut = left.
void FindDashCutColumn(const CImage& image, OCR_RES glyph, int& cut, int mode);
// '-' when the ink of the box (from left - 1, rows top + 4 to bottom - 4) is wider than half its columns
// and its full rows form a thin bar (at most an eighth of the height); else 0.
int ClassifyDashBar(const CImage& image, OCR_RES glyph);
// Trims a glyph wider than its grid cell (b: kLicenceCells + 1 boundaries) at the first empty column of
// the histogram (n entries) inside the overhang.
void FitGlyphToGridCell(OCR_RES& glyph, const int* columnHistogram, int n, const int* b);

// One run down the centre column and a row covering more than 0.65 of the width.
bool bIsSevenShape(const CImage& image, OCR_RES glyph);
// A zero joined before an F: a column gap after the first inked run, cut where the glyphs part, and the
// part left of the cut crosses 2 runs along the middle row. cut lies in left .. right.
bool bHasZeroAtLeft(const CImage& image, OCR_RES glyph, int& cut);
// A five joined after a zero: the same cut; the part right of it crosses 2 runs down its middle and has a
// row over 0.7 of its width.
bool bHasFiveAtRight(const CImage& image, OCR_RES glyph, int& cut);
// '3' from rows whose one run starts right of the middle with a dented right edge, '0' from two-sided
// rows; else 0.
int Classify3or0(const CImage& image, OCR_RES glyph);
// The row halfway down the lower half, walked from left - 1, crosses two runs or one at least half the
// box wide.
bool bThreeIsEight(const CImage& image, OCR_RES glyph);
// Slanted walks through the upper half: '6' from at least 4 rows whose one run ends left of the centre,
// '0' from two-sided rows; else 0.
int ClassifyGas6or0(const CImage& image, OCR_RES glyph);
