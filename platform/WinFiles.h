// The Win32 file-system calls the library makes beside its file classes.
#pragma once

#include "WinTypes.h"

// Removes the file (the path goes through MapPath); false when it does not exist or cannot be removed.
// A folder is not removed.
BOOL DeleteFileW(LPCWSTR path);
