// One text-orientation analysis of an 8- or 24-bit image, shared by the orientation exports and the
// orientation step of the region entry points.
#pragma once

#include "CImage.h"

// Canny contours of every band (three for 24 bits, one for 8) into contour-store buffers 0 to 2, the
// image size given to the bank object, then the vote of CCompareIDs::FindTextOrientation with language 0
// (spread as it takes it; null for none). The quarter turn found, 0 to 3; the image is not turned.
int AnalyseTextOrientation(CImage& img, const int allowedTurns[4], float* spread);
