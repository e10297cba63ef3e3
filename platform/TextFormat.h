// The printf-style formatter behind CString::Format and Trace. It reads its arguments itself instead of
// handing them to the C library's wide printf, so that a narrow argument is decoded as UTF-8 whatever the
// process locale (the C library decodes it by the locale and, in the default "C" locale, drops the whole
// text at the first non-ASCII byte).
#pragma once

#include <cstdarg>
#include <string>

namespace quindle::detail {

// Formats a wide format in the framework's conventions: %s and %c take wide arguments, %S and %C narrow
// ones; h and l (or w) before s or c say narrow and wide explicitly.
std::wstring formatText(const wchar_t* format, va_list args);
// Formats a narrow (UTF-8) format in the C library's conventions: %s and %c narrow, %ls, %lc, %S and %C wide.
std::wstring formatText(const char* format, va_list args);

// Both forms: flags "-+ #0", width and precision as numbers or '*', the length modifiers hh h l ll L q j z
// t and the run-time's I, I32, I64 and w; conversions d i u o x X f F e E g G a A c C s S p and %%. Narrow
// string arguments are UTF-8 (bad bytes become U+FFFD), a null string prints "(null)", precision limits
// the characters read from a string (bytes for a narrow one). %n writes nothing: its pointer is taken and
// ignored, so that no format can write to memory. An unknown conversion is copied as it stands and takes
// no argument. Widths and precisions above kMaxFieldWidth are cut to it.
inline constexpr int kMaxFieldWidth = 1 << 20;

} // namespace quindle::detail
