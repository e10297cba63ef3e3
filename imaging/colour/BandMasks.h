// Merges of per-band threshold masks into one 8-bit mask: all selected bands (or any of them) of a
// 24-bit mask, and three 8-bit masks after aligning two of them to the third by up to one pixel.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// dst becomes an 8-bit mask of mask24's size: 255 where every selected byte (bands[0] blue, [1] green,
// [2] red) is non-zero, else 0; with no band selected 255 everywhere. Nothing happens unless mask24 is a
// 24-bit image with pixels and bands is given.
void Merge_BandMasks(CImage& mask24, CImage& dst, bool* bands);

// dst becomes an 8-bit mask of the inclusive area clipped to mask24: 255 where every selected byte is
// non-zero (anyMode false) or any selected byte is (anyMode true), else 0. The last column of dst keeps
// 255. Nothing happens for a mask that is not 24-bit, a missing area or band set, or an area that misses
// the mask.
void Merge_BandMasks_Aoi(CImage& mask24, CImage& dst, RECT* area, bool* bands, bool anyMode);

// Three 8-bit masks of one size (ink below 128): with options[1] set, a and c are each shifted by the
// one-pixel offset (-1 to 1 in x and y) under which most ink pixels of b in the middle half of its width
// (rows 2 to H - 3) meet ink of the shifted mask; ties go to the first offset in row order from (-1, -1),
// and no match at all keeps (0, 0). dst (reallocated to a's size) is 250 where b and the shifted a and c
// are all light, 0 elsewhere, inside a one-pixel frame of 250. options may be null (no alignment).
// Nothing happens unless all three are 8-bit images of one size.
void Merge_BandMasks_Aligned(CImage& a, CImage& b, CImage& c, CImage& dst, bool* options);
