// What the document auto-detection hands to the next template location run: whether to place the detected
// template by its signature instead of grading, whether to leave the infrared image out, the rectangle
// of the detected signature and the detected id; and the image kept by fnQuindle_FindID_KeepImg for the
// Europe file entry point.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

struct AUTO_DETECT_MARKS {
    bool useDetectedTemplate = false;
    bool noInfrared = false;
    RECT rect{0, 0, 0, 0};
    int id = -1; // -1 for none
};

// The marks left for the run, cleared as they are taken. Until the auto-detection records them there are
// none: the answer is always the default record.
AUTO_DETECT_MARKS TakeAutoDetectMarks();

// The image kept by the auto-detection for the Europe file entry point; 1 x 1, 24-bit at load.
extern CImage g_findIdKeptImg;
