// Distance of measured element widths from a symbol pattern, shared by the Code 128 and EAN matchers:
// the largest deviation, or, where an edge between two elements is ambiguous, the smaller deviation
// with that edge moved half a module either way.
#pragma once

#include <algorithm>
#include <cmath>

namespace quindle::linear_match {

inline float fraction(float v) {
    return v - std::floor(v);
}

// Largest |w(k) - p(k)| over n elements.
inline float plainDistance(const float* w, const int* p, int n) {
    float d = 0;
    for (int k = 0; k < n; ++k)
        d = std::max(d, std::fabs(w[k] - float(p[k])));
    return d;
}

// The same where each pair (k, k + 1) with ambiguous[k] set contributes the best of its widths as
// measured and with their shared edge moved by half a module, corrected by how far the edge sat from a
// half; the pair's second element is then not counted again.
inline float pairedDistance(const float* w, const int* p, int n, const bool* ambiguous) {
    float d = 0;
    for (int k = 0; k < n; ++k) {
        const float a = float(p[k]);
        if (k + 1 < n && ambiguous[k]) {
            const float b = float(p[k + 1]);
            const float e0 = std::max(std::fabs(w[k] - a), std::fabs(w[k + 1] - b));
            const float eA = std::max(std::fabs(w[k] + 0.5f - a), std::fabs(w[k + 1] - 0.5f - b)) -
                             (fraction(w[k]) - 0.5f);
            const float eB = std::max(std::fabs(w[k] - 0.5f - a), std::fabs(w[k + 1] + 0.5f - b)) -
                             (fraction(w[k + 1]) - 0.5f);
            float c = e0;
            if (eA < e0 && eA < eB)
                c = eA;
            else if (eB <= eA && eB < e0)
                c = eB;
            d = std::max(d, c);
            ++k;
        } else {
            d = std::max(d, std::fabs(w[k] - a));
        }
    }
    return d;
}

} // namespace quindle::linear_match
