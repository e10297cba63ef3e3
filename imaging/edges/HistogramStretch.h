// Grey-level stretch of one band of an image.
#pragma once

#include "CImage.h"

// Stretches the band at byteOffset (step bytes per pixel) of img to 0..250 from the histogram of the
// central window. Nothing happens unless the band lies inside every pixel of the stored rows.
void Stretch_Band_Histogram(CImage& img, int byteOffset, int step, float frac, int level);
