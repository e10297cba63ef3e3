// The globals of the template location run.
#include "identify/LocateRunGlobals.h"

#include "InitOrder.h"

// Gives the location run's shared flags, numbers and images their load-time values; the images are
// constructed at one explicit place in the initialisation order, set by QUINDLE_INIT_ORDER.
bool g_bFranceCard = false;
bool g_bFloridaCard = false;
bool g_bEuropeHealthCard = false;
int g_nInputDpiX = 0;
int g_nInputDpiY = 0;
int g_nPicFrameMode = 0;
CImage g_backgroundImg[3] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = {CImage(1, 1, 8), CImage(1, 1, 8),
                                                                            CImage(1, 1, 8)};
CImage g_wipeSourceImg QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = CImage(1, 1, 24);
