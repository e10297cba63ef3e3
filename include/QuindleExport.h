// Export macro of the Quindle64 shared library.
// The library is compiled with hidden visibility: only what is marked QUINDLE_API is exported.
#pragma once

#if defined(_WIN32)
#if defined(QUINDLE_BUILDING)
#define QUINDLE_API __declspec(dllexport)
#else
#define QUINDLE_API __declspec(dllimport)
#endif
#else
#define QUINDLE_API __attribute__((visibility("default")))
#endif
