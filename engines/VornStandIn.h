// Control record of the VORN OCR library stand-in ("VORNOcr64.dll"), found by its test entry
// "VornStandInControlRecord". Without a script the stand-in reads the image with libtesseract, allowing
// the characters enabled since the last "disable all" (none: nothing is read).
#pragma once

#include "StandInLog.h"

#include "QuindleOcr.h"

#include <string>
#include <vector>

namespace quindle::engines {

struct VornStandInControl {
    StandInLog log;
    std::wstring binFolder;
    bool allDisabled = false; // set by fnVornOCR_DisableAllChars
    std::wstring enabled;     // enabled since
    // The images of the last recognition: how many, and the first one's size and depth.
    int images = 0;
    int width = 0, height = 0, bitCount = 0;
    // When set, the results are these records and this text, and the count answered is count.
    bool scripted = false;
    std::vector<OCR_RES> records;
    std::wstring text;
    int count = 0;

    void Reset() {
        log.Clear();
        binFolder.clear();
        allDisabled = false;
        enabled.clear();
        images = width = height = bitCount = 0;
        scripted = false;
        records.clear();
        text.clear();
        count = 0;
    }
};

typedef VornStandInControl* (*VornStandInControlFn)();
constexpr const char* kVornStandInControlEntry = "VornStandInControlRecord";

} // namespace quindle::engines
