// Pieces the multi-line text builders share: their reading capacity, the allowed characters of a read
// and coordinate clamping.
#pragma once

#include "CString.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

// Glyphs one read of a builder may answer.
constexpr int kBuilderReadCapacity = 5000;
// A record's left or top that no area set.
constexpr long kNoRect = 100000;
// Allowed characters of a read, the terminator not counted.
constexpr int kBuilderMaxAllowed = 255;

// The letters ABBYY may also read in every field: the Hebrew alphabet with geresh and gershayim.
extern const wchar_t kAbbyyHebrewLetters[];

// An area's character set, followed, when the first OCR language's engine is ABBYY, by the Hebrew letters
// and (with currencies and the currency-symbol flag) the pound and euro signs; at most 255 characters.
std::wstring BuilderAllowedChars(const CString& charSet, bool currencies);

struct OCR_RES;
class OCR_SEG_RESULTS;

// Replaces the record's glyph array by a copy of the n merged glyphs (none for n = 0), each box divided
// by scale.
void StoreSegmentGlyphs(OCR_SEG_RESULTS& rec, const OCR_RES* merged, int n, int scale);
