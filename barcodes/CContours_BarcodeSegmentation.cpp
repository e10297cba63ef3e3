// The barcode segmentation of the contour store: the edges of an image into buffer 0 and, for the crop
// detection, the marking of its linear-barcode bar lines.
#include "contours/CContours.h"

#include "imaging/edges/Canny.h"

#include "CImage.h"

bool CContours::Image_Segmentation_For_BarCode(CImage& img, unsigned char /*threshold*/, int& /*flags*/,
                                               bool mark1D) {
    const int bits = img.GetBitCount();
    if (img.GetWidth() <= 0 || img.GetHeight() <= 0 || (bits != 8 && bits != 24))
        return false;
    if (!bBarEdgesReady) {
        CImage source(img), magnitude, edges;
        g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, true, 4);
    }
    if (!mark1D)
        return false;
    Mark_1DBarcode_Spots(img.GetWidth(), img.GetHeight());
    return true;
}
