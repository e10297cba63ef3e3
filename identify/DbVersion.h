// The version text of the bank and database builders: four 16-bit numbers given as text ("1, 2, 3, 4")
// and shown as "%d, %d, %d, %d" when read back from a file.
#pragma once

#include "CString.h"
#include "WinTypes.h"

namespace quindle::ocrdb {

// Separators of the OCR databases and the tags bank (',' only) and of template files and ID banks
// (',' or '.').
constexpr const wchar_t* kVersionCommas = L",";
constexpr const wchar_t* kVersionCommasOrPoints = L",.";

// The four numbers of a version text: exactly four tokens between the separators (empty tokens are not
// counted, so "1,,2,3" has three), each holding decimal digits and blanks only, at least one digit, and
// a value of at most 65535; the value is that of the token's first run of digits, as the run-time's
// text-to-number conversion reads it. False, with version untouched, otherwise; a null text fails.
bool ParseDbVersion(const wchar_t* text, const wchar_t* separators, UINT16 version[4]);
// "%d, %d, %d, %d".
CString FormatDbVersion(const UINT16 version[4]);

} // namespace quindle::ocrdb
