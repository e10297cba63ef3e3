// What the document auto-detection hands to the next template location run: whether to place the detected
// template by its signature instead of grading (the chosen ID's name carries "AutoDetSign" and the
// marker number), whether to leave the infrared image out (the chosen ID's colour/IR bypass is not 0),
// the rectangle where the ID was found and the marker number; and the image kept by
// fnQuindle_FindID_KeepImg for the Europe file entry point.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

struct AUTO_DETECT_MARKS {
    bool useDetectedTemplate = false;
    bool noInfrared = false;
    RECT rect{0, 0, 0, 0};
    int id = -1; // marker number, -1 for none
};

// The marks of the last detection, cleared as they are taken: the next location run consumes them.
AUTO_DETECT_MARKS TakeAutoDetectMarks();
// The marks of a detection's best match (the default record when it found nothing).
void RecordAutoDetectMarks(const AUTO_DETECT_MARKS& marks);

// The image kept by the auto-detection for the Europe file entry point; 1 x 1, 24-bit at load.
extern CImage g_findIdKeptImg;
