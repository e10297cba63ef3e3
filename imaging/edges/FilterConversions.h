// The grey conversion behind fnQuindle_img_RGB2BW.
#pragma once

#include "CImage.h"

// dst becomes an 8-bit grey image of src. A 24- or 32-bit src gives the mean of its blue, green and red
// bytes (rounded down). An 8-bit palette src gives an exact copy whose values are the brightness ranks of
// the old palette colours (brightness (red + green + blue) / 3) and whose palette is a grey ramp; every
// palette entry is traced with its colour, brightness and pixel count. Other depths and an empty src
// leave dst as it was.
void Convert_To_RankedGrey(CImage& src, CImage& dst);
