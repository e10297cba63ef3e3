// Writing and reading the bytes of rotation bank files.
#include "identify/RotBankFormat.h"

#include "identify/BankBytes.h"

#include <cstring>

namespace quindle::banks {

std::vector<uint8_t> SerializeRotBank(UINT16 kind, const UINT16 version[4], const ROT_SYMBOL_INFO* symbols,
                                      int count) {
    BankWriter w;
    w.put(kind);
    if (kind != kRotBankKindOld)
        for (int i = 0; i < 4; ++i)
            w.put(version[i]);
    w.put(INT32(count));
    for (int i = 0; i < count; ++i) {
        const ROT_SYMBOL_INFO& s = symbols[i];
        char text[5] = {};
        std::memcpy(text, s.text, 4);
        w.putBytes(text, 5);
        w.zeros(3);
        w.put(INT32(0)), w.put(s.index), w.put(s.left), w.put(s.right), w.put(s.top), w.put(s.bottom);
        w.put(s.nContours);
        w.zeros(4);
        w.putBytes(s.blocks.data(), s.blocks.size() * sizeof(ROT_FEATURE_BLOCK));
    }
    return std::move(w.bytes());
}

int ParseRotBank(const uint8_t* data, size_t size, ROT_BANK_CONTENT& out) {
    out = ROT_BANK_CONTENT{};
    ByteCursor r(data, size);
    out.kind = r.get<UINT16>();
    if (r.failed() || (out.kind != kRotBankKind && out.kind != kRotBankKindOld))
        return -2;
    if (out.kind == kRotBankKind)
        for (int i = 0; i < 4; ++i)
            out.version[i] = r.get<UINT16>();
    const INT32 count = r.get<INT32>();
    if (r.failed() || count < 0 || count > kRotMaxSymbols)
        return -2;
    out.symbols.resize(size_t(count));
    for (ROT_SYMBOL_INFO& s : out.symbols) {
        r.bytes(s.text, 5);
        s.text[4] = 0;
        r.skip(3);
        s.zero = r.get<INT32>(), s.index = r.get<INT32>();
        s.left = r.get<INT32>(), s.right = r.get<INT32>(), s.top = r.get<INT32>(), s.bottom = r.get<INT32>();
        s.nContours = r.get<INT32>();
        r.skip(4);
        if (r.failed() || s.nContours < 0 || s.nContours > kRotMaxContours ||
            !r.fits(UINT32(s.nContours), sizeof(ROT_FEATURE_BLOCK)))
            return -2;
        s.blocks.resize(size_t(s.nContours));
        r.bytes(s.blocks.data(), s.blocks.size() * sizeof(ROT_FEATURE_BLOCK));
    }
    return r.failed() ? -2 : 0;
}

} // namespace quindle::banks
