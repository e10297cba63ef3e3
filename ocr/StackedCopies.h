// The stacked-copies count: how many versions of a field, one above the other in bands of equal height,
// the field image handed to the OCR front holds. 1 normally; the field re-reading of the correction
// stage sets it (3) for the reading of such an image and back to 1 after it, and the ABBYY driver then
// merges the readings of the bands.
#pragma once

extern int g_nStackedCopies;

struct OCR_RES;

// Merges the readings of an image holding copies versions of a field stacked in bands of equal height
// (at most 3 are merged; a record belongs to the band of its vertical centre): walking the bands left to
// right together, glyphs of different bands that overlap over more than half the leading glyph's width
// are one character, kept once as its most confident reading and moved into the top band. Answers the
// new count (at most capacity - 1 and 512 records). copies below 2 changes nothing.
int MergeStackedCopies(OCR_RES* records, int count, int capacity, int imageHeight, int copies);
