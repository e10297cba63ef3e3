// Definitions of the kept images, built at load in the order input, result, second result.
#include "KeptImages.h"

#include "InitOrder.h"

CImage g_orgImg QUINDLE_INIT_ORDER(QUINDLE_ORDER_KEPT_IMAGES)(1, 1, 24);
CImage g_resImg QUINDLE_INIT_ORDER(QUINDLE_ORDER_KEPT_IMAGES + 1)(1, 1, 24);
CImage g_resImg2 QUINDLE_INIT_ORDER(QUINDLE_ORDER_KEPT_IMAGES + 2)(1, 1, 24);
int g_curLayer = 0;
