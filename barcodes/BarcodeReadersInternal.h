// Internal steps of the single-barcode readers shared with the whole-image location.
#pragma once

#include "CImage.h"

// target becomes source with every row y from 2^k / 2 on the mean of the 2^k rows around it (rows y -
// 2^(k-1) .. y + 2^(k-1) - 1, a running column sum shifted right by k); k = 0, or an image lower than
// 2^k + 1 rows, gives a plain copy.
void SmoothBarcodeRows(const CImage& source, CImage& target, int k);
// A packed image (1 or 4 bits a pixel: a bilevel scan or fax) becomes an 8-bit grey image in place, through
// its palette, so that every reader takes it as it takes a grey image; other depths are left as they are.
void TakePackedAsGrey(CImage& image);
// Fills the band images with the planes of image: an 8-bit image is copied into the first (1), a 24-bit
// image split into red, green and blue (3); any other depth gives 0.
int PrepareBarcodePlanes(CImage& image);
// Draws the PDF417 state of the global contour store into an 8-bit image: palette entries 250 to 255 set
// to the diagnostic colours, the bar-spot chain lines of buffer 0 (253), the symbol's edges, rows and
// columns, and the module ticks of every cell.
void Draw_BarCode_Graphics(CImage& img);
// One attempt of the contour-store reader on an 8-bit plane (clamped to 249 in place, thresholded from
// its histogram): with flags 1 or 8 the decoded text is copied (at most length characters, length the
// number copied) and the answer is true; otherwise length becomes 0 and the answer is whether some
// reading was made (flags 4 or 8; 40, no area, is none).
bool ReadPdf417Plane(CImage& plane, wchar_t* text, int& length, int& flags);
// The direct form of fnQuindle_Locat2DBarCode: the plane search through the contour store.
bool Locat2DBarCodeByPlanes(CImage& image, wchar_t* out, int& length, int& flags);
