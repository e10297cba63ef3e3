// Internal steps of the single-barcode readers shared with the whole-image location.
#pragma once

#include "CImage.h"

// target becomes source with every row y from 2^k / 2 on the mean of the 2^k rows around it (rows y -
// 2^(k-1) .. y + 2^(k-1) - 1, a running column sum shifted right by k); k = 0, or an image lower than
// 2^k + 1 rows, gives a plain copy.
void SmoothBarcodeRows(const CImage& source, CImage& target, int k);
// Fills the band images with the planes of image: an 8-bit image is copied into the first (1), a 24-bit
// image split into red, green and blue (3); any other depth gives 0.
int PrepareBarcodePlanes(CImage& image);
