// Starting a program without waiting for it, as the shell's "open" of an executable starts one, over
// posix_spawn: no shell and no search path are involved, so nothing in a name or a parameter can change
// what is run. Failures are reported with the Windows error code of their reason.
#pragma once

#include "WinTypes.h"

#include <string>
#include <sys/types.h>

// Windows error codes of a failed start.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_DLL_NOT_FOUND = 1157;
constexpr DWORD ERROR_GEN_FAILURE = 31;

struct LaunchResult {
    bool started = false;
    pid_t pid = -1;  // the new process, which the caller reaps (ReapLaunched)
    DWORD error = 0; // the reason when not started
};

// Starts file (UTF-8) with parameters split at blanks as its arguments, folder as its working folder,
// standard input and output on /dev/null and the caller's standard error. A file without a '/' is taken
// from folder, never from the search path or the current folder; a relative path with one is taken
// relative to folder. A folder that is not there gives ERROR_PATH_NOT_FOUND.
LaunchResult ShellLaunch(const std::string& file, const std::string& parameters, const std::string& folder);

// Collects a launched process that has ended (no zombie is left); true when it has ended.
bool ReapLaunched(pid_t pid);
