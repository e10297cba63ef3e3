// The seed search and the candidate histogram of a Canny row in SIMD, dispatched at run time. Not exported.
#pragma once

#include <cstdint>

namespace quindle::simd {

// The columns x < width with e[x] == candidate and m[x] >= threshold, in order, into found (room for
// width + 1); returns their number.
int cannyRowSeeds(const uint8_t* e, const uint16_t* m, int width, int threshold, uint8_t candidate,
                  int* found);

// Adds the candidates of a row (e[x] == candidate) to the histogram of their magnitudes, held to
// bins - 1, kept as four tables of bins counters (counts[t * bins + v]) to be summed by the caller.
void cannyCandidateCounts(const uint8_t* e, const uint16_t* m, int width, uint8_t candidate, uint32_t* counts,
                          int bins);

} // namespace quindle::simd
