// Process-wide settings and state of barcode reading that the readers share.
#pragma once

#include "CString.h"

// The start/stop check of linear readings; true at load, off only during
// fnQuindle_LocatBarCode1D_NoStartStop.
extern bool g_bCheckStartStop1D;
// The compact-PDF417 mode of the PDF417 reader (fnQuindle_EnableCompactPdf417); false at load.
extern bool g_bCompactPdf417;
// Symbology name of the last reading ("Pdf417" after a PDF417 attempt); empty at load.
extern CString g_LastBarcodeType;
