// Blocks below 4 GiB from anonymous mappings with MAP_32BIT (x86-64: the first 2 GiB).
#include "LowAddressMemory.h"

#include <sys/mman.h>

#include <cstring>
#include <cwchar>
#include <utility>

LowAddressBlock::LowAddressBlock(size_t bytes) {
    if (bytes == 0)
        return;
#ifdef MAP_32BIT
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED)
        return;
    if (reinterpret_cast<uintptr_t>(p) + bytes > (uintptr_t(1) << 32)) {
        munmap(p, bytes);
        return;
    }
    m_data = static_cast<uint8_t*>(p);
    m_size = bytes;
#endif
}

LowAddressBlock::LowAddressBlock(LowAddressBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

LowAddressBlock& LowAddressBlock::operator=(LowAddressBlock&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

LowAddressBlock::~LowAddressBlock() {
    release();
}

void LowAddressBlock::release() {
    if (m_data)
        munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

LowAddressBlock LowAddressWideText(const wchar_t* text) {
    const size_t n = text ? std::wcslen(text) : 0;
    LowAddressBlock block((n + 1) * sizeof(wchar_t));
    if (block.data() && n)
        std::memcpy(block.data(), text, n * sizeof(wchar_t));
    return block;
}
