// The entry points of automatic detection by signature banks.
#include "QuindleIdentify.h"

#include "EntryGuard.h"

int fnQuindle_FindID(wchar_t* /*path*/, int group, int /*unused*/, int& rotation, CString& /*name*/) {
    return QUINDLE_GUARDED_ENTRY("FindID", -1, [&] {
        if (group == 15)
            rotation = 0;
        return -1;
    });
}
