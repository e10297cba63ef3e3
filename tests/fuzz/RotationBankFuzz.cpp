// Fuzz target of the rotation bank reader. Any bytes are parsed; nothing may be read past the input. A
// bank that parses holds at most 100 symbols of at most 10 contours, and written back (in the kind it
// was read in) and parsed again it gives the same bytes.
//
// Seeds (seeds/RotationBank/): banks written by the library's writer in both kinds, and hostile ones:
// cut short, 101 symbols, a symbol of 11 contours, another kind.
#include "identify/RotBankFormat.h"

#include "support/FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quindle::banks;
    ROT_BANK_CONTENT bank;
    if (ParseRotBank(data, size, bank) != 0)
        return 0;
    FUZZ_CHECK(bank.symbols.size() <= size_t(kRotMaxSymbols));
    for (const ROT_SYMBOL_INFO& s : bank.symbols)
        FUZZ_CHECK(s.nContours >= 0 && s.nContours <= kRotMaxContours &&
                   size_t(s.nContours) == s.blocks.size());
    const std::vector<uint8_t> first =
        SerializeRotBank(bank.kind, bank.version, bank.symbols.data(), int(bank.symbols.size()));
    ROT_BANK_CONTENT again;
    FUZZ_CHECK(ParseRotBank(first.data(), first.size(), again) == 0);
    const std::vector<uint8_t> second =
        SerializeRotBank(again.kind, again.version, again.symbols.data(), int(again.symbols.size()));
    FUZZ_CHECK(first == second);
    return 0;
}
