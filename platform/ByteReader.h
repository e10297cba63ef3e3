// Reads of 16-, 24-, 32- and 64-bit values from a byte buffer in either byte order, for the readers of
// file headers: has() checks a range against the bytes actually there, and get() reads only what
// has() allowed.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace quindle::detail {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian) {}

    bool has(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint64_t get(uint64_t offset, int bytes) const {
        assert(bytes >= 1 && bytes <= 8 && has(offset, uint64_t(bytes)));
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint64_t b = m_data[offset + (m_bigEndian ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }
    uint64_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_bigEndian;
};

} // namespace quindle::detail
