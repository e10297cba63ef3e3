// Checked reads of the file formats' bytes: ByteReader reads 16-, 24-, 32- and 64-bit values at given
// offsets in either byte order (has() checks a range against the bytes actually there, and get() reads
// only what has() allowed); ByteCursor reads a file's little-endian fields one after another through it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A cursor over the bytes of a file that reads its fields one after another, little-endian, through the
// checks of ByteReader: a read that would pass the end fails the cursor, gives 0 (or zeros), and every
// later read fails too, so a parser may read a whole record and test ok() once.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : m_bytes(data, data ? size : 0, false) {}

    bool ok() const { return m_ok; }
    bool failed() const { return !m_ok; }
    void fail() { m_ok = false; }
    // The bytes not read yet; a failed read spends none.
    size_t left() const { return size_t(m_bytes.size() - m_at); }
    // Whether count records of recordSize bytes can still be read.
    bool fits(uint64_t count, uint64_t recordSize) const {
        return m_ok && (recordSize == 0 || count <= left() / recordSize);
    }
    // False, and the cursor failed, when fewer than n bytes are left.
    bool need(size_t n) {
        if (m_ok && !m_bytes.has(m_at, n))
            m_ok = false;
        return m_ok;
    }
    bool skip(size_t n) {
        if (!need(n))
            return false;
        m_at += n;
        return true;
    }
    // The next n bytes, or nullptr when fewer are left.
    const uint8_t* take(size_t n) {
        if (!need(n))
            return nullptr;
        const uint8_t* p = m_bytes.data() + m_at;
        m_at += n;
        return p;
    }
    // Copies the next n bytes into out, or fills out with zeros when fewer are left.
    bool bytes(void* out, size_t n) {
        const uint8_t* p = take(n);
        if (n == 0)
            return m_ok;
        if (p)
            std::memcpy(out, p, n);
        else
            std::memset(out, 0, n);
        return p != nullptr;
    }
    // A value of T as it lies in memory (this platform is little-endian, as the files are), or T{}.
    template <typename T> T get() {
        T value{};
        bytes(&value, sizeof(T));
        return value;
    }

    uint8_t u8() { return uint8_t(next(1)); }
    uint16_t u16() { return uint16_t(next(2)); }
    uint32_t u32() { return uint32_t(next(4)); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }

private:
    uint64_t next(int n) {
        if (!need(size_t(n)))
            return 0;
        const uint64_t v = m_bytes.get(m_at, n);
        m_at += size_t(n);
        return v;
    }

    ByteReader m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

} // namespace quindle::detail
