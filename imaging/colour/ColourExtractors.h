// The internal area colour test of the identification pipeline, beside the exported extractors and tests
// of QuindleColour.h.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// Whether yellow or red classes cover more than a quarter of a 5-pixel frame around the whole image, counted
// in the bands of 10 rows at the top and bottom and of 10 columns at the left and right of the area widened
// by 5 (each pixel at most once). False for other depths than 24 or a null area.
bool Is_Frame_YellowOrRed(CImage& img, RECT* area);
