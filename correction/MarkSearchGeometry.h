// Geometry of the mark-to-letter passes: the mapping of a glyph box of a field image into the document
// coordinates in which the diacritic tags are kept, and the bottom line fitted under a field's glyphs with
// the capital heights over it, by which capitals read too short are turned into small letters.
#pragma once

#include "CString.h"
#include "QuindleIdentify.h"
#include "WinTypes.h"

struct OCR_RES;

// Border, in field-image pixels, that the field cutting leaves around a field: without kAoiOpEnlarged
// one margin for both axes, with it one per axis after the scale is undone. kAoiOpMinimaZones cuts a
// wider border.
constexpr int kFieldMargin = 14;
constexpr int kFieldMarginMinima = 19;
constexpr int kEnlargedMarginX = 6;
constexpr int kEnlargedMarginY = 7;
constexpr int kEnlargedMarginMinimaX = 11;
constexpr int kEnlargedMarginMinimaY = 12;

// The document-image box of a glyph: each coordinate of the glyph box less the field image's border
// plus the field origin (left for x, top for y). With kAoiOpEnlarged in the mask the coordinates are
// first divided by scale and rounded (integer part of value / scale + 0.5). All four coordinates move
// by the same offset, so the box keeps its size (divided by the scale when enlarged). A scale that is
// not a positive number is taken as 1. *out receives the box, which is also returned.
RECT MapGlyphToSearchBox(const OCR_RES* glyph, int originX, int originY, AOI_OperationMasks mask, RECT* out,
                         float scale);

// Mean height over the field's bottom line of the glyphs coded A-Z; 0 when there are none. The bottom
// line runs through the glyphs' bottom centres: the pairwise dominant slope and the mode intercept.
float MeanCapitalHeight(const OCR_RES* glyphs, int n);
// The largest height over the same bottom line among the glyphs coded A-Z; 0 when there are none (or
// for n < 1).
float TallestCapitalHeight(const OCR_RES* glyphs, int n);

// In a field that holds more small letters than capitals (capitals + 1 < Latin letters), every glyph
// coded A-Z or '7' whose box height is at most 0.8 of the tallest capital's height over the bottom line
// becomes lower case: '7' becomes 'i', a capital its small letter when that letter is among the allowed
// characters. Glyph code and text character are both set. Nothing changes for n < 1.
void LowerShortCapitals(CString& text, OCR_RES* glyphs, int n, const wchar_t* allowed);

// As LowerShortCapitals for the capitals inside words. Hmax is the tallest capital's height over the
// bottom line and Ht that capital's bottom - top. A capital at index i >= 1 whose text character at
// i - 1 is not a space and whose small letter is allowed becomes that letter (glyph and text) when its
// bottom - top hb lies at least 0.1 Hmax under Hmax or at least 0.2 Hmax under Ht.
void LowerShortCapitalsInWords(CString& text, OCR_RES* glyphs, int n, const wchar_t* allowed);
