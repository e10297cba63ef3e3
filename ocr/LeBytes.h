// Little-endian field access of the built-in readers' record files: a checked cursor that reads fields
// and never passes the end of the bytes, and the matching appenders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quindle::ocrdb {

// Reads fields from a byte range; once a read would pass the end, every read answers 0 and ok() stays
// false.
class LeReader {
public:
    LeReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    bool ok() const { return m_ok; }
    size_t left() const { return m_ok ? m_size - m_at : 0; }
    // False (and the cursor spent) when fewer than n bytes remain.
    bool need(size_t n) {
        if (!m_ok || n > m_size - m_at)
            m_ok = false;
        return m_ok;
    }
    void skip(size_t n) {
        if (need(n))
            m_at += n;
    }
    uint16_t u16() {
        if (!need(2))
            return 0;
        const uint16_t v = static_cast<uint16_t>(m_data[m_at] | m_data[m_at + 1] << 8);
        m_at += 2;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        if (!need(4))
            return 0;
        const uint32_t v = uint32_t(m_data[m_at]) | uint32_t(m_data[m_at + 1]) << 8 |
                           uint32_t(m_data[m_at + 2]) << 16 | uint32_t(m_data[m_at + 3]) << 24;
        m_at += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    void bytes(void* out, size_t n) {
        if (!need(n))
            return;
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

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
