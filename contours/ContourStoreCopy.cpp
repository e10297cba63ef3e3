// Save and restore of the contour store's four buffers around an analysis that reuses the store.
#include "contours/ContourStoreCopy.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

// The capacity of a corner array in bytes is taken as cornerCap times the larger of the two record
// sizes, whichever kind the array holds.
constexpr size_t kCornerRecordBytes = std::max(sizeof(CORNER_POINT), sizeof(PATH_MINMAX));

// Both counts are measured from the start of the same array, so the longer of the two spans is
// taken, not their sum. Negative counts give 0 bytes.
size_t usedCornerBytes(const CContours& store, int b) {
    const size_t n1 = size_t(std::max(store.nCorners[1][b], 0)) * sizeof(CORNER_POINT);
    const size_t n2 = size_t(std::max(store.nCorners[2][b], 0)) * sizeof(PATH_MINMAX);
    return std::min(std::max(n1, n2), size_t(std::max(store.cornerCap[b], 0)) * kCornerRecordBytes);
}

} // namespace

void ContourStoreCopy::Save(const CContours& store) {
    for (int b = 0; b < CContours::kBuffers; ++b) {
        Buffer& s = m_buffers[b];
        const int nSpots = store.pSpots[b] ? std::max(store.nSpots[b], 0) : 0;
        // Without storage the count is 0, so the range from the null pointer is empty and the copy
        // ends up empty.
        s.spots.assign(store.pSpots[b], store.pSpots[b] + nSpots);
        const int used = store.pHeap[b] ? std::clamp(store.heapInd[b], 0, store.heapSize[b]) : 0;
        s.heap.assign(store.pHeap[b], store.pHeap[b] + used);
        // Kept only as an address, from which Restore works out the offsets of the paths.
        s.heapBase = store.pHeap[b];
        s.heapLeft = store.heapLeft[b];
        const BYTE* corners = static_cast<const BYTE*>(store.pCorners[0][b]);
        s.corners.assign(corners, corners + (corners ? usedCornerBytes(store, b) : 0));
        s.cornerBase = store.pCorners[0][b];
        for (int k = 0; k < 3; ++k)
            s.nCorners[k] = store.nCorners[k][b];
        s.tableLines = store.tableLines[b];
        const int nV = std::clamp(store.nVLines[b], 0, CContours::kMaxVLines);
        s.vLines.assign(store.vLines[b], store.vLines[b] + nV);
        s.delimiters = store.delimiters[b];
    }
    m_saved = true;
}

bool ContourStoreCopy::Restore(CContours& store) const {
    if (!m_saved)
        return false;
    bool whole = true;
    for (int b = 0; b < CContours::kBuffers; ++b) {
        const Buffer& s = m_buffers[b];
        // Lines and delimiters go back before the capacity test, so a buffer that fails it still
        // gets them.
        store.tableLines[b] = s.tableLines;
        std::copy(s.vLines.begin(), s.vLines.end(), store.vLines[b]);
        store.nVLines[b] = int(s.vLines.size());
        store.delimiters[b] = s.delimiters;
        // Everything is tested before spots, heap or corners are written, so these go back
        // together or not at all. maxSpotIdx is the last index: 99 means room for 100 spots.
        const bool fits =
            store.pSpots[b] && store.pHeap[b] && int(s.spots.size()) <= store.maxSpotIdx[b] + 1 &&
            int(s.heap.size()) <= store.heapSize[b] &&
            (s.corners.empty() ||
             (store.pCorners[0][b] &&
              s.corners.size() <= size_t(std::max(store.cornerCap[b], 0)) * kCornerRecordBytes));
        if (!fits) {
            store.nSpots[b] = 0;
            for (int k = 0; k < 3; ++k)
                store.nCorners[k][b] = 0;
            // Only lost spots make the result false; a buffer saved without any does not.
            whole = whole && s.spots.empty();
            continue;
        }
        std::copy(s.heap.begin(), s.heap.end(), store.pHeap[b]);
        store.heapInd[b] = int(s.heap.size());
        // Worked out from the present heapSize, which may differ from the one at Save.
        store.heapLeft[b] = store.heapSize[b] - int(s.heap.size());
        if (!s.corners.empty())
            std::memcpy(store.pCorners[0][b], s.corners.data(), s.corners.size());
        for (int k = 0; k < 3; ++k)
            store.nCorners[k][b] = s.nCorners[k];
        SPOT_INFO* spots = store.pSpots[b];
        std::copy(s.spots.begin(), s.spots.end(), spots);
        store.nSpots[b] = int(s.spots.size());
        // Paths and corner pointers of the saved spots pointed into the heap and corner array of that time.
        const BYTE* cornerBase = static_cast<const BYTE*>(s.cornerBase);
        BYTE* newCorners = static_cast<BYTE*>(store.pCorners[0][b]);
        for (SPOT_INFO& spot : std::span<SPOT_INFO>(spots, s.spots.size())) {
            // The offset into the old heap is kept: with the old base at 1000 and the new at 5000,
            // a path at 1040 moves to 5040. Null or outside paths stay unchanged. Only the store's
            // spots are altered, so the saved copy can be restored again.
            if (spot.pPath && s.heapBase && spot.pPath >= s.heapBase &&
                spot.pPath < s.heapBase + s.heap.size())
                spot.pPath = store.pHeap[b] + (spot.pPath - s.heapBase);
            // Corners held by index need no change, since an index does not depend on the array's
            // address.
            if (store.cornerByPointer && cornerBase) {
                const BYTE* p = reinterpret_cast<const BYTE*>(spot.FirstCorner.pointer);
                if (p >= cornerBase && p < cornerBase + s.corners.size())
                    spot.FirstCorner.pointer = reinterpret_cast<CORNER_POINT*>(newCorners + (p - cornerBase));
            }
        }
    }
    return whole;
}
