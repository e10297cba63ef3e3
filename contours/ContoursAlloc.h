// Raw storage of the contour store's buffers and of the grid's rows, cells and pages. Allocation
// reports failure by a null result, so each caller can trace and throw what its interface promises.
#pragma once

#include <cstddef>

namespace quindle::contours_detail {

// At least one byte is allocated, so a null result always means failure. Contents are not cleared.
void* allocate(size_t bytes) noexcept;
void release(void* p) noexcept;

// The framework's out-of-memory text, for the allocation traces (at most maxChars with the zero).
void memoryErrorText(wchar_t* buffer, unsigned maxChars) noexcept;

// Test hook: after n further successful allocations every allocation fails; n < 0 (the default)
// lets all succeed.
void failAllocationsAfter(int n) noexcept;

} // namespace quindle::contours_detail
