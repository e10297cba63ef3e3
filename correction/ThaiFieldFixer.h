// Internal helper of the Thai field fixer.
#pragma once

#include "QuindleOcr.h"

// The mean distance between the centres of neighbouring glyphs that are both lower-case Latin letters:
// the sum over such pairs of (left + right of the second) - (left + right of the first), divided by
// twice the number of pairs; 0 when there is no pair.
int GetLowerPairPitch(const OCR_RES* glyphs, int n);
