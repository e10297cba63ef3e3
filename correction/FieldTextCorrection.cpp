// The entry of the field-text correction through which every field read of a location run passes.
#include "QuindleCorrection.h"

#include "identify/AoiTable.h"

#include "EntryGuard.h"

void fnQuindle_FixFldText_AddDiacritics(int /*area*/, wchar_t* /*fieldName*/, CString& /*text*/,
                                        const wchar_t* /*enChars*/, OCR_RES* /*glyphs*/, int& /*count*/,
                                        RECT /*fieldRect*/, AOI_OperationMasks /*mask*/,
                                        unsigned short /*options*/, unsigned char* /*extra*/) {
    QUINDLE_GUARDED_ENTRY_VOID("FixFldText_AddDiacritics", [&] { g_bTemplateProcess = false; });
}
