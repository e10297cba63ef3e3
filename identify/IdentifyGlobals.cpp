// The identification pipeline's shared settings and band images.
#include "state/IdentifyGlobals.h"

#include "QuindleIdentify.h"
#include "imaging/edges/Canny.h"

#include "EntryGuard.h"
#include "InitOrder.h"

int g_nGliphsScale = 1;
float g_fLastRotationAngle = 0.0f;
float g_fIdFineAngle = 0.0f;
bool g_bLastAnglesValid = false;
int g_nConnectedDevice = 0;

// The global work images come eighth among the identification objects (after the template matcher,
// banks, template reader, validation, UV, area table and last-template record).
CImage g_bandImg[3] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = {CImage(1, 1, 8), CImage(1, 1, 8),
                                                                      CImage(1, 1, 8)};
CImage g_workImg QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = CImage(1, 1, 8);
CImage g_LastImage QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = CImage(1, 1, 8);

void fnQuindle_SetGliphsScale(int scale) {
    QUINDLE_GUARDED_ENTRY_VOID("SetGliphsScale", [&] { g_nGliphsScale = scale; });
}

void fnQuindle_SetPreventRepeatContoursSw(bool on) {
    QUINDLE_GUARDED_ENTRY_VOID("SetPreventRepeatContoursSw", [&] { g_Canny.SetPreventRepeatContoursSw(on); });
}

// The wipe path is one of the default path and file-name tables, which come ninth.
CString g_wipeImagePath QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 9);
bool g_bWipeImage = false;

void fnQuindle_WipeImageData(CString path, bool wipe) {
    QUINDLE_GUARDED_ENTRY_VOID("WipeImageData", [&] {
        if (wipe && path.IsEmpty()) {
            g_bWipeImage = !g_wipeImagePath.IsEmpty();
            return;
        }
        g_wipeImagePath = path;
        g_bWipeImage = wipe;
    });
}
