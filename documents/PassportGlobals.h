// What the passport reading leaves for the field-text correction: the name of the passport template it
// chose last and the issuing-state code of the last machine-readable zone it read.
#pragma once

#include "CString.h"

// The name of the last passport template chosen; empty until a passport was read.
extern CString g_lastPassportTemplateName;
// The issuing-state code: three letters and a terminator that is never written. Empty until the first
// machine-readable-zone read, three spaces at the start of each code search, then the three letters of
// the accepted line; fnQuindle_GetStateCodeP hands out its address.
extern wchar_t g_StateCode[4];

// Setters of the passport reading (and of the tests that stand in for it).
void SetLastPassportTemplateName(const wchar_t* name);
// Copies the first three characters of code (fewer when it is shorter; the rest become 0); the
// terminator stays 0.
void SetStateCode(const wchar_t* code);
