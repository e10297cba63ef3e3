// String values that Windows code reads from the registry, served from a process-wide settings store of
// the library: (hive, key path, value name) -> text. Nothing is read from the system, from environment
// variables or from any file the host does not name. A host fills the store with SetSettingValue and/or
// LoadSettingsFile before the calls that need the values (values read while the library loads see an
// empty store).
//
// Key paths and value names compare as the registry compares them: ASCII letters without regard to case,
// and the key path's backslashes at either end, or doubled, do not count ("SOFTWARE\Belmarst\Pelrune" is
// "\software\belmarst\\pelrune\"). An empty value name is the key's default value.
//
// Settings file (UTF-8, a leading byte-order mark is skipped, lines end in LF or CR LF), one value a line:
//
//     # comment (also ';'); blank lines are skipped
//     HKEY_LOCAL_MACHINE\SOFTWARE\Belmarst\Pelrune\CityStreetsFname=/srv/quindle/cities.txt
//     HKLM\SOFTWARE\Belmarst\Pelrune\IDDBName = /srv/quindle/ids.csv
//
// Before the first '=' stand the hive (HKEY_LOCAL_MACHINE or HKLM, HKEY_CURRENT_USER or HKCU, any case),
// the key path and, after the last backslash, the value name; after it the text, blanks at both ends
// trimmed ('=' may occur in the text). A line that does not fit is skipped with a trace. Later lines and
// later loads replace earlier values of the same name; loading adds to the store and empties nothing.
#pragma once

#include "CString.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>

// The two hives the store knows; any other hive has no values.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Sets one value (a null value removes it). False, and nothing stored, for an unknown hive or a null key
// path.
QUINDLE_API bool SetSettingValue(HKEY hive, const wchar_t* keyPath, const wchar_t* valueName,
                                 const wchar_t* value);
// Removes every value.
QUINDLE_API void ClearSettings();
// Adds the values of a settings file (path mapped as every file path of the library). Gives the number
// of values taken, or -1 when the file cannot be opened or is larger than kMaxSettingsFileBytes.
QUINDLE_API int LoadSettingsFile(const wchar_t* path);
inline constexpr long long kMaxSettingsFileBytes = 1 << 20;

// One key of the store, opened by hive and path.
class QUINDLE_API CRegKeyMFC {
public:
    CRegKeyMFC(HKEY hive, const wchar_t* keyPath);
    CRegKeyMFC(const CRegKeyMFC&) = delete;
    CRegKeyMFC& operator=(const CRegKeyMFC&) = delete;
    ~CRegKeyMFC();

    // out receives the value, or defaultText (empty when null) when the key or the value is missing;
    // true when the value was found. The store is consulted at each read.
    bool read(const wchar_t* valueName, const wchar_t* defaultText, CString& out) const;

private:
    HKEY m_hive;
    std::wstring m_key; // in the store's compared form
};
