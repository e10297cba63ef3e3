// The cutting of a passport page's matched template fields into the table of areas of interest, shared
// by the passport template search and the MRZ-only road.
#pragma once

#include "CImage.h"
#include "QuindleIdentify.h"
#include "QuindleTemplates.h"

// How a road cuts its fields. The passport search: field height + 11, the colour cut from R widened by 2,
// all colour filters, long fields (over 800 pixels) turned by their own slope, the full pre-processing
// mask, the field's operation mask and F4 and extra bytes on the record. The MRZ-only road: height + 15,
// the colour cut from R itself, the black, red and blue filters only, every field turned by the document
// angle, fields of scale 2 doubled in size, the pre-processing mask of F2 bits 12 to 14 and 5 and F3
// bit 10 only, the operation mask 0x1000 for scale 2 (else 0), F4 0 and no extra bytes.
enum class PassportCutRoad { Passport, MrzOnly };

// Cuts every matched field of the matcher's working template (GlobalIdClass, after BuildFieldMatches)
// out of page (24-bit) into the table of areas of interest, which is emptied first: field image
// "<results><field>.bmp" and colour cut "<results><field>_color.bmp". meanSlope is the page's mean chain
// slope, angleDeg the document angle. Returns the operation mask of the last text field cut (0 for none).
AOI_OperationMasks CutPassportTextFields(CImage& page, float meanSlope, float angleDeg, PassportCutRoad road);
// The mark clean-up of a cut field's glyph image (8-bit) whose top-left corner lies at (r.left, r.top) of
// the page: with F3 bit 6 the tag candidates above the letters, with F3 bit 7 those below, cleared once
// per enabled plane (template flag bit 4: two-dot marks only above), at scale 2 for a field of F2 bit 7.
void ClearPassportFieldMarks(int fieldIndex, const FIELD_INFO& f, CImage& glyphs, const RECT& r,
                             int templateFlags);
// Appends the fields of the working template enabled for no plane, cut from source at the found offset
// (white where the rectangle leaves it) and written as "<results><field>.bmp", with the given mask.
void CutPassportNonTextFields(CImage& source, const CImage& page, AOI_OperationMasks mask);
