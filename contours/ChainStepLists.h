// The step lists of the min/max search over a coordinate array, in SIMD, dispatched at run time: the
// steps that are not flat, and among them those that turn. Not exported.
#pragma once

namespace quindle::simd {

// Room each output of the lists below needs beyond the entries it takes: a vector's store may write a
// whole vector past the last entry.
constexpr int kStepListSlack = 64;

// The steps k = first..last of values that are not flat, in order, as 2k plus 1 for a step down, into out
// (room for last - first + 1 + kStepListSlack); returns their number. Step k goes from values[k - 1] to
// values[k], step first from prev; a step with a value that is not a number on either side is flat.
int listMovingSteps(const float* values, int first, int last, float prev, int* out);

// The entries j = 1..count - 1 of such a list whose direction (the low bit) differs from that of entry
// j - 1: entry j into ends, the index of entry j - 1 (the entry halved) into starts, each with room for
// count + kStepListSlack; returns their number.
int listTurns(const int* steps, int count, int* ends, int* starts);

} // namespace quindle::simd
