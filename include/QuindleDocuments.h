// Exported interface of the page-layout and other-document readers.
#pragma once

#include "QuindleExport.h"

// ---- One-band processing
// Sets the process-wide one-band switch (false at load; it stays as set until the next call). With it
// on, the receipt search reads a single grey band, and the vertical-line cleaning of the contour store
// cleans buffer 0 only. Does nothing else.
QUINDLE_API void fnQuindle_SetProcessOneBandOnly(bool on);
