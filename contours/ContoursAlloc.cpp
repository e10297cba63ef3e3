// Raw storage of the contour store and its grids, with the failure hook used by the tests.
#include "contours/ContoursAlloc.h"

#include "MfcExceptions.h"

#include <cstdlib>

namespace quindle::contours {

namespace {
int g_allocationsLeft = -1;
}

void* allocate(size_t bytes) noexcept {
    if (g_allocationsLeft == 0)
        return nullptr;
    if (g_allocationsLeft > 0)
        --g_allocationsLeft;
    return std::malloc(bytes ? bytes : 1);
}

void release(void* p) noexcept {
    std::free(p);
}

void memoryErrorText(wchar_t* buffer, unsigned maxChars) noexcept {
    if (!buffer || maxChars == 0)
        return;
    buffer[0] = L'\0';
    CMemoryException e;
    e.GetErrorMessage(buffer, maxChars);
}

void failAllocationsAfter(int n) noexcept {
    g_allocationsLeft = n < 0 ? -1 : n;
}

} // namespace quindle::contours
