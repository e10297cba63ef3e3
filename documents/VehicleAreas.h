// The vehicle-document records of the table of areas of interest: the join of two field images into
// one, the removal of a record and the text-band trim of a glyph image.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// The operation mask of a vehicle-document field: 0x200 from F3 bit 6, 0x400 from F2 bit 9, 0x800 from
// F2 bit 10, 0x1000 from F2 bit 7 and 0x100000 from F1 bit 15; no other bit.
UINT32 DvlaOperationMask(UINT16 flags1, UINT16 flags2, UINT16 flags3);

// Crops an 8-bit image to the band of rows around its middle row bounded by three blank rows (no pixel
// darker than 128) on each side, when that band is more than an eighth of the height; else it is left,
// as are other depths.
void TrimToTextBand(CImage& img);
// Joins the glyph image of record second to the right of record first's, 20 white pixels apart and both
// centred vertically on a white 8-bit image (record second's image trimmed to its text band first); the
// result replaces record first's image and its file. Nothing for indices outside the table or equal ones.
void JoinDVLAFieldImages(int first, int second);
// Removes record index from the table, keeping the order of the others; the new count. An index at or
// past the last record only drops the count (by one); a negative index changes nothing.
int RemoveDVLAArea(int index);
