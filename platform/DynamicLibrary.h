// Run-time loading of outside libraries with the Windows calls, over dlopen. Not exported.
//
// A name is the library's file name as the caller forms it ("RTK.dll", "C:\engines\RTK.dll"): no
// extension is added or changed. A name with a folder goes through the path mapping of WinPath.h and
// loads exactly that file. A bare name is looked for in the host executable's folder, then in the folder
// of the module holding this code (libQuindle64.so, or a program linking its objects), then along the
// system loader's search path; the current directory is never searched, so a file planted there is not
// loaded.
#pragma once

#include "CString.h"
#include "WinTypes.h"

typedef void* HMODULE;
typedef void (*FARPROC)();

// LoadLibraryExW flags that only change where a bare name is searched; a name with a folder loads that
// file whatever the flags.
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x00000200;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

// The module, or null when it cannot be found or loaded. Loading a loaded file again gives the same
// handle; each load needs its FreeLibrary.
HMODULE LoadLibraryW(const wchar_t* name);
// As LoadLibraryW; file must be null. The search flags above are accepted and change nothing, other
// flags make the call fail.
HMODULE LoadLibraryExW(const wchar_t* name, HANDLE file, DWORD flags);
// The address of an exported entry of the module, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Releases one load of the module; false for a null handle or when the loader refuses.
BOOL FreeLibrary(HMODULE module);

// The folder, ending in '/', of the module holding the library's code; empty when the loader does not
// tell it. Libraries the library imports directly are looked for here.
CString GetModuleFolder();

// Resolves names[0 .. count - 1] into entries (null where the module lacks one) and answers whether
// every entry listed in required (indices into names) was found; missing receives the first name that
// was not. A driver calls only the required ones, so without one the module is of no use to it.
bool ResolveEntryPoints(HMODULE module, const char* const* names, int count, FARPROC* entries,
                        const int* required, int requiredCount, const char** missing);

// The entry as the function type the caller declares.
template <typename Fn> Fn GetProcAddressAs(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}
