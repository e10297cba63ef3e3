// Internal band tools beside the exported split, combine and copies of QuindleColour.h.
#pragma once

#include "CImage.h"

// dst becomes an 8-bit image (256-entry palette) of byte byteIndex (0 blue, 1 green, 2 red) of every
// pixel of a 24-bit src, with the source's resolution. Any other source depth or index leaves dst as it
// was.
void Get_Image_Band(CImage& src, CImage& dst, int byteIndex);
