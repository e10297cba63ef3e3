// Raw storage of the contour store's buffers and of the grid's rows, cells and pages. Allocation
// reports failure by a null result, so each caller can trace and throw what its interface promises.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle::contours {

// At least one byte is allocated, so a null result always means failure. Contents are not cleared.
void* allocate(size_t bytes) noexcept;
void release(void* p) noexcept;

// The framework's out-of-memory text, for the allocation traces (at most maxChars with the zero).
void memoryErrorText(wchar_t* buffer, unsigned maxChars) noexcept;

// Releases every cell of a grid's nRows x nCols rows and the row arrays themselves, nulling the row
// table and counting each released cell off nCells.
template <class Count> void releaseCellRows(uint32_t** rows[], int nRows, int nCols, Count& nCells) noexcept {
    for (int r = 0; r < nRows; ++r) {
        uint32_t** row = rows[r];
        for (int c = 0; c < nCols; ++c) {
            if (row[c]) {
                release(row[c]);
                --nCells;
            }
        }
        release(row);
        rows[r] = nullptr;
    }
}

// Test hook: after n further successful allocations every allocation fails; n < 0 (the default)
// lets all succeed.
void failAllocationsAfter(int n) noexcept;

} // namespace quindle::contours
