// Two-level threshold of a small 8-bit image in place: ink becomes 0 and background 200. This library's
// own stand-in for the camera library's operation of the same name.
#pragma once

#include "CImage.h"

// The threshold lies midway between the darkest and the brightest value; an image whose value range is
// below minContrast holds no ink and becomes all background. Other depths and empty images are left
// unchanged.
void HillsVallysThreshold(CImage& img, int minContrast);
