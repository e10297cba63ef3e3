// The passport reading's last template name and issuing-state code.
#include "documents/PassportGlobals.h"

#include "QuindleDocuments.h"

#include "InitOrder.h"

CString g_lastPassportTemplateName QUINDLE_INIT_ORDER(QUINDLE_ORDER_DOCUMENTS + 1);
wchar_t g_StateCode[4] = {};

void SetLastPassportTemplateName(const wchar_t* name) {
    g_lastPassportTemplateName = CString(name);
}

void SetStateCode(const wchar_t* code) {
    bool ended = !code;
    for (int i = 0; i < 3; ++i) {
        // The flag latches at the first zero and the short-circuit stops later characters being
        // read, so L"AB" gives A, B and 0, and a null pointer clears all three places.
        ended = ended || code[i] == 0;
        g_StateCode[i] = ended ? 0 : code[i];
    }
}

wchar_t* fnQuindle_GetStateCodeP() {
    return g_StateCode;
}
