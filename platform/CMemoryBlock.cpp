// A resizable block of bytes.
#include "CMemoryBlock.h"

#include "MfcExceptions.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Keeps a heap buffer whose size is set through Reallocate, which zero-fills added bytes; copying
// duplicates the contents, while moving hands over the pointer and leaves the source empty.
CMemoryBlock::CMemoryBlock(size_t bytes) {
    Reallocate(bytes);
}

CMemoryBlock::CMemoryBlock(const CMemoryBlock& other) {
    Reallocate(other.m_size);
    if (m_size)
        std::memcpy(m_data, other.m_data, m_size);
}

CMemoryBlock::CMemoryBlock(CMemoryBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
    other.m_data = nullptr;
    other.m_size = 0;
}

CMemoryBlock& CMemoryBlock::operator=(const CMemoryBlock& other) {
    if (this != &other) {
        // The copy is complete before the old buffer is released, so a failed allocation leaves
        // this block unchanged.
        CMemoryBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CMemoryBlock& CMemoryBlock::operator=(CMemoryBlock&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

CMemoryBlock::~CMemoryBlock() {
    std::free(m_data);
}

void CMemoryBlock::Reallocate(size_t bytes) {
    if (bytes == m_size)
        return;
    if (bytes == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        return;
    }
    // A failed realloc leaves the old buffer allocated, so m_data keeps owning it until the result
    // is known.
    BYTE* p = static_cast<BYTE*>(std::realloc(m_data, bytes));
    if (!p)
        AfxThrowMemoryException();
    // Growing from 4 to 10 bytes clears bytes 4 to 9.
    if (bytes > m_size)
        std::memset(p + m_size, 0, bytes - m_size);
    m_data = p;
    m_size = bytes;
}
