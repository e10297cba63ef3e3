// Little-endian byte cursors of the bank files: a writer that appends values and raw records, and a
// reader that checks every read against the bytes actually there and stays failed after a short read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quindle::banks {

class BankWriter {
public:
    template <typename T> void put(T value) { putBytes(&value, sizeof(T)); }
    void putBytes(const void* data, size_t n) {
        if (n == 0)
            return;
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        std::memcpy(m_bytes.data() + at, data, n);
    }
    void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class BankReader {
public:
    BankReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <typename T> T get() {
        T value{};
        getBytes(&value, sizeof(T));
        return value;
    }
    // Copies n bytes, or zeros and fails when fewer are left.
    bool getBytes(void* out, size_t n) {
        if (n == 0)
            return !m_failed;
        if (m_failed || n > m_size - m_pos) {
            m_failed = true;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool skip(size_t n) {
        if (m_failed || n > m_size - m_pos)
            return !(m_failed = true);
        m_pos += n;
        return true;
    }
    // Whether count records of recordSize bytes can still be read.
    bool fits(uint64_t count, uint64_t recordSize) const {
        return !m_failed && (recordSize == 0 || count <= (m_size - m_pos) / recordSize);
    }
    bool failed() const { return m_failed; }
    size_t left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

// The whole content of a file named by a library path, or false when it does not open.
bool ReadBankFile(const wchar_t* path, std::vector<uint8_t>& out);
// Writes bytes into the file named by a library path through a temporary one beside it (FileReplace.h):
// false, with the file that was there kept, when it cannot be created or written.
bool WriteBankFile(const wchar_t* path, const std::vector<uint8_t>& bytes);

} // namespace quindle::banks
