// Files of the Israeli fixers: the folder they live in (the library's own), their registered sources, the
// C streams they are read and written through, and the decoder of the UTF-16LE lists they are built from.
#pragma once

#include "CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The registry key of the registered sources ("CityStreetsFname", "IDDBName"), local-machine hive.
inline constexpr const wchar_t* kIsraeliSourcesKey = L"SOFTWARE\\Belmarst\\Pelrune";

// The folder of the data files, ending in '/': the library's own folder, or the folder a test set. Empty
// when the loader does not tell the library's folder.
CString IsraeliDataFolder();
// Test hook, not exported: a non-null folder (ending in '/') replaces the library's own folder for the
// fixer objects constructed afterwards; null restores it.
void SetIsraeliDataFolderForTests(const wchar_t* folder);

// The registered value (empty when not set).
CString ReadIsraeliSetting(const wchar_t* valueName);

// fopen of a library path (mapped as every path of the library); null for an empty path.
FILE* OpenIsraeliFile(const CString& path, const char* mode);
// rename() of two library paths; false when either is empty or the rename fails (the target is then
// kept as it was).
bool RenameIsraeliFile(const CString& from, const CString& to);
bool DeleteIsraeliFile(const CString& path);

// Lines of UTF-16LE text read in blocks: U+FEFF and U+000A are skipped, U+000D ends a line, U+FFFF ends
// the data of its block. The line under way carries over from one block to the next; text after the last
// U+000D never becomes a line. An odd last byte of a block is no code unit.
class Utf16LineDecoder {
public:
    // Decodes one block and appends the lines it completes.
    void addBlock(const uint8_t* bytes, size_t count, std::vector<CString>& lines);

private:
    CString m_line;
};
