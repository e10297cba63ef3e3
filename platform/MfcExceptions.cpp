// The framework's exceptions.
#include "MfcExceptions.h"

#include <cwchar>

BOOL CException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxChars == 0)
        return FALSE;
    // wcsncpy writes no terminator when the message has maxChars - 1 characters or more, so the
    // last place is set separately; longer text is cut.
    std::wcsncpy(buffer, message(), maxChars - 1);
    buffer[maxChars - 1] = L'\0';
    return TRUE;
}

void AfxThrowMemoryException() {
    throw new CMemoryException;
}

void AfxThrowInvalidArgException() {
    throw new CInvalidArgException;
}
