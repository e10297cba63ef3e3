// Process-wide settings, state and result store of barcode reading, shared by the readers and set by the
// host through the exported setters of QuindleBarcodes.h. All of it lives from load to unload and is
// unguarded: the library serves one caller at a time.
#pragma once

#include "QuindleBarcodes.h"

#include "CRect.h"
#include "CString.h"
#include "MfcCollections.h"

// Copied into every new linear reader, which interprets it (CheckSumForBarCode1D); 2 at load.
extern BARCODE_CHECKSUM_STATUS g_ChecksumStatus1D;
// The start/stop check of linear readings; true at load, off only during
// fnQuindle_LocatBarCode1D_NoStartStop.
extern bool g_bCheckStartStop1D;
// Linear and PDF417 readings retry on the image turned a quarter; true at load.
extern bool g_bRotateBarcode;
// Colour images are read on their red plane only; false at load.
extern bool g_bUseRedOnly;
// Stored only; no reading looks at it.
extern bool g_bA4BarcodeMode;
// Whole-image barcode location reads no section once set; nothing clears it.
extern bool g_bBarcodesIgnore;
// 0 lets every linear decoder run; 1 to 5 limits the forward decoding pass to that decoder.
extern int g_Barcode1DSymbology;
// Linear decoder preferences: digits only, no digits.
extern bool g_bBarcode1DDigitsOnly;
extern bool g_bBarcode1DNoDigits;

// Symbology name of the last reading ("Pdf417" after a PDF417 attempt); empty at load.
extern CString g_LastBarcodeType;
// True only during the presence test of a linear barcode.
extern bool g_bPossibleOnly1D;
// The last reading found its symbol upside down.
extern bool g_bBarcodeUpsideDown;
// Null, or the caller's line list of a diagnostic PDF417 reading.
extern CStringArray* g_pBarcodeDebugLines;

constexpr int kMaxBarcodeResults = 10;

// The last results of a whole-image barcode location, walked by fnQuindle_GetNextBarcode.
struct BARCODE_RESULTS {
    CString code[kMaxBarcodeResults];
    CString type[kMaxBarcodeResults];   // a copy of g_LastBarcodeType when the result was stored
    INT32 kind[kMaxBarcodeResults];     // 1 clean, 8 check failed, 4 found without text
    CRect rect[kMaxBarcodeResults];     // in the section image it was read from
    INT32 rotation[kMaxBarcodeResults]; // a BarcodeOrientationT
    INT32 readIndex;                    // next slot handed out
    INT32 count;                        // valid slots, 0..10
    bool autoCompute;                   // armed by fnQuindle_SetAutoComputeBarcodes
};

extern BARCODE_RESULTS g_BarcodeResults;

// Empties the slots in use (code, type, rectangle and kind; rotations keep their values) and sets the
// read index and the count to 0.
void ResetBarcodeResults();
// Stores a PDF417 reading of the whole-image location (kind 1 clean, 8 check failed, 4 or 40 found
// without text): into the slot that already holds a PDF417 result when it is better than that one (a
// reading over an unread one, a found one over none), its text replacing the older text, else into the
// next free slot. text holds length characters; NUL-separated pieces join. A reading (kind 1 or 8) keeps
// the rectangle's rotation: 1 for a vertical rectangle, and 2 more for a symbol read upside down.
void StorePdf417Result(const wchar_t* text, int length, int kind, const RECT& rect, int rotation);
// Stores a linear reading of the whole-image location into the next free slot when it has a text (kind
// above 0 other than 4, found without text); rotation is 1 for a vertical rectangle, and 2 more is added
// for a symbol read upside down. The rotation of the next free slot is cleared either way.
void StoreLinearResult(const wchar_t* text, int length, int kind, const RECT& rect, int rotation);
