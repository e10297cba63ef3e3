// The segment and area layer between the page-layout pipelines and the text builders: text segments
// from the table of areas of interest, the magnetic-ink line of a check, and candidate text areas
// grouped from segments.
#pragma once

#include "QuindleOcr.h"

// The band the magnetic-ink line was read best in: 1 upper (the page upside down), 0 lower.
extern int g_nMicrBand;

// True when two colour tags (a colour class and three colour bytes) may belong to one text.
bool ColoursCompatible(const BYTE* a, const BYTE* b);
// Whether the line measure of the last of the n member segments fits those of the others.
bool LineMeasureConsistent(const OCR_SEG_RESULTS* segments, const BYTE* members, int n);
