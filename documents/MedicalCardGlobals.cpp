// The medical-card pipeline's flags.
#include "state/MedicalCardGlobals.h"

#include "QuindleDocuments.h"

bool g_bMedicalImageZoomed = false;

bool IsMedicalImageZoomed() {
    return g_bMedicalImageZoomed;
}
