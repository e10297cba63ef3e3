// The input resolution of the last template location run: the document image's horizontal and vertical
// DPI as the run found them, before it set the image to 300 DPI. The medical-card reader scales its
// templates to it.
#pragma once

// Both 0 at load (no run yet): the medical-card reader then reads nothing.
extern int g_runInputDpiX;
extern int g_runInputDpiY;

// The location run records the image's resolution here as it starts.
void SetRunInputResolution(int dpiX, int dpiY);
