// Files of the Israeli fixers.
#include "correction/IsraeliDataFiles.h"

#include "CRegKeyMFC.h"
#include "DynamicLibrary.h"
#include "WinPath.h"

#include <cstdio>
#include <optional>

namespace {
// The override sits in a function-local static, built on first use. An optional without a value
// means no override, which stays distinct from an override set to an empty string.
std::optional<CString>& folderOverride() {
    static std::optional<CString> folder;
    return folder;
}
} // namespace

CString IsraeliDataFolder() {
    if (folderOverride())
        return *folderOverride();
    return GetModuleFolder();
}

void SetIsraeliDataFolderForTests(const wchar_t* folder) {
    if (folder)
        folderOverride() = CString(folder);
    else
        folderOverride().reset();
}

CString ReadIsraeliSetting(const wchar_t* valueName) {
    CString value;
    CRegKeyMFC key(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey);
    key.read(valueName, L"", value);
    return value;
}

FILE* OpenIsraeliFile(const CString& path, const char* mode) {
    if (path.IsEmpty())
        return nullptr;
    // A path that maps to an empty string gives null here without fopen being called.
    const std::string mapped = MapPath(path.GetString());
    return mapped.empty() ? nullptr : std::fopen(mapped.c_str(), mode);
}

bool RenameIsraeliFile(const CString& from, const CString& to) {
    if (from.IsEmpty() || to.IsEmpty())
        return false;
    return std::rename(MapPath(from.GetString()).c_str(), MapPath(to.GetString()).c_str()) == 0;
}

bool DeleteIsraeliFile(const CString& path) {
    return !path.IsEmpty() && std::remove(MapPath(path.GetString()).c_str()) == 0;
}

void Utf16LineDecoder::addBlock(const uint8_t* bytes, size_t count, std::vector<CString>& lines) {
    // Both bytes of a unit must lie in the block: with count 5 the pairs at 0 and 2 are decoded
    // and byte 4 is dropped, not carried over. Callers must therefore split the data at even
    // offsets, or every later unit would be built from the wrong two bytes.
    for (size_t i = 0; i + 1 < count; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        // This ends the current call only. m_line keeps its text, and the next block goes on from
        // there.
        if (unit == 0xFFFF)
            return;
        if (unit == 0xFEFF || unit == L'\n')
            continue;
        if (unit == L'\r') {
            // CR LF gives one line, since the LF is skipped; two CRs in a row give an empty line
            // between them.
            lines.push_back(m_line);
            m_line.Empty();
            continue;
        }
        m_line.AppendChar(unit);
    }
}
