// Rectangle tools of the band-mask code: cutting a rectangle out of an image, copying one into the
// centre of another image, and the grey-level spread of a rectangle.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// dst becomes the inclusive rectangle of an 8- or 24-bit src, at src's depth and the rectangle's size;
// with invert every byte v is copied as 255 - v. The parts of the rectangle outside src are 0 in dst.
// Nothing happens for another depth, a missing rectangle, or one with right < left or bottom < top.
void Crop_Rect_2_Img(CImage& src, CImage& dst, RECT* rect, bool invert = false);

// Copies the inclusive rectangle of the 8-bit src into the centre of the 8-bit dst: the rectangle first
// loses columns at its right while it is wider than dst or src, and rows at its bottom while it is higher
// than dst or at least as high as src (the caller's rectangle is changed accordingly). Source pixel (x, y)
// goes to ((dstW - w) / 2 + x - left, (dstH - h) / 2 + y - top); source pixels outside src are skipped,
// and the rest of dst is unchanged.
void Copy_Rect_2_ImgCenter(CImage& src, CImage& dst, RECT* rect);

// Spread of the byte at byteOffset of the pixels (bytesPerPixel apart) with top <= y < bottom and
// left <= x < right (clipped to the image): (U - L) * factor rounded, where L and U are the bins at which
// the cumulative histogram passes 5 % and 95 % of the pixels; U is -1 when the 95 % count is never
// passed (so few pixels give a negative spread). 0 for an empty rectangle or bad arguments.
int Rect_Histogram_Contrast(CImage& img, RECT* rect, int byteOffset, int bytesPerPixel, float factor);
