// The period of a 0/1 signal: the lag at which it repeats best, from its autocorrelation. Used to measure
// the pitch of fixed-pitch print (the magnetic-ink line, the machine-readable zone) from the columns that
// hold ink.
#pragma once

#include <cstdint>
#include <vector>

namespace quindle::numeric {

// The lag, to a tenth of a sample (the vertex of the parabola through the peak and its neighbours), at
// which on repeats best among minLag to maxLag: the first local peak of the autocorrelation that reaches
// peakShare of the highest in the range (the highest can be a multiple of the period). maxLag is held to
// on.size() / minPeriods so that a period is seen minPeriods times at least. 0 when there is no peak (no
// positive autocorrelation, or the range is empty).
double RepeatLag(const std::vector<uint8_t>& on, int minLag, int maxLag, int minPeriods, double peakShare);

} // namespace quindle::numeric
