// The European country code of a health card's state field.
#include "documents/EuropStateCodes.h"

int FindEuropStateByCode(CString& /*fieldFile*/, CImage& /*fieldImage*/) {
    return -1;
}
