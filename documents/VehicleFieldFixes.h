// The glyph-level steps of the UK and German vehicle-document field fixers. Each works on one field
// record (glyph i and text character i describe the same glyph) and returns whether it changed a glyph,
// unless said otherwise; the text is brought back in line by RebuildFieldText.
#pragma once

#include "QuindleOcr.h"

namespace quindle::vehicle_fixes {

// Removes glyph i (the later glyphs move down one place); nothing for an index out of range.
void RemoveGlyph(OCR_SEG_RESULTS& rec, int i);
// The text becomes the sequence of the glyph codes, every code kept as it is (so Ł, Č and € survive).
void RebuildFieldText(OCR_SEG_RESULTS& rec);

// The printed label (such as "C.1.2") in front of a UK address line: found within the first six glyphs
// before the first other letter or digit, it is removed with the spaces after it.
bool StripLeadingLabel(OCR_SEG_RESULTS& rec, wchar_t a, wchar_t b, wchar_t c);
// A prefix read in place of the label: the prefix and the glyph after it go, then the spaces.
bool StripLeadingPrefix(OCR_SEG_RESULTS& rec, const char* prefix);

bool FixGEEnginePower(OCR_SEG_RESULTS& rec);
bool FixGERegNo(OCR_SEG_RESULTS& rec);
bool FixGEUpperO(OCR_SEG_RESULTS& rec);
bool FixGEAddress(OCR_SEG_RESULTS& rec);
bool FixGEKey3(OCR_SEG_RESULTS& rec);
bool FixGEChassisCheck(OCR_SEG_RESULTS& rec);
bool FixGEHolderName(OCR_SEG_RESULTS& rec);
bool FixGETyreSize(OCR_SEG_RESULTS& rec);

// The most common distance between neighbouring glyph boxes (left edges, right edges, centres), the
// mean over the histogram bins around the mode; 0 when fewer than 4 distances support it.
float EstimateGlyphPitch(const OCR_SEG_RESULTS& rec);
// For values printed one character per box: when the glyph centres fit a grid of the pitch (estimated
// when asked) within a third of a cell, only the glyph nearest to each cell is kept. Always false.
bool AlignGlyphsToPitch(OCR_SEG_RESULTS& rec, float pitch, bool estimate);

} // namespace quindle::vehicle_fixes
