// Records of barcode reading that the contour store holds: bar lines and PDF417 codeword cells.
#pragma once

#include "WinTypes.h"

// One straight bar-line piece found on the contours of buffer 0.
struct SLine {
    float x1, y1, x2, y2;
    INT32 next;      // next line of the same bar group, -1 at the end
    BYTE state;      // 0 new, 1 valid, 2 absorbed, 3 first of a bar group, 4 member of a group, 5 candidate
    float slope;     // dy/dx for a horizontal line, dx/dy for a vertical line
    float intercept; // of the fitted line
    BYTE horizontal; // 1 horizontal, 0 vertical
    INT32 spot;      // the contour it came from
};

// One codeword cell of a PDF417 symbol grid; allocated with new by the reading driver and released
// with delete by CContours::Free_BarCode_Mem.
struct BARCODE_CW_ITEM {
    UINT32 widths;         // eight element widths in modules, one nibble each, first bar on top
    UINT32 edgeDistances;  // seven sums of adjacent widths, one nibble each, first on top
    UINT32 pattern;        // 17-module bar/space pattern, first module in bit 16, bars as 1
    INT16 codeword;        // 0 to 928, -1 for unread
    float confidence;      // share of the cell's scan lines that voted for the codeword
    UINT32 candWidths[32]; // packed widths of each candidate
    INT16 candCodewords[32];
    float candConfidences[32];
    INT16 candCount; // 0 to 32
    INT16 candCurrent;
    BYTE cluster;
    BYTE invalid; // 1 when the cell holds no usable codeword
};
