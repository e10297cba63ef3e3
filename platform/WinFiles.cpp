// DeleteFileW over unlink.
#include "WinFiles.h"

#include "WinPath.h"

#include <unistd.h>

// Maps the path and unlinks the result, so a symbolic link is removed while its target stays.
BOOL DeleteFileW(LPCWSTR path) {
    if (!path || !*path)
        return FALSE;
    return unlink(MapPath(path).c_str()) == 0;
}
