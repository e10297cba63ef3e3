// The table-driven decisions about machine-readable-zone texts and issuing states: digits read in a name
// line, the three-letter issuing codes and their European country index, whether the lines read belong
// to a passport, the two-letter European code of a health card's state field and the card kind of an
// MRZ-only read.
#pragma once

#include "CString.h"

struct OCR_RES;

// The number of MRZ lines in g_MRZTexts that the last MRZ read left (0 to 6).
extern int g_MRZLineCount;
// The card kind (row of the card tables) that the last fnQuindle_FixMRZ_Results found, -1 for none.
extern int g_MRZCardIndex;

// The place of read among the characters an engine may return for expected ('<' to '['), 0 for the
// character itself (place i weighs 1.0 - 0.2 i); -1 when it is none of them or expected is outside
// that range.
int LookAlikePlace(wchar_t expected, wchar_t read);
// A line whose first five characters are no card or passport start of the card-kind table, but read
// as exactly one of them (each character the start's own or one an engine reads for it: "I0D<<" for
// "IDD<<"), takes that start; true when it changed.
bool SettleMRZCardStart(CString& text);
// Every digit becomes the letter it is mistaken for in a name line ("0123456789" -> "OIZZASGZBO").
void MapDigitsToLetters(CString& text);
// The European country index of the first issuing code equal to s[0..2] (Germany is "D<<"); -1 when no
// code matches or s is shorter than three characters.
int FindIssuingCodeIndex(const wchar_t* s);
// Whether s[0..2] is one of the issuing codes (the ISO 3166 codes and those of travel documents).
bool IsIssuingCode(const wchar_t* s);
// Whether the MRZ lines read (g_MRZTexts, g_MRZLineCount) are those of a passport. Characters are read
// only within each line's length.
bool bIsItPassport();
// The European country index of the first two-letter European state code held by text, after its
// spaces (and their glyph records) are removed: -2 for the members without an index of their own (EL,
// MT), -1 when none is found. records may be null; count is updated with the text.
int EuropStateFromText(CString& text, OCR_RES* records, int& count);
