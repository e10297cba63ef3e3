// A saved copy of the contour store's four buffers: spots, chain-code heaps, corner records, table lines,
// vertical lines and delimiter candidates with their counts, so that an analysis that reuses the store
// (the orientation retry on an enlarged card) can run between two stages that need its contents.
#pragma once

#include "CContours.h"

#include <vector>

class ContourStoreCopy {
public:
    // Copies what buffers 0 to 3 of store hold.
    void Save(const CContours& store);
    // Puts the saved contents back. The paths and corner references of the spots follow the heaps and
    // corner arrays if the store was reallocated meanwhile; a buffer whose capacity no longer holds
    // what was saved is left empty. False when some buffer was left empty or nothing was saved.
    bool Restore(CContours& store) const;

private:
    struct Buffer {
        std::vector<SPOT_INFO> spots;
        std::vector<BYTE> heap; // bytes 0 to heapInd of the buffer's heap
        const BYTE* heapBase = nullptr;
        INT32 heapLeft = 0;
        std::vector<BYTE> corners; // the used feature records
        const void* cornerBase = nullptr;
        INT32 nCorners[3] = {};
        CVector<TABLE_LINE> tableLines;
        std::vector<VLINE_INFO> vLines;
        CVector<CAND_SPOT_INFO> delimiters;
    };
    Buffer m_buffers[CContours::kBuffers];
    bool m_saved = false;
};
