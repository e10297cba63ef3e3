// The current document's group and state indices and the glyph-scale getter.
#include "DocumentGlobals.h"

#include "state/IdentifyGlobals.h"

int g_docGroup = -1;
int g_docState = -1;
int g_passportState = -1;

int fnQuindle_GetGliphsScale() {
    return g_nGliphsScale;
}
