// Graphics-object handles of the Windows graphics interface. Nothing on Linux owns such an object: a
// handle an outside engine returns (the Ligature image handle) is released by the engine, and
// DeleteObject only answers as Windows does for a handle it accepts.
#pragma once

#include "WinTypes.h"

typedef void* HGDIOBJ;

inline BOOL DeleteObject(HGDIOBJ object) {
    return object ? TRUE : FALSE;
}
