// Whole-file reads and writes of the bank files, through the library's path mapping.
#include "identify/BankBytes.h"

#include "FileReplace.h"
#include "WinPath.h"

#include <cstdio>

namespace quindle::banks {

// An empty file succeeds with an empty out. After a read error the result is false, but out keeps
// the bytes read so far.
bool ReadBankFile(const wchar_t* path, std::vector<uint8_t>& out) {
    out.clear();
    if (!path || !*path)
        return false;
    std::FILE* f = std::fopen(MapPath(path).c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart, and must be asked
    // before the close.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteBankFile(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    if (!path || !*path)
        return false;
    return quindle::ReplaceFile(MapPath(path), bytes.data(), bytes.size());
}

} // namespace quindle::banks
