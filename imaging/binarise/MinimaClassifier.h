// The pixel classifier of the local-minima zones: each pixel is judged by the grey profile along eight
// rays of five pixels as a local minimum, a local maximum, flat, or undecided (an edge).
#pragma once

#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::binarise {

enum MinimaClass : BYTE { kClassEdge = 0, kClassMaximum = 1, kClassMinimum = 2, kClassFlat = 3 };

// Directions 0 right, 1 up-right, 2 up, 3 up-left, 4 left, 5 down-left, 6 down, 7 down-right; up is
// toward the top row.
constexpr int kRayDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRayDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// How much brighter (> 0) or darker (< 0) a ray becomes up to its first turn, from the differences d1..d5
// of its pixels to the centre.
int minimaRayValue(int d1, int d2, int d3, int d4, int d5);

// Classifies rows of n pixels whose rays, five pixels long in the eight directions, lie inside the image;
// second selects the second classifier (the pair rules alone). The buffers are made once; a row costs no
// allocation.
class MinimaRowClassifier {
public:
    // rowStep: the signed byte step from a row to the one below it.
    MinimaRowClassifier(int n, ptrdiff_t rowStep, bool second);
    // cls[k] = the class of pixel p[k], k = 0 .. n - 1.
    void classify(const BYTE* p, BYTE* cls);

private:
    int m_n, m_padded; // pixels, and pixels rounded up to whole blocks of 16
    bool m_second;
    ptrdiff_t m_step[8];
    std::vector<int16_t> m_rays; // 8 rows of ray values, direction-major
    // Per pixel: the rising (>= 10) and falling (<= -10) rays with the largest of each, and the census
    // of opposite pairs (each axis counted twice, as the census visits every direction).
    std::vector<int16_t> m_rising, m_falling, m_rMax, m_fMax;
    std::vector<int16_t> m_valleys, m_ridges, m_crossings, m_sMax, m_vMax, m_dMax, m_axis;
};

} // namespace quindle::binarise
