// Car-plate reading behind an opaque handle: plate chains located in the contour store, one filled
// black-on-white glyph image per plate, and the digits read by the OCR front and checked against the
// holes of a fresh contour analysis of the glyph image.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "QuindleOcr.h"

#include <vector>

struct CarPlatesHandle {
    CImage work;                  // 8-bit grey copy of the input (with drawing: the plate marks)
    std::vector<CImage> glyphs;   // one glyph image per plate
    bool located = false;         // a locate stage has run on this handle
    int count = 0;                // plates found, then plate chains prepared
    std::vector<CString> results; // one text per plate, empty when the plate gave no OCR result
    CString folder;               // the OCR folder given at creation
};

// The stages, as the detector runs them.
void LocateCarPlates(CarPlatesHandle& h, CImage& img, bool draw);
// False when no locate ever ran; true (nothing done) with no plate.
bool PrepareCarPlateGlyphs(CarPlatesHandle& h);
void ReadCarPlates(CarPlatesHandle& h);

// Fills glyph image g (outlines below 250 on 255) into ink for the regions of a character's height:
// regions of the light pixels are grown row by row, joined where their widest rows are alike, regions
// touching the border or enclosed by another are dropped, and a region becomes ink (0) when its rows
// lie strictly between 0.75 and 1.5 lineHeight; everything else is 255. Rows above the last split row
// before topLine and from the first split row at or below topLine + lineHeight down are cleared.
// groups, when given, receives the label image (labels modulo 256). Labels are 16-bit: up to 65,535
// regions fill right; past that further light pixels stay unlabelled (paper).
void FillPlateGlyph(CImage& g, int lineHeight, int topLine, CImage* groups);

// The digit rule of the correction: h occupied hole slots, holeRatio the first hole's height over the
// glyph's. A holeless '6' is '4'; a '6' or '9' with one hole taller than 0.6 of the glyph is '0'.
wchar_t PlateDigitRule(wchar_t c, int holes, float holeRatio);

// The correction of one plate text against its glyph image (contour store buffer 1 re-used): OCR glyphs
// with no clean chain under them are removed (a space appended), and confirmed digits pass the rule.
void CorrectPlateText(CString& text, OCR_RES* glyphs, int n, CImage& glyph);
