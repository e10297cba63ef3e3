// The barcode readers of this library decode no symbol yet: each finds nothing unless a seam installed
// by a caller (the tests) scripts what it finds. The seam also records every call with the arguments
// and settings the reader saw.
#pragma once

#include "CString.h"

#include <deque>
#include <string>
#include <vector>

enum class BarcodeReader { Linear, Pdf417 };

struct BarcodeReadCall {
    BarcodeReader reader;
    int width, height, bitCount; // the image handed over
    int capacity;                // the length on entry
    int mode;                    // linear: the mode argument
    int smoothing;               // linear: rows averaged 2^smoothing
    bool flag;                   // linear: the last argument; PDF417: direct
    bool checkStartStop;         // linear: the start/stop check during the call
    bool compact;                // PDF417: the compact mode during the call
};

// One scripted finding; the readers take them in order, one per call.
struct BarcodeFinding {
    std::wstring text;
    int kind = 1; // linear kind, PDF417 flags
    CString symbology = CString(L"Code128");
};

struct BarcodeReaderSeam {
    std::deque<BarcodeFinding> linear;
    std::deque<BarcodeFinding> pdf417;
    std::vector<BarcodeReadCall> calls;
};

// Null (the default): the readers find nothing and record nothing.
extern BarcodeReaderSeam* g_pBarcodeReaderSeam;
