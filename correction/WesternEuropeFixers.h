// Box tests of the English field fixer: inner column gaps, strokes crossing the centre and the balance of
// the four corners of a glyph box on the field image (8-bit grey, ink below 128). Each takes the box
// edges (inclusive) by reference; only bFewInnerColumnGaps writes one back. Pixels outside the image
// count as light, and an image that is not 8-bit gives the answer that changes no letter (true).
#pragma once

class CImage;

// The columns between the first and the last inked column of the box that hold no ink: right becomes
// left + the index of the first of them (when there is one); true when there are fewer than 2 (also when
// the inked span has no inside, or the box no ink).
bool bFewInnerColumnGaps(const CImage& image, int& left, int& top, int& right, int& bottom);
// The dark pixels of the 5 columns round the box centre, row by row from top + 2 to bottom - 1: more than
// 2 groups of rows with at least 2 such pixels (a group ends at a row with none).
bool bCentreCrossesThreeStrokes(const CImage& image, int& left, int& top, int& right, int& bottom);
// Four corner zones, (right - left) / 2 - 2 columns wide and (bottom - top) / 2 - 5 rows high: the
// lower-right zone holds no more ink than the mean M of the other three plus the larger of M / 3 (M / 2
// for the second form) and the summed deviations of the three from M. False means a heavy lower-right
// corner, as the tail of a Q. Zones of no size give true.
bool bQuadrantsBalanced3(const CImage& image, int& left, int& top, int& right, int& bottom);
bool bQuadrantsBalanced2(const CImage& image, int& left, int& top, int& right, int& bottom);
