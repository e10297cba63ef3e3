// Barcodes drawn from the modules that libzint encodes, into an 8-bit image; linear ones: symbology and its
// options, module width in pixels (fractional widths are drawn with grey edge pixels), quiet zone, no
// human-readable text, optionally blurred or turned.
#pragma once

#include "CImage.h"

#include <string>
#include <utility>
#include <vector>

namespace zint_symbols {

struct Symbol {
    int symbology = 0; // a BARCODE_ value of zint.h
    std::string data;  // bytes handed to the encoder
    int option2 = 0;   // symbology option 2 of zint (a check character for Code 39 with 1)
    int inputMode = 0; // DATA_MODE (0) or GS1_MODE of zint
    int option1 = -1;  // symbology option 1 of zint (the PDF417 error-correction level); -1 leaves zint's
                       // default
};

struct Drawing {
    float modulePx = 3;    // width of one module
    int quietModules = 12; // light modules on each side
    int barHeightPx = 80;
    int marginPx = 16;     // light rows above and below
    int ink = 20;          // grey of the bars
    int paper = 235;       // grey of the spaces and margins
    float blurSigma = 0;   // Gaussian blur of the drawing, in pixels; 0 for none
    float inkSpreadPx = 0; // every bar drawn this much wider (half on each side), its spaces narrower
    int quarterTurns = 0;  // clockwise quarter turns of the finished image
    float turnDeg = 0;     // then a turn by this angle (counter-clockwise), white outside
};

// The modules of the symbol's first row, true for a bar; empty when zint refuses the data (error then
// holds its message).
std::vector<bool> encodeModules(const Symbol& symbol, std::string* error = nullptr);
// The modules drawn as an 8-bit image; an empty image when zint refuses the data.
CImage drawModules(const std::vector<bool>& modules, const Drawing& drawing = Drawing());
CImage drawSymbol(const Symbol& symbol, const Drawing& drawing = Drawing(), std::string* error = nullptr);

// A stacked symbol (PDF417) with all its rows: whole-pixel modules, each row rowHeightPx tall.
struct MatrixDrawing {
    int modulePx = 3;
    int rowHeightPx = 9;
    int quietModules = 2; // light modules on every side
    int ink = 20;
    int paper = 235;
};
// The rows of modules of the symbol (true for a bar); empty when zint refuses the data.
std::vector<std::vector<bool>> encodeRows(const Symbol& symbol, std::string* error = nullptr);
CImage drawMatrixSymbol(const Symbol& symbol, const MatrixDrawing& drawing = MatrixDrawing(),
                        std::string* error = nullptr);

} // namespace zint_symbols
