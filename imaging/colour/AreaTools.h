// Rectangle tools of the band masks and areas: cutting an inclusive rectangle out of an image.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// dst becomes the inclusive rectangle of an 8- or 24-bit src at the source's depth (each byte v turned
// into 255 - v with invert). Nothing happens for other depths, an empty source, a null rectangle or one
// that does not lie inside the source. src and dst may be the same image.
void Crop_Rect_2_Img(CImage& src, CImage& dst, RECT* rect, bool invert);
