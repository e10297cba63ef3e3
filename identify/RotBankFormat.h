// The bytes of a rotation bank file: kind (6587 with a version, 6586 without), symbol count, then per
// symbol a 40-byte header and its 1080-byte feature blocks. The reader trusts no count.
#pragma once

#include "QuindleBanks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::banks {

struct ROT_BANK_CONTENT {
    UINT16 kind = 0;
    UINT16 version[4] = {1, 0, 0, 0};
    std::vector<ROT_SYMBOL_INFO> symbols;
};

std::vector<uint8_t> SerializeRotBank(UINT16 kind, const UINT16 version[4], const ROT_SYMBOL_INFO* symbols,
                                      int count);
// 0 read; -2 another kind, more than 100 symbols, a symbol of more than 10 contours or a negative count,
// or a file cut short.
int ParseRotBank(const uint8_t* data, size_t size, ROT_BANK_CONTENT& out);

} // namespace quindle::banks
