// Little-endian byte cursors of the bank files: a writer that appends values and raw records, and the
// checked reader (ByteReader.h) that stays failed after a short read.
#pragma once

#include "ByteReader.h"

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

// The checked reads of the bank files (a read that would pass the end fails the cursor).
using detail::ByteCursor;

// The whole content of a file named by a library path, or false when it does not open.
bool ReadBankFile(const wchar_t* path, std::vector<uint8_t>& out);
// Writes bytes into the file named by a library path through a temporary one beside it (FileReplace.h):
// false, with the file that was there kept, when it cannot be created or written.
bool WriteBankFile(const wchar_t* path, const std::vector<uint8_t>& bytes);

} // namespace quindle::banks
