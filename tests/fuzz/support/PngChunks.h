// Recomputes the CRC of every whole chunk of a PNG, so that a mutated file reaches the decoder's
// parsing instead of being refused at its first checksum (libpng refuses a critical chunk whose CRC
// is wrong, and nearly every mutation makes one wrong).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

inline uint32_t pngCrc(const uint8_t* data, size_t size) {
    static const auto table = [] {
        struct Table {
            uint32_t entry[256];
        } t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.entry[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

// Data that does not start with the PNG signature is left alone; so is a chunk that runs past the
// end, and everything after it.
inline void fixPngCrcs(uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return;
    size_t pos = 8;
    while (size - pos >= 12) {
        const uint32_t length = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                                (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length > size - pos - 12)
            return;
        const uint32_t crc = pngCrc(data + pos + 4, size_t(length) + 4);
        uint8_t* at = data + pos + 8 + length;
        at[0] = uint8_t(crc >> 24);
        at[1] = uint8_t(crc >> 16);
        at[2] = uint8_t(crc >> 8);
        at[3] = uint8_t(crc);
        pos += 12 + size_t(length);
    }
}

} // namespace fuzz
