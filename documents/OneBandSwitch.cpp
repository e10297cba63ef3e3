// The process-wide one-band switch and its exported setter.
#include "state/OneBandSwitch.h"

#include "QuindleDocuments.h"

// A constant initialiser: the switch is false before any global constructor runs.
bool g_bProcessOneBandOnly = false;

void fnQuindle_SetProcessOneBandOnly(bool on) {
    g_bProcessOneBandOnly = on;
}
