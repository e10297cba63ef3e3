// The shipping-label line services a host calls beside the locator: the walk over the chains that the
// slope filter cancelled.
#include "QuindleDocuments.h"

#include "CContours.h"

#include "EntryGuard.h"

int fnQuindle_GetNextSloppyChain(int from, int buffer, int minChars, float minGradient, RECT& box,
                                 float& angle) {
    if (buffer < 0 || buffer > 3)
        return -1;
    return QUINDLE_GUARDED_ENTRY("GetNextSloppyChain", -1, [&] {
        return mainContours.GetSlopedChain(from, buffer, minChars, minGradient, box, angle);
    });
}
