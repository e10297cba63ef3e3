// The filter interface's kept images and current colour layer, shared with the pipelines that read them.
#pragma once

#include "CImage.h"

// The last input the host kept (fnQuindle_KeepImg); 1 x 1, 24-bit at load.
extern CImage g_orgImg;
// The last result kept by the filter interface and the pipelines; 1 x 1, 24-bit at load.
extern CImage g_resImg;
// A second result image that nothing writes; 1 x 1, 24-bit from load to unload.
extern CImage g_resImg2;
// Colour layer of the last layer selection, 0 red, 1 green, 2 blue; also the contour-store buffer of the
// text-location pipelines. 0 at load.
extern int g_curLayer;
