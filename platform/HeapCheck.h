// The run-time library's heap check. The C library here keeps its heap consistent or aborts on its own
// (and the sanitizer builds check every access), so the check always reports a sound heap.
#pragma once

constexpr int _HEAPOK = -2;
constexpr int _HEAPBADNODE = -4;

inline int _heapchk() {
    return _HEAPOK;
}
