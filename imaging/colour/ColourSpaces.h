// Pixel conversions between RGB and the HSV, HLS, CIE XYZ and L*a*b* colour spaces. RGB2HSV, which the
// class table shares, is declared in ColorClasses.h. HSV and HLS components are all on 0..255 scales.
#pragma once

#include "WinTypes.h"

namespace quindle::colour {

// Inverse of RGB2HSV. The inverse hue scale is 42.6 per sextant against the forward 42.51, so a round
// trip may move the hue slightly.
void HSV2RGB(float& red, float& green, float& blue, float hue, float saturation, float value);

// Lightness and saturation of the double-hexcone model; a grey has saturation 0 and the undefined hue
// 170.
void RGB2HLS(float red, float green, float blue, float& hue, float& lightness, float& saturation);
float HueToRGB(float m1, float m2, float hue);
void HLS2RGB(float& red, float& green, float& blue, float hue, float lightness, float saturation);

// sRGB (D65) to CIE XYZ on a 0..100 scale and back; XYZ2RGB rounds and clamps to 0..255.
void RGB2XYZ(BYTE red, BYTE green, BYTE blue, double& X, double& Y, double& Z);
void XYZ2RGB(double X, double Y, double Z, BYTE& red, BYTE& green, BYTE& blue);

// CIE XYZ to L*a*b* with the D65 white (95.047, 100, 108.883) and back.
void XYZ2Lab(double X, double Y, double Z, double& L, double& a, double& b);
void Lab2XYZ(double L, double a, double b, double& X, double& Y, double& Z);

} // namespace quindle::colour
