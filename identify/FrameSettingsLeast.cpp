// The results folder and the machine type, the two settings card frame detection reads.
#include "IdentifySettings.h"

#include "QuindleIdentify.h"

#include "EntryGuard.h"
#include "InitOrder.h"

// The folder is one of the default path and file-name tables, which come ninth among the identification
// objects.
CString g_resultsFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9) = L"\\results\\";

namespace {
int g_machineType = 0;
} // namespace

int fnQuindle_GetMachineType() {
    return QUINDLE_GUARDED_ENTRY("GetMachineType", 0, [&] { return g_machineType; });
}

void fnQuindle_SetMachineType(int type) {
    QUINDLE_GUARDED_ENTRY_VOID("SetMachineType", [&] { g_machineType = type; });
}
