// Range walks over the detection's bucket index of edge segments (CSort1D by x0): the ids of the buckets
// that cover a range of values, bucket by bucket, each bucket in insertion order. Several walks may run
// at once, unlike the index's own scans.
#pragma once

#include "CSortBuckets.h"

#include <algorithm>

namespace quindle::barcodes {

// Calls visit(id) for the ids of the buckets covering lo .. hi until it returns false.
template <class Visit> void forEachInBuckets(const CSort1D& index, int lo, int hi, Visit&& visit) {
    if (!index.bReady || hi < lo)
        return;
    const int first = std::max(lo, 0) >> index.shift;
    const int last = std::min(hi >> index.shift, index.nBuckets - 1);
    for (int b = first; b <= last; ++b) {
        const UINT32* ids = index.pIds + static_cast<long long>(b) * CSort1D::kBucketSize;
        for (UINT32 k = 0; k < index.counts[b]; ++k)
            if (!visit(static_cast<int>(ids[k])))
                return;
    }
}

} // namespace quindle::barcodes
