// Internal shape tests and the date repair of the US state fixers. Glyphs are OCR records over the field
// image (8-bit grey, ink dark); L, T, R, B are the box edges, right and bottom inclusive. Pixels outside
// the image read as light.
#pragma once

#include "QuindleCorrection.h"

class CImage;

// Re-decides a 'U' or 'V' by the width of its ink at the bottom: the rows from the last inked row up by
// three quarters of the two stroke widths, against the merged bottom's height times the glyph's width.
// Over 0.6 gives 'U', under 0.4 'V'. True when the record's code changed.
bool FixU_V_ByBottomWidth(const CImage& image, OCR_RES& glyph);
// A '6' told from a '5' by its contour, followed from the upper left of the box: false when the contour
// neither climbs back steeply (the open top of a '5') nor rises on its way right. Lightens (to 245) the
// isolated dark pixels of the box in the image first, and leaves them so. A contour too short to follow
// gives true.
bool bIsTrueSixByContour(CImage& image, const OCR_RES& glyph);
// Fewer than two rows of the upper half hold no dark pixel in the right half of the box.
bool bHasUpperRightInk(const CImage& image, const OCR_RES& glyph);
// False for the shape of a '5': a dense left stem in the upper third, a top bar across the box and three
// strokes down the centre column; true otherwise.
bool bIsFloridaSixShape(const CImage& image, const OCR_RES& glyph);
// The characters of word found in text (each counted once per occurrence in word), divided by the text's
// length, are at least one half; an empty text gives false.
bool bTextHoldsHalfOf(const CString& text, const char* word);
// A month/day/year date with slashes at 2 and 5: a missing slash read as '1' or '7' or dropped is put
// back, then a month, day or year out of range has its likely misread digit repaired, and the text and
// codes become "m/d/y" of the three parts. Records added past the count given are copies of the last
// record given (at most 512 records). Nothing for a count below 1 or a text of another length than the
// count. The image and mask are not read.
void FixUSDate(CImage& image, const wchar_t* fieldName, CString& text, OCR_RES* glyphs, int& count,
               AOI_OperationMasks mask);
