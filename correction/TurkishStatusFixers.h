// Internal helper of the Turkish status-field fixers.
#pragma once

#include "CWString.h"

#include "CString.h"

// Aligns word with text (MatchWStrings, word first) after both have lost their spaces and commas, so a
// value read with a stray comma or a broken gap scores as if it were written whole.
void MatchWordIgnoringSpaces(const CString& word, const CString& text, CMatchRank* rank);
