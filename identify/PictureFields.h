// The last phase of the location run: the fields that hold no text (photos, signatures, barcodes, marks)
// cut, framed and recorded; the wipe image of the re-readable fields; the drawing of the result.
#pragma once

#include "ContourRecords.h"

#include "CImage.h"
#include "CString.h"

// The four corners of a Spanish card's signature rectangle (left-top, right-top, right-bottom, left-bottom);
// all -1 when none was kept.
struct SIGNATURE_CORNERS {
    F_POINT corner[4] = {{-1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, -1.0f}, {-1.0f, -1.0f}};
};

// Cuts each non-text field of the selected template from image (the working copy work for any card but a
// Spanish one, which keeps its own), writes it into the results folder as "<name>.bmp" and adds its
// picture record; then writes the wipe image when it is switched on, and draws the segmentation and the
// template into image when draw is set. image becomes the working copy unless spanish.
void AddPictureFields(CImage& image, const CImage& work, bool spanish, const SIGNATURE_CORNERS& signature,
                      int draw);

// The stored wipe path as one run leaves it, and whether that run writes the wipe image: the path loses
// its extension (a path without '.' becomes empty); a stem longer than 6 characters that does not end in
// "_WipeF" gets "_WipeF.jpg" and is written.
bool NextWipePath(CString& stored);
