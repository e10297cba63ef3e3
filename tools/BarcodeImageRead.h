// The barcode host's reading of an image, shared with its fuzz target: the whole-image location armed
// for linear symbols and PDF417 alike, the results of the barcode store, and, when it finds nothing,
// the whole image read by the linear reader as it stands and upside down.
#pragma once

#include "CBarCode1D.h"
#include "QuindleBarcodes.h"

#include "CImage.h"
#include "CString.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quindle_tools {

struct FoundBarcode {
    std::string format;
    std::string text;
    bool operator==(const FoundBarcode& o) const { return format == o.format && text == o.text; }
};

// The whole-image linear reading of the grey image turned by quarterTurns; false when nothing was read.
inline bool readTurnedBarcode(const CImage& grey, int quarterTurns, FoundBarcode& found) {
    CImage img = grey;
    if (quarterTurns && !img.Rotate90ClockWise(quarterTurns))
        return false;
    try {
        CBarCode1D reader(img);
        const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
        if (reader.BarCode1D_exist(img, all, true) != 2)
            return false;
        CString text = reader.m_Text;
        text.Trim();
        found = FoundBarcode{reader.m_Type.ToUtf8(), text.ToUtf8()};
        return !found.text.empty();
    } catch (const Barcode1DAllocationT&) {
        std::fprintf(stderr, "image too large to read\n");
    } catch (const Barcode1DErrorT&) {
        std::fprintf(stderr, "the reader could not be made\n");
    }
    return false;
}

// The symbols of img (made 8-bit grey or 24-bit colour first); false, with symbols empty, for a depth
// the location does not read and that does not convert (the bits then).
inline bool readBarcodeImage(CImage& img, std::vector<FoundBarcode>& symbols, int& bits) {
    symbols.clear();
    bits = img.GetBitCount();
    // The location reads 8-bit grey and 24-bit colour images.
    if (img.GetBitCount() != 8 && img.GetBitCount() != 24 &&
        (!img.DitherTo24Bit() || img.GetBitCount() != 24))
        return false;
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(img, 0, false);
    CString code, type;
    int kind = 0;
    while (fnQuindle_GetNextBarcode(code, type, kind)) {
        CString text = code;
        text.Trim();
        symbols.push_back(FoundBarcode{type.ToUtf8(), text.ToUtf8()});
    }
    // An image that is little more than one linear symbol holds no section for the location: it is read
    // whole, as it stands and upside down.
    if (symbols.empty() && (img.GetBitCount() == 8 || img.ColorToGray()))
        for (int turns : {0, 2}) {
            FoundBarcode f;
            if (readTurnedBarcode(img, turns, f) &&
                std::find(symbols.begin(), symbols.end(), f) == symbols.end())
                symbols.push_back(std::move(f));
        }
    return true;
}

} // namespace quindle_tools
