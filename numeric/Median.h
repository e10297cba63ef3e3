// Selection of the k-th smallest element in place (Hoare's quickselect), optionally carrying an index
// array along, for medians of small vote arrays.
#pragma once

#include <utility>

namespace quindle::numeric {

template <typename T> T* selectKth(T* values, int count, int k, int* index) {
    if (!values || count <= 0 || k < 0 || k >= count)
        return nullptr;
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        const T pivot = values[(lo + hi) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (values[i] < pivot)
                ++i;
            while (pivot < values[j])
                --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                if (index)
                    std::swap(index[i], index[j]);
                ++i;
                --j;
            }
        }
        if (k <= j)
            hi = j;
        else if (k >= i)
            lo = i;
        else
            break;
    }
    return values + k;
}

} // namespace quindle::numeric

// Rearranges values[0 .. count - 1] so that its k-th smallest element stands at position k (smaller or
// equal ones before it, larger or equal after) and returns a pointer to it; index, when given, follows
// every move. Null when count is not positive or k lies outside the array.
inline float* Median_Float(float* values, int count, int k, int* index = nullptr) {
    return quindle::numeric::selectKth(values, count, k, index);
}
inline int* Median_Int(int* values, int count, int k, int* index = nullptr) {
    return quindle::numeric::selectKth(values, count, k, index);
}
