// Shape tests of the field fixers: a doubtful glyph re-decided by its ink in the field image (8-bit grey,
// ink dark). A glyph is its OCR record: code and box in field-image pixels, right and bottom inclusive.
// Below, L, T, R, B are the box edges, h = B - T, w = R - L and mid = (T + B) / 2. Every test gives its
// neutral answer (false, 0, or the code unchanged) on an image that is not 8-bit and when its rows or
// columns are empty; pixels outside the image read as light.
#pragma once

#include "ocr/GlyphProfiles.h"

#include "QuindleIdentify.h"

class CImage;
struct OCR_RES;

// The mask bit that lets a test turn a letter into a digit ('3' into '1', 'S' into '5').
constexpr AOI_OperationMasks kAoiOpDigitShapes = 0x800;

// The column (columns true) or row profile of the box: pos = the densest column's index / the box width
// (right - left + 1) and ratio = its count / the box height (bottom - top + 1); for rows the densest row
// / the height and its count / the width. The densest is the last of equal maxima. pos and ratio are left
// as they are for a box of fewer than 2 columns (rows) or an empty cross extent. hist (null: a work
// array) receives the histogram.
void GlyphProfilePeak(const CImage& image, const OCR_RES& box, int* hist, float& pos, float& ratio,
                      bool columns);
// Narrows the box to its first run of inked columns [a, b] (false, box unchanged, when that run is
// narrower than 2 columns). Then the first run of inked rows [c, d] of the narrowed box: when it is taller
// than b - a + 1 the box takes those rows (true); else a second run [c2, d2] searched in the rest of the
// box (from row d + 2), when taller than b - a + 1, gives rows c to d2 (true); otherwise false with left
// and right already narrowed.
bool bShrinkGlyphBoxToInk(const CImage& image, OCR_RES& box, int* hist);

// For a glyph read as '3': when the right-most stroke is straight over the middle half of its height, the
// code becomes '1' (mask bit 0x800) or 'J'. Other glyphs, other depths than 8 bits and boxes outside the
// image are left as they are. Always false.
bool Fix3_AsJor1(CImage& field, OCR_RES& glyph, AOI_OperationMasks mask);
// For 'Z' and '3': the pixels below 100 in rows mid to B - max(h / 8, 2) (exclusive), columns L to R - 1,
// counted left of (L + R) / 2 and from it on. A '3' with more than twice as much ink on the left becomes
// 'Z', a 'Z' with less than half as much on the left becomes '3'. Writes and returns the resulting code.
int Fix3_Z_ByLowerHalf(const CImage& image, OCR_RES& glyph, AOI_OperationMasks mask);
// For '1' and '7': the mean slope of the right ink edge (pixels below 100) between row pairs of the upper
// and the lower quarter; more than 10 pairs decide: below -0.1 '7', else '1'. 0 otherwise (also for
// other codes). Traces "1or7 Selection: %8.4f\n".
int Choose1or7(const CImage& image, const OCR_RES& glyph, AOI_OperationMasks mask);
// For 'S': a glyph whose upper half is crossed by one stroke (no two-stroke rows in a row) and whose
// left edge there does not lean right (mean slope 0.3 or less over more than 5 row pairs) becomes '5',
// with mask bit 0x800 only. Traces "Sor5 Selection: %8.4f\n".
void FixS_As5(const CImage& image, OCR_RES& glyph, AOI_OperationMasks mask);

// The left ink edge keeps its column from the upper to the lower half (mean slope below 0.1).
bool bIsLeftEdgeVertical(const CImage& image, const OCR_RES& glyph);
// One of the columns L - 1, L, L + 1, walked down from max(T - 5, 0), crosses 3 runs, and the densest
// column of the box (hist receives its histogram; null: a work array) lies in its left 30 % and holds more
// than 0.6 h dark pixels.
bool bHasLeftStemWithThreeRuns(const CImage& image, const OCR_RES& glyph, int* hist);
// The angle of the line from the row holding the left-most ink to the row holding the right-most ink:
// below 0 degrees (the top leans left) and above 60 degrees.
bool bIsBackSlanted(const CImage& image, const OCR_RES& glyph);
bool bIsSteeplyForwardSlanted(const CImage& image, const OCR_RES& glyph);
// A column within 3 of the box centre (at any position of the field) crosses exactly one run, starting
// below mid.
bool bIsTopCentreOpen(const CImage& image, const OCR_RES& glyph);
// No row of the second quarter of the height ((T + mid) / 2 to mid) is crossed by exactly one run.
bool bHasTwoUpperStrokes(const CImage& image, const OCR_RES& glyph);
// 'G', 'C' or 0 from the runs of the columns of the right half walked down from T.
int Choose_G_or_C(const CImage& image, const OCR_RES& glyph);
// A dense stem in the left 30 % (over 0.85 of the height) and one run across the rows T + 1 to T + 6.
bool bHasLeftStemAndTopBar(const CImage& image, const OCR_RES& glyph);
// A dense column (over 0.8 of the height) and a top stroke across most of the width.
bool bHasLeftStemAndFullTopStroke(const CImage& image, const OCR_RES& glyph);
// A top that widens fast below a narrow first row, or two thin strokes in the upper quarter.
bool bIsRoundTopShape(const CImage& image, const OCR_RES& glyph);
