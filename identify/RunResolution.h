// The input resolution of the last template location run (g_nInputDpiX, g_nInputDpiY of the run's
// globals): the document image's horizontal and vertical DPI as the run found them, before it set the
// image to 300 DPI. The medical-card reader scales its templates to it; both are 0 at load (no run yet),
// when the medical-card reader reads nothing.
#pragma once

#include "identify/LocateRunGlobals.h"

// Records a resolution as a location run would (for readers called without a run).
void SetRunInputResolution(int dpiX, int dpiY);
