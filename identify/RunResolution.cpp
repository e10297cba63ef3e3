// The input resolution recorded as the location run records it.
#include "identify/RunResolution.h"

void SetRunInputResolution(int dpiX, int dpiY) {
    g_nInputDpiX = dpiX;
    g_nInputDpiY = dpiY;
}
