// The vehicle-document pipeline's plane work images.
#include "VehicleDocGlobals.h"

#include "InitOrder.h"

CImage g_PlaneGlyphImages[3] QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS +
                                                1) = {CImage(1, 1, 8), CImage(1, 1, 8), CImage(1, 1, 8)};
