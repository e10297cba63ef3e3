// The parser of the Ligature engine's result text (format 1990) into OCR records and text.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

#include <cstddef>
#include <cstdint>

// Parses the result in buffer (size bytes; the driver's whole result buffer). Returns the number of
// records written, at most capacity; 0, with text untouched, when the signature is wrong, the character
// count is negative, or the characters and their records would reach past the buffer (the records are
// found after all n + 1 characters, whatever the capacity).
//
// Tab and space become a space, LF, CR and 20 a CR; with the code-page flag 1, the bytes 0x80 to 0x9A
// are the Hebrew letters (U+05D0 to U+05EA in the record, the code-page byte 0xE0 to 0xFA as the text's
// character). A run of spaces gives one space record (confidence 1.0, box 0), whose box then spans the
// gap between its neighbours; the confidence of a character is its percent value / 100, a value of 0 or
// less counting as 50 (but for a CR). Overlapping neighbours are cut at the middle of their overlap.
// languageBits 32768 (Hebrew) means the characters run right to left.
int ParseLigatureResult(const uint8_t* buffer, size_t size, uint16_t languageBits, CString& text,
                        OCR_RES* records, int capacity);
