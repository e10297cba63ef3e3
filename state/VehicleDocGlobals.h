// Work images of the vehicle-document and passport pipelines, shared with the filter interface.
#pragma once

#include "CImage.h"

// One 8-bit work image per colour plane (red, green, blue; 1 x 1 at load): the binarisation references
// of the vehicle-document fields and of passports, and the background estimates of the ultraviolet
// histogram of the filter interface. Whoever uses them leaves whatever it wrote.
extern CImage g_PlaneGlyphImages[3];
