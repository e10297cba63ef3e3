// Conversions of wide text (wchar_t, UTF-32 on Linux) at the file and trace boundaries: UTF-8 for
// narrow file-system and trace calls, UTF-16LE for files that store wide text.
#pragma once

#include "QuindleExport.h"

#include <cstdint>
#include <string>
#include <vector>

// Invalid input sequences become U+FFFD.
QUINDLE_API std::string WideToUtf8(const wchar_t* text, size_t length);
QUINDLE_API std::string WideToUtf8(const std::wstring& text);
QUINDLE_API std::wstring Utf8ToWide(const char* text, size_t length);
QUINDLE_API std::wstring Utf8ToWide(const std::string& text);

// Appends the UTF-16LE bytes of text (surrogate pairs beyond the basic plane) to out.
QUINDLE_API void WideToUtf16LE(const wchar_t* text, size_t length, std::vector<uint8_t>& out);
// Decodes count UTF-16LE code units from bytes (2 x count bytes); unpaired surrogates become U+FFFD.
QUINDLE_API std::wstring Utf16LEToWide(const uint8_t* bytes, size_t count);
