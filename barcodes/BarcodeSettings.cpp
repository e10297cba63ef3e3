// The barcode options of the host: their globals with the values at load, and the exported setters.
#include "barcodes/BarcodeSettings.h"

#include "barcodes/CPdf417.h"

#include "InitOrder.h"

BARCODE_CHECKSUM_STATUS g_ChecksumStatus1D = BARCODE_CHECKSUM_REQUIRED;
bool g_bCheckStartStop1D = true;
bool g_bRotateBarcode = true;
bool g_bUseRedOnly = false;
bool g_bA4BarcodeMode = false;
bool g_bBarcodesIgnore = false;
int g_Barcode1DSymbology = 0;
bool g_bBarcode1DDigitsOnly = false;
bool g_bBarcode1DNoDigits = false;

// The only object of class type among these globals: its constructor has to run at load, so its
// place in the initialisation order is given explicitly, while the plain values around it are
// constants.
CString g_LastBarcodeType QUINDLE_INIT_ORDER(QUINDLE_ORDER_BARCODES);
bool g_bPossibleOnly1D = false;
bool g_bBarcodeUpsideDown = false;
CStringArray* g_pBarcodeDebugLines = nullptr;

void CheckSumForBarCode1D(BARCODE_CHECKSUM_STATUS status) {
    g_ChecksumStatus1D = status;
}

void fnQuindle_RotateBarcode(bool on) {
    g_bRotateBarcode = on;
}

void fnQuindle_UseRedOnlyForBarcode(bool on) {
    g_bUseRedOnly = on;
}

void fnQuindle_SetA4BarcodeMode(bool on) {
    g_bA4BarcodeMode = on;
}

// The flag shares a struct with the stored results; switching it leaves the slots, their count and
// the read index alone.
void fnQuindle_SetAutoComputeBarcodes(bool on) {
    g_BarcodeResults.autoCompute = on;
}

void fnQuindle_EnableCompactPdf417(bool on) {
    g_Pdf417.m_bCompactEnabled = on;
}

void fnQuindle_BarcodesIgnore() {
    g_bBarcodesIgnore = true;
}

// The symbology is stored before the preferences are checked, so a call with (3, true, true) still
// selects 3 but keeps both earlier digit flags.
void fnQuindle_SetBarcode1DPref(int symbology, bool digitsOnly, bool noDigits) {
    g_Barcode1DSymbology = symbology;
    if (digitsOnly && noDigits)
        return;
    // Written as a pair, so this setter never leaves both true; passing false twice lifts the
    // restriction.
    g_bBarcode1DDigitsOnly = digitsOnly;
    g_bBarcode1DNoDigits = noDigits;
}

void fnQuindle_BarcodeNullReplace(char c) {
    g_Pdf417.SetNullReplace(c);
}
