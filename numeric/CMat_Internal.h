// Internal helpers shared by the CMat sources: the local-extremum scan and the weighted histogram mode
// on raw arrays, so the operations can work on local lists without building CVector copies.
#pragma once

#include "CMat.h"

namespace quindle::detail {

// What a neighbour outside 0 .. n-1 is: skipped, the nearer end value, the caller's margin sample, or 0.
enum class Outside { kSkip, kEndValue, kMargin, kZero };

inline int extremumValue(int v) {
    return v;
}
inline int extremumValue(float v) {
    return static_cast<int>(v + 0.5);
}

// Neighbours within radius / 2 may equal the candidate; those farther out must be strictly greater
// (minimum) or strictly smaller (maximum). A plateau is reported once, a minimum at its centre and a
// maximum at its last sample, and the sample after a reported extremum is not examined. Writes at most
// two records per examined sample.
template <Outside kOutside, class T> int findExtrema(const T* a, int n, EXTREMUM_INFO* out, int radius) {
    const int nearRadius = radius >> 1;
    int count = 0;
    int i = 0;
    while (i < n) {
        const T v = a[i];
        bool isMin = true, isMax = true;
        for (int d = -radius; d <= radius; ++d) {
            if (d == 0)
                continue;
            int j = i + d;
            T w;
            if constexpr (kOutside == Outside::kSkip) {
                if (j < 0 || j >= n)
                    continue;
                w = a[j];
            } else if constexpr (kOutside == Outside::kEndValue) {
                w = a[j < 0 ? 0 : (j >= n ? n - 1 : j)];
            } else if constexpr (kOutside == Outside::kZero) {
                w = (j < 0 || j >= n) ? T(0) : a[j];
            } else {
                w = a[j];
            }
            if (d > nearRadius || -d > nearRadius) {
                isMin = isMin && w > v;
                isMax = isMax && w < v;
            } else {
                isMin = isMin && w >= v;
                isMax = isMax && w <= v;
            }
            if (!isMin && !isMax)
                break;
        }
        if (!isMin && !isMax) {
            ++i;
            continue;
        }
        if (isMin) {
            const int start = i;
            while (i < n && a[i] == v)
                ++i;
            out[count++] = {(start + i - 1) >> 1, extremumValue(v), 2};
        }
        if (isMax) {
            const int start = i;
            while (i < n && a[i] == v)
                ++i;
            out[count++] = {(start + i - 1) >> 1, extremumValue(v), 1};
        }
        ++i;
    }
    return count;
}

// WeightedHistMode on n values and weights.
float weightedHistMode(const float* v, const float* w, int n, int maxBins, float binWidth);

// DominantSlopeSlack on n differences.
float dominantSlopeSlack(const float* dx, const float* dy, int n);

} // namespace quindle::detail
