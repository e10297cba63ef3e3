// Shape tests of the field fixers: a doubtful glyph re-decided by its ink in the field image (8-bit grey,
// ink dark). A glyph is its OCR record: code and box in field-image pixels, right and bottom inclusive.
#pragma once

#include "QuindleIdentify.h"

class CImage;
struct OCR_RES;

// A pixel below this is ink; one at kLightGrey or above is background.
constexpr int kDarkGrey = 128;
constexpr int kLightGrey = 250;
// The tests look at the first 512 rows of a field image (fields are lower).
constexpr int kMaxGlyphRows = 512;

// For a glyph read as '3': when the right-most stroke is straight over the middle half of its height, the
// code becomes '1' (mask bit 0x800) or 'J'. Other glyphs, other depths than 8 bits and boxes outside the
// image are left as they are. Always false.
bool Fix3_AsJor1(CImage& field, OCR_RES& glyph, AOI_OperationMasks mask);
