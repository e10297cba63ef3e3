// Run-time loading of outside libraries with the Windows calls over dlopen. A bare file name (no folder)
// is looked for in the host executable's folder, then in the folder of the module holding this code (the
// library itself), then along the system loader's search path (LD_LIBRARY_PATH and the run paths); the
// current directory is not searched, so a file planted there is never loaded. A name with a folder goes
// through the path mapping of WinPath.h. Not exported.
#pragma once

#include "AppDir.h"
#include "WinPath.h"

#include <dlfcn.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>

typedef void* HMODULE;
typedef void (*FARPROC)();

namespace quindle::detail {

// A byte of this module, whose address tells the loader which module holds it.
inline const char moduleAnchor = 0;

inline std::string moduleFolder() {
    Dl_info info{};
    if (!dladdr(&moduleAnchor, &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline HMODULE openIfPresent(const std::string& path) {
    return access(path.c_str(), F_OK) == 0 ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

} // namespace quindle::detail

// The module, or null when it cannot be found or loaded.
inline HMODULE LoadLibraryW(const wchar_t* name) {
    if (!name || !*name)
        return nullptr;
    if (std::wcschr(name, L'/') || std::wcschr(name, L'\\'))
        return dlopen(MapPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    const std::string file = MapPath(name);
    const std::string appDir = MapPath(GetApplicationDir().GetString());
    if (!appDir.empty())
        if (HMODULE m = quindle::detail::openIfPresent(appDir + file))
            return m;
    const std::string ownDir = quindle::detail::moduleFolder();
    if (!ownDir.empty() && ownDir != appDir)
        if (HMODULE m = quindle::detail::openIfPresent(ownDir + file))
            return m;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The address of an exported entry of the module, or null.
inline FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name)
        return nullptr;
    // The loader hands out data pointers; POSIX guarantees they convert to function pointers.
    void* symbol = dlsym(module, name);
    FARPROC entry = nullptr;
    static_assert(sizeof(entry) == sizeof(symbol));
    std::memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}

inline bool FreeLibrary(HMODULE module) {
    return module && dlclose(module) == 0;
}
