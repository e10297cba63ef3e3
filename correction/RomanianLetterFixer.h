// The glyph tests of the Romanian letter fixer: ink profiles and run walks over a box of the field image
// (8-bit grey; a pixel below 128 is dark, every other light, and pixels outside the image are light).
// Kept in their own namespace: the breve or circumflex decision here works on a glyph box of the field,
// unlike the mark classifier's decision of the same name on a cut-out mark.
#pragma once

#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CString.h"

class CImage;

namespace quindle::romanian_fixer {

// The result of bIsBreveMark for a breve; a circumflex (and a range without runs) gives kNotBreve.
constexpr int kBreve = 3;
constexpr int kNotBreve = 0;

// Profile of the box x0..x1, y0..y1 into hist[0 .. count - 1] (dark pixels per column from x0 when
// columns, else per row from y0). Nothing is computed when count < 1, count > 512 or y0 >= y1. Then
// runStart = 1 when entry 1 is non-zero, else 0; runEnd = the index before the first zero entry at index 1
// or later (count - 1 when none); maxVal, maxIdx = the largest of entries 0 .. runEnd (the first of equal).
void InkProfileRun(CImage& img, int* hist, int count, int y0, int y1, int x0, int x1, int& maxVal,
                   int& maxIdx, int& runStart, int& runEnd, bool columns);
// The first k (1 <= k <= count - 3, k > from) where hist[k - 1] = hist[k] = hist[k + 1] > 0 and a later
// entry exceeds 6 hist[k]; count - 1 when none (also when count - 1 < 2).
int FindFlatRunBeforeStem(const int* hist, int count, int from);
// The longest run of non-zero entries (the first of equal length): start, end (-1 for a run of one
// entry), the index and value of its largest entry. True when 3 x its length >= ref - sub; false when no
// entry is non-zero.
bool LongestInkRun(const int* hist, int count, int& start, int& end, int& peakIdx, int& peakVal, int ref,
                   int sub);
// Row profile of the box: the first empty stretch after ink is shorter (with its two inked borders) than
// a quarter of the box's rows; also true without such a stretch when the box is 8 rows or more. hist
// receives the profile (512 entries; taller boxes are cut).
bool bHasNoTallRowGap(CImage& img, int* hist, int y0, int y1, int x0, int x1);
// Walking down columns x0..x1 over rows y0..y1: 2 at the first column crossing exactly 2 completed dark
// runs; the run count of the first column whose last run is longer than half the rows; 0 otherwise.
int FirstColumnWithTwoRuns(CImage& img, int y0, int y1, int x0, int x1);
// The most dark runs followed by two light rows that one column of x0..x1 crosses over rows y0..y1.
int MaxRunsPerColumn(CImage& img, int y0, int y1, int x0, int x1);
// That number for the first column from x0 where it exceeds 1; 0 when none or y0 < 1.
int FirstColumnWithRuns(CImage& img, int y0, int y1, int x0, int x1);
// The diagonals from (x0, yS) down-right and from (x1, yS) down-left, to row yE, each cross exactly 2
// dark runs followed by two light pixels.
bool bDiagonalsCrossTwoRuns(CImage& img, int yS, int yE, int x0, int x1);
// Row (yA + yB) / 2 holds at least two dark runs of x0..x1 ending in two light pixels, and the diagonals
// cross two runs from row yA, yA - 2 or yA + 2 down to yB.
bool bHasTwoStrokesAndDiagonals(CImage& img, int x0, int x1, int yA, int yB);
// kBreve when the rows yStart to (yStart + 3 yEnd) / 4 + 1 show the two arms of a breve; kNotBreve else.
int bIsBreveMark(CImage& img, int x0, int x1, int yStart, int yEnd);
// Decides whether glyph i (box x0..x1, rows y0..y1, w its reference width) carries a breve or a
// circumflex over three runs down its centre, and sets U+0103 (ă) or U+00E2 (â) at i (text and record).
// True when the shape is that of such a letter, whether or not the letter was set.
bool ClassifyBreveOrCircumflex(int w, int y0, int y1, int x0, int x1, CString& text, OCR_RES* glyphs,
                               CImage& img, int i);

} // namespace quindle::romanian_fixer
