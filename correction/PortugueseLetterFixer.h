// Image tests and record operations of the Portuguese letter fixer: the corner test of an O, the
// run-length code of an ink profile and the shape tests built on it (8 or 3, g or ç, R or two letters, U
// or two letters), and the ink-centre shift of a row. Pixels outside the field image read as light; an
// image that is not 8-bit has no dark pixel.
#pragma once

#include "QuindleOcr.h"

#include <cstdint>

class CImage;

// Index k (0 .. count - 1) of the first pixel p[k * step] below 100, or -1 (also for count < 1).
int FirstDarkAlongStep(const uint8_t* p, int step, int count);

// A glyph read as O or 0: three diagonal walks from each corner into the box measure the distance to the
// first pixel below 100. False (square, a D) when both left corners meet ink within 3 steps; true when a
// left corner lies 3.5 steps or more away; otherwise false when both right corners lie 5 steps or more
// away. Walks end at the image border and never read outside it.
bool bIsRoundByCorners(CImage& img, int left, int top, int right, int bottom);

// Lengths of the maximal runs of profile[0 .. count - 1], positive for non-zero runs, negative for zero
// runs, in order; returns their number, at most maxRuns (maxRuns when the store fills first).
int RunLengthCodeProfile(const int* profile, int count, int* runs, int maxRuns);

// A glyph read as 8: true (an 8) when the ink of its left half, row by row, has fewer than 4 runs, false
// for a 3 (ink, gap, ink, gap, ink). Always true on an image of 512 rows or more.
bool bIsEightByLeftHalf(CImage& img, int left, int top, int right, int bottom);

// Moves records at .. n - 1 one place up, makes record at a copy of record at - 1 with the code and
// increments n. Nothing happens when at is not in 1 .. n.
void InsertGlyphCopy(OCR_RES* glyphs, int& n, int at, uint16_t code);

// 'g' or U+00E7 (ç): the rows of the right half of the box, ink below 100, show ink, gap, ink.
uint16_t ClassifyGOrCedillaC(CImage& img, int left, int top, int right, int bottom);

// 'R' (one glyph), 256 (the glyph is "il") or 257 ("Il") from the column profile and the row profile of
// the 5 left-most columns.
constexpr int kRIsLowerIL = 256;
constexpr int kRIsUpperIL = 257;
int ClassifyRAsTwoGlyphs(CImage& img, int left, int top, int right, int bottom);

// 'U' (one glyph) or 258 (two glyphs) from the column profile and the row profile of the 5 right-most
// columns.
constexpr int kUIsTwoGlyphs = 258;
int ClassifyUAsTwoGlyphs(CImage& img, int left, int top, int right, int bottom);

// Mean column of the pixels below 128 of the glyph's columns on the row, minus the same on the glyph's top
// row; not a number when either row holds no such pixel.
float InkCentreShift(CImage& img, const OCR_RES& glyph, int row);
