// The two conversions of TOCR result items into text and OCR_RES records: the text read of single
// fields and the glyph read of the multi-line text builders. They differ in the confidence below which
// a character becomes a space and in how they treat boxes that run into their predecessor.
#pragma once

#include "CString.h"

#include <cstddef>
#include <cstdint>

struct OCR_RES;

// items: count result items of 16 bytes each as the engine writes them (they need not be aligned).
// Both walks skip an item that starts before the end of the last one kept and carries the same
// character, write at most capacity records and one text character per record, and return the number
// of records written. A character's text form is its low byte in the ANSI code page, or, for the glyph
// read with wideText, the 16-bit character itself.
//
// Text read: a character of confidence below 0.03 (but a line feed) becomes a space placed after the
// previous record.
int TocrTextConversion(const uint8_t* items, size_t count, CString& text, OCR_RES* records, int capacity);
// Glyph read: a character of confidence below 0.02 (but a carriage return) becomes a space; a record
// that overlaps its predecessor by more than half the width of either is the same glyph (the more
// confident of the two stays, in the records and in the text), a lesser overlap is cut at the middle.
int TocrGlyphConversion(const uint8_t* items, size_t count, CString& text, OCR_RES* records, int capacity,
                        bool wideText);
