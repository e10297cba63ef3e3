// Little-endian field access of the built-in readers' record files: the checked cursor that reads their
// fields (ByteReader.h) and the matching appenders.
#pragma once

#include "ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quindle::ocrdb {

// The checked reads of the record files (a read that would pass the end fails the cursor).
using detail::ByteCursor;

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    PutU32(out, bits);
}
inline void PutZeros(std::vector<uint8_t>& out, size_t n) {
    out.insert(out.end(), n, 0);
}

} // namespace quindle::ocrdb
