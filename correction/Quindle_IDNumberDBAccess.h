// The ID-number name database of the Israeli fixer: built once per process from the registered CSV
// ("IDDBName") into the sorted, scrambled binary file "libdr6.lib" beside the library, and searched by a
// block index held in memory and a binary search in the file.
//
// "libdr6.lib" (every byte scrambled; little-endian; N records, B = ceil(N / 1024) blocks):
//   0        u32 T = 8 N            the pair table's size in bytes
//   4        u32 B                  the block count
//   8        u32 x B                first ID of each block (pairs 0, 1024, 2048, ...)
//   8+4B     (u32 id, u32 offset) x N, ascending ID; the offset counts from the records area
//   8+4B+T   records: name1 as alphabet positions (1 .. 45) then 0, name2 the same, u16 year, u8 day,
//            u8 month
#pragma once

#include "CString.h"

#include <cstdint>
#include <memory>
#include <vector>

// The characters a stored name may hold; a character is stored as its 1-based position here. Files
// written with this alphabet can be read only with it: this is the one place it is defined. The 27 Hebrew
// letters with their final forms (U+05D0 .. U+05EA), space, the digits and ' " - . , ( ).
inline constexpr wchar_t kIsraeliNameAlphabet[] =
    L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5\x05D6\x05D7\x05D8\x05D9\x05DA\x05DB\x05DC\x05DD\x05DE\x05DF"
    L"\x05E0\x05E1\x05E2\x05E3\x05E4\x05E5\x05E6\x05E7\x05E8\x05E9\x05EA"
    L" 0123456789'\"-.,()";
inline constexpr int kIsraeliNameAlphabetLength = 45;
static_assert(sizeof(kIsraeliNameAlphabet) / sizeof(wchar_t) - 1 == kIsraeliNameAlphabetLength);

// One CSV line.
struct IDRecord {
    int32_t id = 0;
    CString name1, name2;
    uint16_t year = 0, day = 0, month = 0;
};

// Reads the leading decimal digits of text as a 32-bit ID (0 when there are none); false when they do
// not fit a signed 32-bit number.
bool ParseIsraeliIdNumber(const CString& text, int32_t& id);
// Splits one CSV line into its record (ID, name1, name2, "day/month/year"); false when its ID does not
// fit 32 bits.
bool ParseIDCsvLine(const CString& line, IDRecord& record);
// The records of a whole CSV given as its blocks of bytes (UTF-16LE lines; the first is a header).
void ParseIDCsvBlocks(const std::vector<std::vector<uint8_t>>& blocks, std::vector<IDRecord>& records);

class Quindle_IDNumberDBAccess {
public:
    // Forms the paths in the library's folder, rebuilds "libdr6.lib" from the registered CSV when there
    // is one and it opens, and loads the block index.
    Quindle_IDNumberDBAccess();
    Quindle_IDNumberDBAccess(const Quindle_IDNumberDBAccess&) = delete;
    Quindle_IDNumberDBAccess& operator=(const Quindle_IDNumberDBAccess&) = delete;
    ~Quindle_IDNumberDBAccess() = default;

    // True when the number (its leading digits) was found; the names are appended to name1 and name2.
    // A record holding a byte outside the alphabet is not found.
    bool Lookup(CString idNumber, CString& name1, CString& name2, uint16_t& year, uint8_t& day,
                uint8_t& month) const;

    bool LoadCSVFile();
    void CheckCSVFile();
    bool WriteSBFFile();
    bool ScrambleSBFFile();
    bool LoadFormatIndexTable();

    // The alphabet positions of name, 0-terminated (a character outside the alphabet gives 0 bytes: test
    // with IsInAlphabet first).
    std::vector<uint8_t> EncodeName(const CString& name) const;
    bool IsInAlphabet(const CString& name) const;

    bool IsLoaded() const { return m_loaded; }
    uint32_t TableBytes() const { return m_tableBytes; }
    uint32_t BlockCount() const { return m_blockCount; }
    const CString& DatabasePath() const { return m_databasePath; }

private:
    bool m_loaded = false;
    std::vector<IDRecord> m_records;
    CString m_databasePath;
    CString m_tempPath;
    CString m_alphabet;
    uint32_t m_tableBytes = 0;
    uint32_t m_blockCount = 0;
    int m_blockSize = 1024;
    std::unique_ptr<uint32_t[]> m_firstIds;
};
