// Writing and reading the bytes of ID signature bank files.
#include "identify/IdBankFormat.h"

#include "identify/BankBytes.h"

#include "AnsiCodePage.h"

#include <algorithm>
#include <cwchar>

namespace quindle::banks {
namespace {

// The order and widths are the file format and must stay in step with getSymbol. The fields take
// 48 bytes and the closing zero word brings the record to kSymbolBytes, 52.
void putSymbol(BankWriter& w, const ID_SYMBOL_INFO& s) {
    w.put(s.left), w.put(s.right), w.put(s.top), w.put(s.bottom);
    w.put(s.startX), w.put(s.startY), w.put(s.width), w.put(s.height);
    w.put(s.perimeter), w.put(s.sourceSpot), w.put(s.area);
    w.put(s.cx), w.put(s.cy), w.put(s.edgeSum);
    w.put(s.firstCorner), w.put(s.flags), w.put(s.nCorners), w.put(s.chainOffset);
    w.put(UINT32(0));
}

// Reads in the order putSymbol writes. The comma operator fixes the sequence from left to right,
// so the assignments can't be regrouped freely. The skip passes over the closing zero word.
ID_SYMBOL_INFO getSymbol(ByteCursor& r) {
    ID_SYMBOL_INFO s{};
    s.left = r.get<UINT16>(), s.right = r.get<UINT16>(), s.top = r.get<UINT16>(), s.bottom = r.get<UINT16>();
    s.startX = r.get<UINT16>(), s.startY = r.get<UINT16>(), s.width = r.get<UINT16>();
    s.height = r.get<UINT16>();
    s.perimeter = r.get<INT16>(), s.sourceSpot = r.get<UINT16>(), s.area = r.get<INT32>();
    s.cx = r.get<float>(), s.cy = r.get<float>(), s.edgeSum = r.get<float>();
    s.firstCorner = r.get<INT16>(), s.flags = r.get<UINT16>(), s.nCorners = r.get<INT32>();
    s.chainOffset = r.get<INT32>();
    r.skip(4);
    return s;
}

// Bypass lies in bits 0 and 1, pass in bit 2, auxCode in bits 3 and 4: bypass 2, pass 1, auxCode 3
// give 2 + 4 + 24 = 30. The layout differs from EntryFlags, whose low bits hold the rotation; the
// header stores rotation in a word of its own.
UINT16 packedWord(const ID_SIGN_INFO& id) {
    return UINT16((id.bypass & 3) | ((id.pass & 1) << 2) | ((id.auxCode & 3) << 3));
}

// Writes 304 bytes, or 300 for the old kind, which lacks the two reference sizes.
void putHeader(BankWriter& w, const ID_SIGN_INFO& id, bool old) {
    const std::string ansi = WideToAnsi(id.name, wcsnlen(id.name, 242));
    // The zeroed buffer and the limit of 241 bytes keep the name terminated and the bytes after it
    // constant, even when the converted name is longer than the wide one.
    char name[242] = {};
    std::memcpy(name, ansi.data(), std::min<size_t>(ansi.size(), 241));
    w.putBytes(name, 242);
    w.zeros(2);
    w.put(id.mark), w.put(id.minEdge), w.put(id.group), w.put(id.state), w.put(id.minGrade);
    w.put(id.minX), w.put(id.maxX), w.put(id.minY), w.put(id.maxY);
    w.put(id.nSymbols), w.put(id.nCorners), w.put(id.rotation);
    if (!old)
        w.put(id.refWidth), w.put(id.refHeight);
    w.put(packedWord(id));
    w.zeros(8);
}

// The sums are formed in 64 bits so that a large count from the file can't wrap round and pass.
// With chain offset 100 and perimeter 50 the chain block must hold at least 150 bytes. Corners are
// compared with the id's count, which excludes the extra corner the reader appends.
bool symbolFits(const ID_SYMBOL_INFO& s, const ID_SIGN_INFO& id, size_t chainLength) {
    return s.firstCorner >= 0 && s.nCorners >= 0 && s.firstCorner + int64_t(s.nCorners) <= id.nCorners &&
           s.perimeter >= 0 && s.chainOffset >= 0 &&
           s.chainOffset + int64_t(s.perimeter) <= int64_t(chainLength);
}

} // namespace

// Rotation is in bits 0 and 1, pass in bit 2, auxCode in bits 3 and 4, bypass in bits 8 and 9.
// Rotation 1, pass 1, auxCode 3 and bypass 2 give 1 + 4 + 24 + 512 = 541.
UINT16 EntryFlags(const ID_SIGN_INFO& id) {
    return UINT16((id.rotation & 3) | ((id.pass & 1) << 2) | ((id.auxCode & 3) << 3) |
                  ((id.bypass & 3) << 8));
}

// Each id must hold at least nSymbols symbols and nCorners corners, since the counts, not the
// vector sizes, drive the writing.
std::vector<uint8_t> SerializeIdBank(UINT16 kind, const UINT16 version[4], int group, const ID_SIGN_INFO* ids,
                                     int nIds, const std::vector<ID_BANK_ENTRY>& entries,
                                     const std::vector<BYTE>& chains) {
    const bool old = kind == kIdBankKindOld;
    BankWriter w;
    w.put(kind);
    for (int i = 0; i < 4; ++i)
        w.put(version[i]);
    // For group 3 the word is 0xC3A6.
    w.put(UINT16(UINT16(group) ^ kGroupWordCurrent));
    // The reader uses the entry count for both lists, so nIds and the number of entries must agree
    // for a file that is to be read back.
    w.put(UINT32(nIds));
    w.put(UINT32(entries.size()));
    for (const ID_BANK_ENTRY& e : entries) {
        w.putBytes(e.name, 32);
        w.put(e.state), w.put(e.flags), w.put(e.minEdge), w.put(e.minGrade);
        w.put(e.one1), w.put(e.one2), w.put(e.refWidth), w.put(e.refHeight);
    }
    for (int i = 0; i < nIds; ++i) {
        const ID_SIGN_INFO& id = ids[i];
        putHeader(w, id, old);
        for (int s = 0; s < id.nSymbols; ++s)
            putSymbol(w, id.symbols[size_t(s)]);
        // Corners go out as raw memory, so the layout of ID_CORNER_INFO is part of the file
        // format.
        w.putBytes(id.corners.data(), size_t(id.nCorners) * kCornerBytes);
    }
    w.put(UINT32(chains.size()));
    w.putBytes(chains.data(), chains.size());
    return std::move(w.bytes());
}

IdBankParse ParseIdBank(const uint8_t* data, size_t size, int group, ID_BANK_CONTENT& out) {
    // Clears earlier content first. After a result other than Ok, out may hold a partly read bank,
    // so the result decides whether it can be used.
    out = ID_BANK_CONTENT{};
    ByteCursor r(data, size);
    out.kind = r.get<UINT16>();
    if (r.failed() || out.kind != kIdBankKind)
        return IdBankParse::NotBank;
    for (int i = 0; i < 4; ++i)
        out.version[i] = r.get<UINT16>();
    const UINT16 word = r.get<UINT16>();
    out.oldWord = word == UINT16(UINT16(group) ^ kGroupWordOld);
    out.currentWord = word == UINT16(UINT16(group) ^ kGroupWordCurrent);
    // A file that ends within the version or the group word is reported here as well, as another
    // group.
    if (r.failed() || (!out.oldWord && !out.currentWord))
        return IdBankParse::OtherGroup;
    r.skip(4); // the id count repeats the entry count
    const UINT32 n = r.get<UINT32>();
    if (r.failed())
        return IdBankParse::Damaged;
    if (n >= UINT32(kIdBankCapacity))
        return IdBankParse::TooManyEntries;
    // Checked before the resize, so that a false count can't cause a large allocation.
    if (!r.fits(n, kEntryBytes))
        return IdBankParse::Damaged;
    out.entries.resize(n);
    for (ID_BANK_ENTRY& e : out.entries) {
        r.bytes(e.name, 32);
        // The file need not hold a terminator, so one is forced.
        e.name[31] = 0;
        e.state = r.get<UINT16>(), e.flags = r.get<UINT16>(), e.minEdge = r.get<float>();
        e.minGrade = r.get<float>(), e.one1 = r.get<UINT16>(), e.one2 = r.get<UINT16>();
        e.refWidth = r.get<UINT16>(), e.refHeight = r.get<UINT16>();
    }
    out.ids.resize(n);
    for (ID_SIGN_INFO& id : out.ids) {
        char name[242];
        r.bytes(name, 242);
        name[241] = 0;
        const std::wstring wide = AnsiToWide(name, strnlen(name, 242));
        std::wmemset(id.name, 0, 242);
        std::wmemcpy(id.name, wide.c_str(), std::min<size_t>(wide.size(), 241));
        r.skip(2);
        id.mark = r.get<INT32>(), id.minEdge = r.get<float>(), id.group = r.get<INT32>();
        id.state = r.get<INT32>(), id.minGrade = r.get<float>();
        id.minX = r.get<INT32>(), id.maxX = r.get<INT32>(), id.minY = r.get<INT32>(),
        id.maxY = r.get<INT32>();
        id.nSymbols = r.get<INT32>(), id.nCorners = r.get<INT32>(), id.rotation = r.get<UINT16>();
        id.refWidth = r.get<UINT16>(), id.refHeight = r.get<UINT16>();
        const UINT16 packed = r.get<UINT16>();
        id.bypass = packed & 3, id.pass = (packed >> 2) & 1, id.auxCode = (packed >> 3) & 3;
        r.skip(8);
        // The stored mark is read only to move the cursor on; a loaded id starts marked.
        id.mark = 1;
        // Signs are tested before the conversions to unsigned, where -1 would turn into
        // 4294967295.
        if (id.nSymbols < 0 || id.nCorners < 0 || !r.fits(UINT32(id.nSymbols), kSymbolBytes))
            return IdBankParse::Damaged;
        id.symbols.resize(size_t(id.nSymbols));
        for (ID_SYMBOL_INFO& s : id.symbols)
            s = getSymbol(r);
        if (!r.fits(UINT32(id.nCorners), kCornerBytes))
            return IdBankParse::Damaged;
        // One zeroed corner is kept past the last real one, so the vector is one longer than
        // nCorners. The writer goes by nCorners and doesn't save it.
        id.corners.resize(size_t(id.nCorners) + 1);
        r.bytes(id.corners.data(), size_t(id.nCorners) * kCornerBytes);
        id.corners.back() = ID_CORNER_INFO{};
    }
    const UINT32 length = r.get<UINT32>();
    if (r.failed() || length > UINT32(kIdChainBlockBytes) || !r.fits(length, 1))
        return IdBankParse::Damaged;
    out.chains.resize(length);
    r.bytes(out.chains.data(), length);
    // This check has to wait until here, because the chain length follows all the ids in the file.
    for (const ID_SIGN_INFO& id : out.ids)
        for (const ID_SYMBOL_INFO& s : id.symbols)
            if (!symbolFits(s, id, length))
                return IdBankParse::Damaged;
    return IdBankParse::Ok;
}

} // namespace quindle::banks
