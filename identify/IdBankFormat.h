// The bytes of an ID signature bank file: kind, version, group word, the group's entry list, one block
// per id (header, symbols, corners) and the chain codes. The reader trusts no count, offset or length.
#pragma once

#include "QuindleBanks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::banks {

// The group word is the group number combined by exclusive-or with one of these. They only mark a file
// as an ID bank of this library: the writer uses the current one, the reader takes either and records
// which matched. Files of the earlier word keep loading.
constexpr UINT16 kGroupWordOld = 0x5A3C;
constexpr UINT16 kGroupWordCurrent = 0xC3A5;

constexpr size_t kIdHeaderBytes = 304;
constexpr size_t kIdHeaderBytesOld = 300;
constexpr size_t kSymbolBytes = 52;
constexpr size_t kCornerBytes = 32;
constexpr size_t kEntryBytes = 52;

enum class IdBankParse { Ok, NotBank, OtherGroup, TooManyEntries, Damaged };

struct ID_BANK_CONTENT {
    UINT16 kind = 0;
    UINT16 version[4] = {};
    bool oldWord = false;
    bool currentWord = false;
    std::vector<ID_BANK_ENTRY> entries;
    std::vector<ID_SIGN_INFO> ids;
    std::vector<BYTE> chains;
};

// The file of a bank: ids[0..nIds-1] with their symbols and corners, entries and chains as given.
std::vector<uint8_t> SerializeIdBank(UINT16 kind, const UINT16 version[4], int group, const ID_SIGN_INFO* ids,
                                     int nIds, const std::vector<ID_BANK_ENTRY>& entries,
                                     const std::vector<BYTE>& chains);

// Reads a bank of the current kind for group. Stops at the first fault: NotBank (another kind, or
// shorter than the kind word), OtherGroup (the group word is neither constant's for this group; the
// version has been read), TooManyEntries (500 or more), Damaged (a count past the bytes there, a symbol
// whose corners or chain codes lie outside its id's corners or the chain codes, a chain-code length past
// the builder's 2 MiB block). Every symbol kept points at corners and chain codes that exist.
IdBankParse ParseIdBank(const uint8_t* data, size_t size, int group, ID_BANK_CONTENT& out);

// The attributes of an id packed as its entry's flag word.
UINT16 EntryFlags(const ID_SIGN_INFO& id);

} // namespace quindle::banks
