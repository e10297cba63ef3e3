// The medical-card pipeline's flags.
#include "documents/MedicalCardGlobals.h"

bool g_bMedicalNeedScaleDown = false;
