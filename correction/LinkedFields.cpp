// The linked-field pass. No fixer of this library completes fields from one another yet, so a reading
// comes back as it was given.
#include "QuindleCorrection.h"

bool fnQuindle_FixLinkedFields(int /*area*/, wchar_t* /*fieldName*/, CString& /*text*/,
                               const wchar_t* /*enChars*/, OCR_RES* /*glyphs*/, int& /*count*/,
                               RECT /*fieldRect*/, AOI_OperationMasks /*mask*/, unsigned short /*options*/,
                               unsigned char* /*extra*/) {
    return false;
}
