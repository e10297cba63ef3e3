// The global histogram transformer object, reset by the identification pipeline before each template
// location.
#pragma once

#include "QuindleColour.h"

extern CImgTransHisto g_ImgTransHisto;
