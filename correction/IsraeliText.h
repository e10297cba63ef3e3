// Text tools shared by the Israeli fixers: the string functions, the list match and the text replacement
// that rewrites a field's text and glyph records together.
//
// Text order: a Hebrew field holds its characters in the order of its glyph records (the line's visual,
// left-to-right order: Hebrew words reversed, digit runs as printed). List entries are stored in reading
// order with their digit and Latin runs reversed, so reversing a whole entry gives the visual form.
#pragma once

#include "CString.h"
#include "QuindleOcr.h"

#include <vector>

// The records a caller's field array holds (the dispatcher's arrays); a replacement is cut there.
inline constexpr int kIsraeliFieldRecords = 512;

CString DigitsOnly(const CString& s);
CString RemoveDashes(const CString& s);
CString ReverseText(const CString& s);
// The text before the first space, or all of it.
CString FirstWord(const CString& s);
// Keeps the Hebrew letters U+05D0 .. U+05EA.
CString HebrewLettersOnly(const CString& s);
bool HasHebrewLetter(const CString& s);
bool HasLatinLetter(const CString& s);

// Percentage of the characters of x found, in order, in y (MatchWStrings with x first); extra, when
// given, receives the number of y's characters left unmatched.
double PercentFound(const CString& x, const CString& y, int* extra = nullptr);
// The counts of that alignment: x's characters paired (hits) and left (misses), y's left (extra).
struct TextMatch {
    double percent = 0;
    int hits = 0, misses = 0, extra = 0;
};
TextMatch MatchTexts(const CString& x, const CString& y);

// The field's text becomes newText and its records one per character: record i gets the code of
// character i and a box of an even share of the span the old glyphs covered, in record order, left to
// right; confidence, top and bottom stay (records beyond the old count take those of the last old one).
// An empty newText empties the text and sets n to 0 without touching a record. A text longer than
// kIsraeliFieldRecords is cut there.
void ReplaceFieldText(CString newText, CString& text, OCR_RES* res, int& n);

// The list match: each entry, reversed and followed by a carriage return, is aligned with the field
// text; the best entry (percentage above threshold and at most 100, at least the best so far, and strictly
// fewer unmatched text characters than the best so far; an exact entry ends the search) replaces the
// field, reversed, without the carriage return. True when nothing was replaced.
bool MatchHebrewList(const std::vector<CString>& list, CString& text, OCR_RES* res, int& n, double threshold);
