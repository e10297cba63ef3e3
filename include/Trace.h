// The library's diagnostic output: printf-style texts in a narrow and a wide form, passed as UTF-8 to a
// sink that the host sets. With no sink set (the default) traces are dropped without being formatted.
#pragma once

#include "QuindleExport.h"

#include <cstdarg>

// A CString passed straight to Format or Trace (a habit the framework allows) would hand the formatter the
// address of a temporary object instead of its text; make that an error in every file using these
// formats. Pass GetString() or a (const wchar_t*) cast instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic error "-Wconditionally-supported"
#endif

// Receives one formatted trace text (UTF-8, as written, newlines included).
typedef void (*QuindleTraceSink)(const char* text, void* context);

// Sets the sink (null for none) and returns the previous one.
QUINDLE_API QuindleTraceSink SetTraceSink(QuindleTraceSink sink, void* context);

// Narrow form: the C library's conventions (%s narrow UTF-8, %ls wide), formatted alike in every locale.
QUINDLE_API void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wide form: %s and %c take wide arguments, as in CString::Format.
QUINDLE_API void Trace(const wchar_t* format, ...);
QUINDLE_API void TraceV(const char* format, va_list args);
QUINDLE_API void TraceV(const wchar_t* format, va_list args);
// True when a sink is set, for callers that would build an expensive trace text.
QUINDLE_API bool TraceEnabled();
