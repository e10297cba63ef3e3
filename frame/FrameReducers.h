// The two reducers of the card frame detector: an 8-bit image of (W + f/2) / f x (H + f/2) / f pixels, each
// a 13-sample weighted mean around its sampling point in the source.
#pragma once

#include "CImage.h"

// Byte of a 24-bit pixel that a reducer reads.
constexpr int kChannelBlue = 0;
constexpr int kChannelGreen = 1;
constexpr int kChannelRed = 2;

// The plain reducer: the weighted mean of the channel (24-bit) or of the grey byte (8-bit). dst becomes
// 8-bit grey. False, with dst untouched, for another depth, a factor below 1 or a source smaller than one
// reduced pixel.
bool ReduceWeightedMean(const CImage& src, CImage& dst, int factor, int channel);
// The colour-aware reducer: on a 24-bit image a pixel whose samples are mostly colourful (5 of 13 with a
// channel spread of at least 51 or more than half their darkest channel) is the weighted mean of the
// samples' brightest channels, any other the weighted mean of the chosen channel; 8-bit images as the
// plain reducer. Speed (FrameDetectionBench): 0.5 ms for a 1256 x 878 colour scan (the plain reducer
// 0.08 ms; OpenCV's resize with INTER_AREA to the same size 3.0 ms).
bool ReduceColourAware(const CImage& src, CImage& dst, int factor, int channel);
