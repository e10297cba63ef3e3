// The European country of a health card's "State" field, found from the two-letter code read in it.
#pragma once

#include "CImage.h"
#include "CString.h"

// The index of the European country whose code the field image shows, -1 when none is found. Until the
// machine-readable-zone reader lands beside it, no code is looked for and every field answers -1.
int FindEuropStateByCode(CString& fieldFile, CImage& fieldImage);
