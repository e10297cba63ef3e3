// The medical-card pipeline's flags.
#include "documents/MedicalCardGlobals.h"

#include "QuindleDocuments.h"

bool g_bMedicalImageZoomed = false;

bool IsMedicalImageZoomed() {
    return g_bMedicalImageZoomed;
}
