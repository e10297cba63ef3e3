// Fuzz target of the ID signature bank reader. Any bytes are parsed as a bank of group 0; nothing may be
// read past the input. A bank that parses keeps only symbols whose corners and chain codes exist, and
// written back and parsed again it gives the same bytes.
//
// Seeds (seeds/IdBank/): banks written by the library's writer (one id, three ids, no id), the older
// group word, and hostile ones: cut short, 500 entries, a symbol count past the file, a chain-code
// length past the file.
#include "identify/IdBankFormat.h"

#include "support/FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quindle::banks;
    ID_BANK_CONTENT bank;
    if (ParseIdBank(data, size, 0, bank) != IdBankParse::Ok)
        return 0;
    for (const ID_SIGN_INFO& id : bank.ids)
        for (const ID_SYMBOL_INFO& s : id.symbols) {
            FUZZ_CHECK(s.firstCorner >= 0 && s.firstCorner + int64_t(s.nCorners) <= id.nCorners);
            FUZZ_CHECK(s.chainOffset >= 0 &&
                       s.chainOffset + int64_t(s.perimeter) <= int64_t(bank.chains.size()));
        }
    const std::vector<uint8_t> first = SerializeIdBank(kIdBankKind, bank.version, 0, bank.ids.data(),
                                                       int(bank.ids.size()), bank.entries, bank.chains);
    ID_BANK_CONTENT again;
    FUZZ_CHECK(ParseIdBank(first.data(), first.size(), 0, again) == IdBankParse::Ok);
    const std::vector<uint8_t> second = SerializeIdBank(kIdBankKind, again.version, 0, again.ids.data(),
                                                        int(again.ids.size()), again.entries, again.chains);
    FUZZ_CHECK(first == second);
    return 0;
}
