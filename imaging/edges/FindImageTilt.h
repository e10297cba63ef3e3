// Card tilt from the straight edges of a bright card on a darker background: the exported top-and-bottom
// measure (declared in QuindleFilters.h), the two variants by the side edges and by 17 columns, and the
// steps they share.
//
// Angles are degrees, atan(dy/dx) of the card's top and bottom edges with y downward, so a positive angle
// means the edges descend to the right; side edges are measured as dx/dy and negated so that all three
// agree. Rotating the image by the result straightens the card.
#pragma once

#include "CImage.h"

// Tilt from the left and right card edges of a 24-bit image (other depths: 0). minRows is the least number
// of the ten scanned rows that must meet an edge on a side for that side to count (callers pass 3).
float Find_Image_Tilt_BySides(CImage& image, int minRows);

// Tilt from the top and bottom edges over 17 columns of a 24-bit image (other depths: 0, outputs
// untouched). avgSlope receives the mean slope (dy/dx) of the accepted edges, topOffset the row at
// column 0 of the fitted top edge (-100000 when it was not fitted), bottomOffset that of the bottom edge
// (100000 when not fitted). Callers pass minCols 6.
float Find_Image_Tilt_TopBottom(CImage& image, int minCols, float& avgSlope, float& topOffset,
                                float& bottomOffset);

// A row or column that met no edge holds this value; the fits ignore every value below -10.
constexpr int kTiltNoEdge = -100;

// Grey level that separates the bright card in a 256-bin histogram; fills narrow dips of hist in place.
int Find_Image_Tilt_BrightLevel(int* hist, float fraction);
// Levels from 0 up (at most 129) passed before the cumulative count exceeds total x fraction.
int Find_Image_Tilt_DarkLevel(const int* hist, float fraction);
// round((M + V) x factor / 2) with M the largest value and V the largest one seen below the running
// maximum; 0 for n < 1.
int Find_Image_Tilt_StripLevel(const int* values, int n, float factor);
// The dominant slope of the edge points (x, y) from a histogram of pairwise slopes, its offset, and the
// angle atan(slope) in degrees; -1000 (slope and offset untouched) when no slope bin holds 5 pairs.
float Find_Image_Tilt_LineAngle(const int* x, const int* y, int n, float& slope, float& offset, int minCount);
// Offset of the line of the given slope through the valid points, dropping the worst point while its
// residual exceeds 3 and more than minCount points are left.
float Find_Image_Tilt_LineOffset(const int* x, const int* y, int n, float slope, int minCount);
