// The catch-all of the exported entry points: no exception leaves the library. An exception thrown
// inside an entry point is traced as
//   "Exception On File:%s   Line:%d   Modify:%s   Description:%s\n"
// (the source file without folders, the line of the guard, the file's modification stamp and the
// operation's short name), the floating-point status is cleared and the entry point returns its error
// result.
//
//   int fnQuindle_Something(CImage& img) {
//       return QUINDLE_GUARDED_ENTRY("Something", -2, [&] { ...; return 0; });
//   }
//   void fnQuindle_Other(CImage& img) {
//       QUINDLE_GUARDED_ENTRY_VOID("Other", [&] { ... });
//   }
#pragma once

#include "MfcExceptions.h"

#include <type_traits>
#include <utility>

namespace quindle {

// Where an entry point's guard stands: filled by the macros below from the including source file.
struct EntrySite {
    const char* file;      // __FILE__, folders are cut off when traced
    int line;              // __LINE__ of the guard
    const char* timestamp; // __TIMESTAMP__ of the file
    const char* operation; // the operation's short name
};

// Traces the exception message of the site and clears the floating-point status.
void ReportEntryException(const EntrySite& site);

// Runs body; any exception is reported and errorResult returned instead. The framework's exceptions
// arrive as pointers and are released here.
template <typename R, typename F> R GuardedEntry(const EntrySite& site, R errorResult, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (CException* e) {
        if (e)
            e->Delete();
    } catch (...) {
    }
    ReportEntryException(site);
    return errorResult;
}

template <typename F> void GuardedEntryVoid(const EntrySite& site, F&& body) {
    try {
        std::forward<F>(body)();
        return;
    } catch (CException* e) {
        if (e)
            e->Delete();
    } catch (...) {
    }
    ReportEntryException(site);
}

} // namespace quindle

// The body is the last argument (variadic, so that commas inside the lambda need no parentheses).
#define QUINDLE_GUARDED_ENTRY(operation, errorResult, ...)                                                   \
    ::quindle::GuardedEntry(::quindle::EntrySite{__FILE__, __LINE__, __TIMESTAMP__, operation}, errorResult, \
                            __VA_ARGS__)
#define QUINDLE_GUARDED_ENTRY_VOID(operation, ...)                                                           \
    ::quindle::GuardedEntryVoid(::quindle::EntrySite{__FILE__, __LINE__, __TIMESTAMP__, operation},          \
                                __VA_ARGS__)
