// Internal pieces of the Philippine fixers.
#pragma once

#include "QuindleOcr.h"

#include "CString.h"

// Merges a re-reading nr[0..m-1] into the records res[0..n-1] by horizontal overlap: an old glyph that
// the new reading splits in two becomes the two new glyphs, and an overlapped old glyph takes a new
// character read with higher confidence (its box and confidence stay). The text is rebuilt from the
// records; returns the new count (at most capacity).
int MergeReReadGlyphs(OCR_RES* res, int n, const OCR_RES* nr, int m, CString& text, int capacity);
