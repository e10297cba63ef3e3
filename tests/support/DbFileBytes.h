// Bytes of the built-in readers' database files for tests and seeds: a 32-bit field set in place, and a
// current file turned into the older format (magic 0x5354, no version field).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace db_bytes {

inline void setU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// current holds at least its 20-byte head.
inline std::vector<uint8_t> olderFormat(const std::vector<uint8_t>& current) {
    std::vector<uint8_t> older(current.size() - 8);
    std::copy(current.begin() + 12, current.end(), older.begin() + 4);
    setU32(older, 0, 0x5354);
    return older;
}

} // namespace db_bytes
