// What the template location run leaves for the field work, the colour filters and the readers that follow
// it: the kind of card by its state's name, the input resolution, the picture-frame mode, the background
// images of the planes and the untouched copy kept for the wipe image.
#pragma once

#include "CImage.h"

// Set from the state's name at every run: "France" and "Florida" exactly, "EuropHealth-IC" in any case
// (the last only set, never cleared, as the field work expects it to stay for the card's fields).
extern bool g_bFranceCard;
extern bool g_bFloridaCard;
extern bool g_bEuropeHealthCard;
// The image's horizontal and vertical resolution as the run found it, before it set 300 DPI; 0 at load.
extern int g_nInputDpiX;
extern int g_nInputDpiY;
// Mode of the photo-box detector of the picture fields: 0 at load, 5 from the first Spanish card on.
extern int g_nPicFrameMode;
// The background envelope of each plane (segmentation mode 0); 1 x 1, 8-bit at load.
extern CImage g_backgroundImg[3];
// The input image as the run received it, kept when the wipe image is switched on; 1 x 1, 24-bit at load.
extern CImage g_wipeSourceImg;
