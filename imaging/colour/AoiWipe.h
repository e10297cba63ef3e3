// Removal of the readable content of one area of interest from the 24-bit document image, for the wiped
// copy of a document: dark boxes over the ink-column runs of a text area, or a heavy blur of a picture
// area.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// The wipe colour of the boxes, in all three bytes.
constexpr BYTE kAoiWipeGrey = 25;
// Picture areas (operation bit 26) are blurred instead of boxed.
constexpr unsigned int kAoiWipeBlurBit = 0x4000000;

// source: the 24-bit document image, changed in place (other depths: nothing happens).
// fieldImage: the area's 8-bit field image, the area scaled by scale and centred with a margin (box mode
//   only; another depth leaves the source unchanged).
// area: the area's inclusive rectangle in source pixels; it is only read. Blur mode works on the area
//   widened by 10 pixels and clipped to the source, without storing that rectangle back, so the record
//   keeps the field's own area.
// opMask: the area's operation bits; bit 26 chooses blur mode.
// scale: source-to-field-image scale; box mode needs it positive and finite (else nothing happens).
void Mark_Aoi_Glyphs_In_Source(CImage& source, CImage& fieldImage, RECT* area, unsigned int* opMask,
                               float scale);
