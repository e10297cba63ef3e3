// The European country of a health card's "State" field, found from the two-letter code read in it.
#pragma once

#include "CImage.h"
#include "CString.h"

// The European country index of the two-letter European state code read from the field image (the file
// just written for it): -2 for Greece and Malta, which have no index of their own; -1 when none is read.
int FindEuropStateByCode(CString& fieldFile, CImage& fieldImage);
