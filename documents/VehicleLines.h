// Ruling-line search and removal and slash separation of vehicle-document field images: the helpers
// behind fnQuindle_LocateHLines, fnQuindle_RemoveHLines and fnQuindle_SeparateSlash.
#pragma once

#include "CImage.h"
#include "CRect.h"

#include <algorithm>
#include <vector>

// A float profile with its length and the local-extremum tests of the line search.
class CFloatProfile {
public:
    // True when v[i] is not 0, every value from max(i - k, 0) to i - 1 is strictly smaller (there is at
    // least one, so i >= 1), and every value from i + 1 to min(i + k, n - 1) is not greater with at least
    // one strictly smaller.
    static bool IsLocalMax(int i, int k, const float* v, int n);
    // The same with the comparisons reversed.
    static bool IsLocalMin(int i, int k, const float* v, int n);

    std::vector<float> values;
    int length() const { return static_cast<int>(values.size()); }
};

// Inline: the line search runs both tests at every row of every column.
inline bool CFloatProfile::IsLocalMax(int i, int k, const float* v, int n) {
    if (i < 1 || i >= n || v[i] == 0.0f)
        return false;
    for (int j = std::max(i - k, 0); j < i; ++j)
        if (!(v[j] < v[i]))
            return false;
    bool lower = false;
    for (int j = i + 1; j <= std::min(i + k, n - 1); ++j) {
        if (v[j] > v[i])
            return false;
        lower |= v[j] < v[i];
    }
    return lower;
}

inline bool CFloatProfile::IsLocalMin(int i, int k, const float* v, int n) {
    if (i < 1 || i >= n || v[i] == 0.0f)
        return false;
    for (int j = std::max(i - k, 0); j < i; ++j)
        if (!(v[j] > v[i]))
            return false;
    bool higher = false;
    for (int j = i + 1; j <= std::min(i + k, n - 1); ++j) {
        if (v[j] < v[i])
            return false;
        higher |= v[j] > v[i];
    }
    return higher;
}

// The most frequent first and last dark rows (below threshold) over the columns of an 8-bit image; the
// lowest row wins a tie. Both -1 when no pixel is dark or the image is not 8-bit.
void AnalyzeImageYRange(CImage& img, int threshold, int& top, int& bottom);
// Every pixel of an 8-bit image below low becomes low and above high becomes high; other depths are left.
void ClampImageLevels(CImage& img, int low, int high);

// Narrows each band (x top row, y bottom row of the accumulator acc of n rows) to the line's own rows.
// lineWidth below 2: the top moves down over the positive rows still within a fifth of the top's
// strength, the bottom up likewise. lineWidth 2 or more: a band wider than that becomes lineWidth / 2
// rows on either side of its row of smallest magnitude, when that fits inside the band.
void FitHLineBandWidths(std::vector<CPoint>& bands, const float* acc, int n, int lineWidth);
