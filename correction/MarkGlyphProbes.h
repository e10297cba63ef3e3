// Probes of a glyph's pixels on its field image (8-bit grey, ink dark) that tell apart letters the
// diacritic tags alone cannot: a C with a caron or an acute, D or the barred D, a bar under a mark. They
// count the dark runs crossed along the rows or columns of the glyph box, or look at the box's row
// brightness and ink profiles.
//
// Common rules: a pixel below 128 is dark, every other value (128 included) light. A probe box (x0, y0,
// x1, y1) is a glyph box in field-image coordinates; most probes extend it by 3 rows above and below,
// clamped to the image (ys = max(0, y0 - 3), ye = min(H - 1, y1 + 3)). Rows and columns outside the image
// are never read: a row walk covers the part of its span inside the image and a column outside the image
// has no runs. An image that is not 8-bit, an empty image or an empty box gives false (the default letter
// for ClassifyCSZWithMark).
#pragma once

#include "CImage.h"
#include "WinTypes.h"

struct OCR_RES;

// Grey values below this are ink.
constexpr int kProbeDark = 128;

// Run counters over `length` pixels from `first`, walking down a column (rowStep bytes from one row to
// the next, negative for the bottom-up rows of CImage) or right along a row. A dark pixel opens or
// extends a run, a light one ends it. runs (and centres) receive, in walking order, each run's length
// and its centre (start + stop + 1) / 2, stop being the first index after the run; both hold at least
// (length + 1) / 2 entries. Return the number of runs.
int CountColumnDarkRuns(const BYTE* first, int rowStep, int length, int* runs);
int CountColumnDarkRunsWithCentres(const BYTE* first, int rowStep, int length, int* runs, int* centres);
int CountRowDarkRuns(const BYTE* first, int length, int* runs);
int CountRowDarkRunsWithCentres(const BYTE* first, int length, int* runs, int* centres);

// A column of the lower half of the glyph, from its centre to W / 2 + 1 right of it, holds more than a
// quarter of the box height in dark pixels.
bool bHasDarkColumnRightOfCentre(CImage& field, const OCR_RES* glyph);

// Row-brightness profile (row sums over x0..x1, smoothed 1-2-4-2-1): three dark bands, the middle one
// clearly darker than its surroundings (the bars of a barred D). The loose form accepts one extremum more.
bool bHasThreeDarkRowBands(CImage& field, int x0, int y0, int x1, int y1);
bool bHasThreeDarkRowBandsLoose(CImage& field, int x0, int y0, int x1, int y1);
// Two dark bands in the lower part of the box (the strokes of a 2 that is a Z with a caron above).
bool bHasTwoLowDarkBands(CImage& field, int x0, int y0, int x1, int y1);

// The ink of the left half, row by row, shows one maximum between two minima: the crossbar of Đ.
bool bHasLeftCrossbar(CImage& field, const OCR_RES* glyph);

// Row-run tests.
bool bIsBarredShapeWithInkAbove(CImage& field, int x0, int y0, int x1, int y1);
bool bTopRowsSingleRun(CImage& field, int x0, int y0, int x1, int y1);
bool bBottomRowsTwoRuns(CImage& field, int x0, int y0, int x1, int y1);
bool bLowerHalfTwoRuns(CImage& field, int x0, int y0, int x1, int y1);

// Column-run tests.
bool bColumnsFavourTwoRuns(CImage& field, int x0, int y0, int x1, int y1);
bool bHasMergedTopMark(CImage& field, int x0, int y0, int x1, int y1);
bool bIsThreeBarColumnProfile(CImage& field, int x0, int y0, int x1, int y1);
bool bIsTopHeavyThreeRunProfile(CImage& field, int x0, int y0, int x1, int y1);
bool bIsThreeRunColumnProfileLoose(CImage& field, int x0, int y0, int x1, int y1);
bool bHasCentralStem(CImage& field, int x0, int y0, int x1, int y1);
bool bHasEvenThreeRunColumns(CImage& field, int x0, int y0, int x1, int y1);
bool bHasTwoThenThreeRunColumns(CImage& field, int x0, int y0, int x1, int y1);
bool bFewSplitColumns(CImage& field, int x0, int y0, int x1, int y1);

// Which of Ć, Č, Š or Ž a glyph between two wide bars is, from the drift of its single-run rows: U+0106,
// U+010C, U+0160, U+017D, or defaultLetter when the glyph has fewer than two wide bars or the rows do not
// decide.
int ClassifyCSZWithMark(CImage& field, int x0, int y0, int x1, int y1, int defaultLetter);
