// Automatic orientation of card and page images: the quarter turn in which their text stands, found by
// scoring the character contours of the image against the rotation bank.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "QuindleExport.h"

// The quarter turn (0 to 3, clockwise) the text of an 8- or 24-bit image stands in, limited to the turns
// whose allowedTurns entry is non-zero. Unless spread is -1.0 (the analysis alone: no spread, no retry
// on an enlarged copy of a card back with a magnetic stripe, no turning, no trace) the image is turned
// upright in place. -1 for another depth (image untouched), -3 when an exception was caught.
QUINDLE_API int fnQuindle_FindOrientation(CImage& img, int* allowedTurns, float spread);
// All four turns allowed, spread 10.0.
QUINDLE_API int fnQuindle_FindOrientation(CImage& img);
// The test bench of the analysis: the image is turned through the four quarter turns (and stands as
// given at the end); count + (mask << 16), where bit k of mask is set when the analysis found turn k
// after k clockwise quarter turns and count is the number of such turns. 0 for another depth; with
// spread -1.0 the turn found for the image as given. Empties the table of areas of interest.
QUINDLE_API int fnQuindle_CheckOrientation(CImage& img, CString name, float spread);
// The image file read (0 when it cannot be), then the check with an empty name and spread 10.0.
QUINDLE_API int fnQuindle_CheckOrientation(wchar_t* path);
