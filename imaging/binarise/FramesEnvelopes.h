// Internal steps of the frame removal: the peak finder of dark-pixel profiles and the flood fill that
// erases a dark region.
#pragma once

#include "CImage.h"

namespace quindle::binarise {

// Peaks of a profile of n counts: a positive entry with nothing greater within 3 indices and nothing
// greater or equal at 4 to 7 indices on either side. Each peak goes to the current slot of values and
// positions, which advances up to maxPeaks - 1 and then keeps being overwritten; three indices after a
// peak are skipped. Returns the final slot index (the number of peaks when fewer than maxPeaks).
int FindProfilePeaks(const int* profile, int n, int* values, int* positions, int maxPeaks);

// Sets (x, y) and every dark pixel (below 128) 4-connected to it to 255 in an image of one byte per
// pixel. Nothing happens when (x, y) is outside the image or not dark.
void ClearDarkRegion(CImage& img, int x, int y);

} // namespace quindle::binarise
