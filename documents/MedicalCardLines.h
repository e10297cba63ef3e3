// The rules of the medical-card line search: when a card is doubled first, and which lines a field
// record dwarfs.
#pragma once

#include "WinTypes.h"

// True when a card of width x height is doubled before the search: narrower than 1400, lower than 900
// or smaller than 1,800,000 pixels.
bool MedicalCardNeedsZoom(int width, int height);
// True when the table holds a record of the field number and buffer, of another chain, whose area covers
// more than ten times the area of rect.
bool LineDwarfedByField(const RECT& rect, int fieldNumber, int buffer, int chainIndex);
