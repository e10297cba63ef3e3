// The contour overlay of the filter interface: the spots of one contour-store buffer drawn over an 8-bit
// image in the palette entries 250 to 255.
#pragma once

#include "CImage.h"

// Lowers the grey levels of img to 249 at most, then paints the spots of buffer bufN of mainContours:
// open chains (flag 0x4000000) in 250, closed ones (flag 1) in 251, their feature points in 252 to 255;
// sets those palette entries. Images that are not 8-bit only get the palette call, which they ignore.
void Draw_Contours_Overlay(CImage& img, int bufN);
