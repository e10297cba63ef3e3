// Flags of the medical-card pipeline read by the settings getters, and the rules of its search.
#pragma once

#include "WinTypes.h"

// Set by the medical-card line locator when it doubled a small card image before locating its lines (the
// read-once text builders then halve the boxes they write, and fnQuindle_MedicalNeedScaleDown answers
// it); cleared at the start of every search; false at load.
extern bool g_bMedicalImageZoomed;

// True when a card of width x height is doubled before the search: narrower than 1400, lower than 900
// or smaller than 1,800,000 pixels.
bool MedicalCardNeedsZoom(int width, int height);
// True when the table holds a record of the field number and buffer, of another chain, whose area covers
// more than ten times the area of rect.
bool LineDwarfedByField(const RECT& rect, int fieldNumber, int buffer, int chainIndex);
