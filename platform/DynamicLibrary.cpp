// LoadLibraryW, LoadLibraryExW, GetProcAddress and FreeLibrary over dlopen and dlsym.
#include "DynamicLibrary.h"

#include "AppDir.h"
#include "WinPath.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>

namespace {

// A byte of this module, whose address tells the loader which module holds it.
const char s_moduleAnchor = 0;

// True when the anchor lies in one of the loaded segments of the main program (the first object the
// loader lists).
bool anchorInMainProgram() {
    const auto anchor = reinterpret_cast<uintptr_t>(&s_moduleAnchor);
    struct Search {
        uintptr_t anchor;
        bool found = false;
    } search{anchor};
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = object->dlpi_phdr[i];
                const uintptr_t start = object->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && s->anchor >= start && s->anchor - start < ph.p_memsz)
                    s->found = true;
            }
            return 1; // the main program only
        },
        &search);
    return search.found;
}

std::string moduleFolderUtf8() {
    Dl_info info{};
    if (!dladdr(&s_moduleAnchor, &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    // The loader names the main program as it was started, which may be relative to a folder the process
    // has left since: its own link names it in full.
    if (path.empty() || path[0] != '/') {
        char exe[4096];
        const ssize_t n = anchorInMainProgram() ? readlink("/proc/self/exe", exe, sizeof exe - 1) : -1;
        if (n <= 0)
            return std::string();
        path.assign(exe, static_cast<size_t>(n));
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HMODULE openFile(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

HMODULE openIfPresent(const std::string& path) {
    return access(path.c_str(), F_OK) == 0 ? openFile(path) : nullptr;
}

} // namespace

HMODULE LoadLibraryW(const wchar_t* name) {
    if (!name || !*name)
        return nullptr;
    const std::string file = MapPath(name);
    if (std::wcschr(name, L'/') || std::wcschr(name, L'\\'))
        return openFile(file);
    const std::string appDir = MapPath(GetApplicationDir().GetString());
    if (!appDir.empty())
        if (HMODULE m = openIfPresent(appDir + file))
            return m;
    const std::string ownDir = moduleFolderUtf8();
    if (!ownDir.empty() && ownDir != appDir)
        if (HMODULE m = openIfPresent(ownDir + file))
            return m;
    // The system search; a bare name never reaches the current directory through it.
    return openFile(file);
}

HMODULE LoadLibraryExW(const wchar_t* name, HANDLE file, DWORD flags) {
    constexpr DWORD kSearchFlags = LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                   LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (file || (flags & ~kSearchFlags))
        return nullptr;
    return LoadLibraryW(name);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name)
        return nullptr;
    // The loader hands out data pointers; POSIX guarantees they convert to function pointers.
    void* symbol = dlsym(module, name);
    FARPROC entry = nullptr;
    static_assert(sizeof(entry) == sizeof(symbol));
    std::memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}

bool ResolveEntryPoints(HMODULE module, const char* const* names, int count, FARPROC* entries,
                        const int* required, int requiredCount, const char** missing) {
    for (int i = 0; i < count; ++i)
        entries[i] = GetProcAddress(module, names[i]);
    for (int k = 0; k < requiredCount; ++k)
        if (!entries[required[k]]) {
            if (missing)
                *missing = names[required[k]];
            return false;
        }
    return true;
}

BOOL FreeLibrary(HMODULE module) {
    return module && dlclose(module) == 0;
}

CString GetModuleFolder() {
    return CString(moduleFolderUtf8().c_str());
}
