// The process-wide settings store behind the registry reader, and its settings-file loader.
#include "CRegKeyMFC.h"

#include "CSimpleFile.h"
#include "TextCodec.h"
#include "Trace.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <tuple>

namespace {

using StoreKey = std::tuple<uintptr_t, std::wstring, std::wstring>; // hive, key path, value name

// The lock is held around every access to values. Keys and names are folded before they reach the
// map, so its exact comparison ignores ASCII case.
struct Store {
    std::mutex lock;
    std::map<StoreKey, std::wstring> values;
};

// Made on first use, so that readers in the constructors of global objects find it ready.
Store& store() {
    static Store s;
    return s;
}

bool knownHive(HKEY hive) {
    return hive == HKEY_LOCAL_MACHINE || hive == HKEY_CURRENT_USER;
}

wchar_t foldAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// A null name gives the empty string, so null and empty names address the same value.
std::wstring foldName(const wchar_t* name) {
    std::wstring out;
    for (const wchar_t* p = name; p && *p; ++p)
        out.push_back(foldAscii(*p));
    return out;
}

// Lower-cased ASCII, no backslash at either end, none doubled.
std::wstring foldKeyPath(const wchar_t* path) {
    std::wstring out;
    for (const wchar_t* p = path; p && *p; ++p) {
        if (*p == L'\\') {
            if (!out.empty() && out.back() != L'\\')
                out.push_back(L'\\');
        } else {
            out.push_back(foldAscii(*p));
        }
    }
    if (!out.empty() && out.back() == L'\\')
        out.pop_back();
    return out;
}

// Expects key and name already folded. A null value erases the entry, while an empty string is
// stored as a value.
void storeValue(HKEY hive, const std::wstring& key, const std::wstring& name, const wchar_t* value) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    StoreKey k{reinterpret_cast<uintptr_t>(hive), key, name};
    if (value)
        s.values[k] = value;
    else
        s.values.erase(k);
}

// The carriage return counts as blank because the loader splits at line feeds only, which leaves
// one at the end of each CRLF line.
bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r';
}

std::wstring trimmed(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

HKEY hiveByName(const std::wstring& folded) {
    if (folded == L"hkey_local_machine" || folded == L"hklm")
        return HKEY_LOCAL_MACHINE;
    if (folded == L"hkey_current_user" || folded == L"hkcu")
        return HKEY_CURRENT_USER;
    return nullptr;
}

// One settings line; false when it does not have the form hive\key\name=text.
bool parseLine(const std::wstring& line) {
    // The first equals sign splits the line, so the text may contain more of them but the name
    // cannot.
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos)
        return false;
    const std::wstring name = trimmed(line.substr(0, eq));
    const std::wstring text = trimmed(line.substr(eq + 1));
    const size_t firstSlash = name.find(L'\\');
    const size_t lastSlash = name.rfind(L'\\');
    if (firstSlash == std::wstring::npos)
        return false;
    const HKEY hive = hiveByName(foldName(name.substr(0, firstSlash).c_str()));
    if (!hive)
        return false;
    // HKLM\Software\App\Port=5 gives the path Software\App and the name Port. With a single
    // backslash, as in HKLM\Port=5, the length would wrap around and take Port as the path, hence
    // the empty string.
    const std::wstring keyPath =
        firstSlash < lastSlash ? name.substr(firstSlash + 1, lastSlash - firstSlash - 1) : std::wstring();
    const std::wstring valueName = name.substr(lastSlash + 1);
    storeValue(hive, foldKeyPath(keyPath.c_str()), foldName(valueName.c_str()), text.c_str());
    return true;
}

} // namespace

bool SetSettingValue(HKEY hive, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* value) {
    if (!knownHive(hive) || !keyPath)
        return false;
    storeValue(hive, foldKeyPath(keyPath), foldName(valueName), value);
    return true;
}

void ClearSettings() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values.clear();
}

// Adds to what the store already holds, a later line replacing an earlier one for the same value.
// Returns the number of lines stored, or -1 when the file cannot be opened or its length is out of
// range.
int LoadSettingsFile(const wchar_t* path) {
    CSimpleFile file(path, "rb");
    if (!file.IsOpen())
        return -1;
    const long long length = file.GetLength();
    if (length < 0 || length > kMaxSettingsFileBytes)
        return -1;
    std::string bytes(static_cast<size_t>(length), '\0');
    // Cuts the buffer to what Read returned, so that a short read leaves no zero padding to be
    // parsed.
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    file.Close();

    size_t start = 0;
    // Skips a UTF-8 byte order mark, which would otherwise be taken as part of the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    int taken = 0;
    int lineNo = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        // Counted before blank and comment lines are skipped, so the traced number matches the
        // line in the file.
        ++lineNo;
        const std::wstring line = trimmed(Utf8ToWide(bytes.data() + start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L'#' || line[0] == L';')
            continue;
        if (parseLine(line))
            ++taken;
        else
            Trace("Settings file %s: line %d ignored\n", WideToUtf8(path, std::wcslen(path)).c_str(), lineNo);
    }
    return taken;
}

// An unknown hive or null path leaves m_hive null, which makes every read give the default.
CRegKeyMFC::CRegKeyMFC(HKEY hive, const wchar_t* keyPath)
    : m_hive(knownHive(hive) && keyPath ? hive : nullptr), m_key(foldKeyPath(keyPath)) {}

CRegKeyMFC::~CRegKeyMFC() = default;

// Looks the value up on each call, so later changes to the store are seen. The text is copied into
// out while the lock is held, because another thread could erase the entry afterwards.
bool CRegKeyMFC::read(const wchar_t* valueName, const wchar_t* defaultText, CString& out) const {
    if (m_hive) {
        Store& s = store();
        std::lock_guard<std::mutex> guard(s.lock);
        const auto it =
            s.values.find(StoreKey{reinterpret_cast<uintptr_t>(m_hive), m_key, foldName(valueName)});
        if (it != s.values.end()) {
            out = CString(it->second);
            return true;
        }
    }
    out = defaultText;
    return false;
}
