// Exported contour entry points: thresholding and segmentation of images into the global contour store
// mainContours, and the drawing of its results.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"

// Cuts the 8-bit img at threshold t (the contour store's cut; other depths only record the image size).
QUINDLE_API void Image_Threshold(CImage& img, unsigned char t);

// Contours of the 8-bit img at level t into buffer 0 (spots of at least minArea pixels); img becomes a
// picture of the result: grey levels cut at 249, paths of holes in 254 (yellow), the others in 255 (cyan).
// Other depths collect nothing; img is only recoloured.
QUINDLE_API void Image_Segmentation(CImage& img, unsigned char t, int minArea);

// Contours of img at level t into buffer 0; every spot becomes a horizontal-line piece (Kind 7) and the
// pieces are linked into horizontal runs (CContours::Locate_HLines_Chains: the first spot of a run of 5 or
// more gets Kind 10). img itself receives the tag layer and then the spots of Kind 7 drawn in 254 and
// 255. n is not used.
QUINDLE_API void Image_Segmentation_For_yGrad(CImage& img, unsigned char t, int n);

// One colour plane: contours of the 8-bit img at level t into buffer buf (spots of at least 10 pixels),
// then its character chains. img is not changed. A buffer index outside 0..3 does nothing.
QUINDLE_API void Image_Segmentation_Col(CImage& img, int buf, unsigned char t);

// Card frames: img gets a light frame of 3 pixels, then one collection pass into buffer buf per entry of
// levels up to the first entry that is not positive (the first pass clears the buffer, each further one
// appends; the collection's size filter takes minArea and an eighth of the image's width and height).
// With draw, the spots of buf are drawn over img in 254 and 255. A buffer index outside 0..3 or a null
// levels does nothing.
QUINDLE_API void Image_Segmentation_For_Frame(CImage& img, int buf, int* levels, int minArea, bool draw);

// Debug picture of buffer buf of the store. 8-bit img: mode 2 draws all contours (254 holes, 255 others),
// other modes the character chains (Draw_Characters_Chain with colour 253 and the mode); palette entries
// 253 to 255 are set. 24-bit img: the boxes of the valid chains of buffers 0, 1, 2 in red, green, blue.
// Other depths: nothing; on 8-bit images a buffer index outside 0..3 only sets the palette.
QUINDLE_API void Draw_Segmentation_Res(CImage& img, int buf, int mode);
