// The ANSI code page of the strings the library stores in its data files: one byte per character, so
// that a 250-byte string field holds 249 characters whatever the text. Windows-1252 at load; a host may
// set another single-byte Windows code page (1255 for Hebrew templates). UTF-8 is never used here: it
// would let a 249-character text need more than the 250 bytes a stored string may take.
#pragma once

#include "QuindleExport.h"

#include <cstddef>
#include <string>

// Makes codePage (1250 to 1258) the ANSI code page of every later conversion; false, and the code page
// kept, for any other value or when the system's converter lacks it.
QUINDLE_API bool SetAnsiCodePage(unsigned codePage);
QUINDLE_API unsigned GetAnsiCodePage();

// One byte per character; a character the code page lacks becomes '?', as the Windows conversion does
// by default.
QUINDLE_API std::string WideToAnsi(const wchar_t* text, size_t length);
// One character per byte; a byte the code page leaves undefined becomes the character of the same value
// (the C1 controls of 1252, as on Windows).
QUINDLE_API std::wstring AnsiToWide(const char* bytes, size_t length);
