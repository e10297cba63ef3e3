// The profile analysers of CHills_Detection as free functions, for the filters of this folder that
// analyse many profiles and need none of the object's line state.
#pragma once

#include "CHills_Detection.h"

#include <cstddef>

namespace quindle::binarise {

// As CHills_Detection::FillHillsVallys: sample k is p[k * step].
int fillHillsValleys(const unsigned char* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n);
int fillHillsValleys(const int* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n);
int fillHillsValleys(const float* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n);
int cancelLowHillsValleys(ST_HILL_VALLY* recs, int n);
int fillGrads(const unsigned char* p, int line, ST_GRAD* out, ptrdiff_t step, int n, int* work,
              int threshold);

} // namespace quindle::binarise
