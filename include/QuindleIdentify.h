// Exported settings of the document identification pipeline.
#pragma once

#include "QuindleExport.h"

// Stores the glyph scale of the pipelines (1 at load).
QUINDLE_API void fnQuindle_SetGliphsScale(int scale);
// The glyph scale stored by fnQuindle_SetGliphsScale.
QUINDLE_API int fnQuindle_GetGliphsScale();

// Sets the prevent-repeat switch of the library's Canny detector: with it on, a Canny run whose image,
// arguments and settings equal those of the last run into the same contour-store buffer keeps that run's
// spots instead of running again.
QUINDLE_API void fnQuindle_SetPreventRepeatContoursSw(bool on);
