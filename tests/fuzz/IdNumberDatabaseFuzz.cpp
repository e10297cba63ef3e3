// The reader of the ID-number name database "libdr6.lib": the block index (LoadFormatIndexTable) and
// lookups of IDs taken from the file's own first-ID table and pairs and from the input's last bytes. The
// input is the file as stored (scrambled). A lookup always ends, finds only IDs that fit 32 bits, and
// gives names of alphabet characters only.
#include "correction/IsraeliDataFiles.h"
#include "correction/Quindle_IDNumberDBAccess.h"

#include "CRegKeyMFC.h"
#include "TextCodec.h"
#include "correction/CScramble.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool inAlphabet(const CString& s) {
    const CString alphabet(kIsraeliNameAlphabet);
    for (int i = 0; i < s.GetLength(); ++i)
        if (alphabet.Find(s[i]) < 0)
            return false;
    return true;
}

uint32_t plainU32(const uint8_t* p) {
    return uint32_t(UnscrambleByte(p[0])) | uint32_t(UnscrambleByte(p[1])) << 8 |
           uint32_t(UnscrambleByte(p[2])) << 16 | uint32_t(UnscrambleByte(p[3])) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024)
        return -1;
    static fuzz::ScratchFile file("iddb", "libdr6.lib");
    file.write(data, size);
    const std::wstring folder = Utf8ToWide(file.folder() + "/");
    SetIsraeliDataFolderForTests(folder.c_str());
    SetSettingValue(HKEY_LOCAL_MACHINE, kIsraeliSourcesKey, L"IDDBName", nullptr);

    Quindle_IDNumberDBAccess db;
    if (db.IsLoaded())
        FUZZ_CHECK(8ull + 4ull * db.BlockCount() + db.TableBytes() <= size);
    // The IDs to try: every 4-byte word of the file up to a bound, plus a few fixed ones.
    std::vector<std::wstring> ids{L"0", L"1", L"123456782", L"2147483647", L"4294967295", L""};
    for (size_t at = 8; at + 4 <= size && ids.size() < 64; at += 4)
        ids.push_back(std::to_wstring(plainU32(data + at)));
    for (const std::wstring& id : ids) {
        CString name1, name2;
        uint16_t year = 0;
        uint8_t day = 0, month = 0;
        const bool found = db.Lookup(id.c_str(), name1, name2, year, day, month);
        if (!found)
            continue;
        FUZZ_CHECK(db.IsLoaded());
        FUZZ_CHECK(id.empty() || (id.size() <= 10 && std::stoll(id) <= 2147483647ll));
        FUZZ_CHECK(inAlphabet(name1) && inAlphabet(name2));
        FUZZ_CHECK(size_t(name1.GetLength() + name2.GetLength()) <= size);
    }
    SetIsraeliDataFolderForTests(nullptr);
    return 0;
}
