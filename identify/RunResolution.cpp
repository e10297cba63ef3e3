// The input resolution of the last template location run.
#include "identify/RunResolution.h"

int g_runInputDpiX = 0;
int g_runInputDpiY = 0;

void SetRunInputResolution(int dpiX, int dpiY) {
    g_runInputDpiX = dpiX;
    g_runInputDpiY = dpiY;
}
