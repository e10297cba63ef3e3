// The character-box file of the Tesseract process ("output.rects.txt"): one line per non-space character
// of the recognised text, in text order, whose first four space-separated fields are the left, top,
// right and bottom of the character's box in pixels of the field image.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

#include <cstdio>

// Lines are read in pieces of at most 999 bytes, as the process interface has always read them (a longer
// line counts as several). The pieces are matched to records 0 .. count - 1 in order, passing over the
// records whose character in text is a space; each matched record gets its character from text,
// confidence 1.0 and the box from its line, a field being read as a decimal integer (an optional sign
// and the leading digits, 0 when there are none, saturated at the record's 16-bit range). Reading ends
// at the end of the file or when the records are used up. Returns the number of records matched.
// Throws std::invalid_argument at a piece with fewer than four fields; the records matched before it
// keep their boxes, and the file is left open for the caller to close.
int ReadTesseractBoxes(std::FILE* file, const CString& text, OCR_RES* records, int count);

// The decimal reading of one field: optional sign, then the leading digits; 0 when there are none.
long long ReadBoxField(const char* field);
