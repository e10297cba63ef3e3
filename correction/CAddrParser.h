// The street-line repair of US driving licences: an over-wide glyph split or replaced by cutting the
// field image at its thinnest column and reading the field again, and the street suffix at the end of the
// line ("RD", "ST", "DR" and their misreadings) normalised, with what the OCR added after it dropped.
#pragma once

#include "QuindleCorrection.h"

class CImage;

class CAddrParser {
public:
    CAddrParser() = default;
    virtual ~CAddrParser() = default;

    // SplitWideGlyph when mask holds 0x20000 (re-reading allowed), then FixStreetSuffix. fieldName is the
    // field's name in 8-bit characters.
    void Parse(CImage& image, const char* fieldName, const wchar_t* charSet, CString& text, OCR_RES* glyphs,
               int& count, AOI_OperationMasks mask);
    // Repeatedly takes the widest glyph (other than a space, 'W' or 'M') wider than 1.5 times the average
    // letter or digit, whitens two columns at its thinnest column in the field image (two-level: 0 ink,
    // anything else background; rows 0 to height - 2), writes the image over "<results folder><field
    // name>.bmp" and reads it again: a new reading that holds two glyphs within the glyph's box splits
    // it (count + 1), one glyph of another code there replaces it. Stops when a step finds nothing, when
    // the array (512 records) is full, after 32 rounds, or when the text's length is not the count. The
    // field image and its file keep the cut columns.
    void SplitWideGlyph(CImage& image, const char* fieldName, const wchar_t* charSet, CString& text,
                        OCR_RES* glyphs, int& count);
    // The first suffix row that applies: " RD ", " ST ", " DR " followed by at most one letter or digit
    // leaves the line ending in the suffix; " RO ", " OR " the same with the suffix put right; a line
    // ending in " RO" or " OR" gets " RD" or " DR". A suffix followed by two or more letters or digits
    // leaves the line as it is.
    void FixStreetSuffix(CString& text, OCR_RES* glyphs, int& count);
    // count becomes the text's length and record i takes text character i as its code (boxes stay). The
    // records past the old count (up to 512) are copies of the last record given; a longer text is cut.
    void SetGlyphCodes(CString& text, OCR_RES* glyphs, int& count);
};
