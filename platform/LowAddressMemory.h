// Memory whose addresses fit in 32 bits, for outside engines whose request records carry 32-bit address
// fields: a buffer handed to them through such a field must lie below 4 GiB, or the engine would follow
// the low half of its address into someone else's memory.
#pragma once

#include <cstddef>
#include <cstdint>

// One block of zeroed bytes below 4 GiB (mmap with MAP_32BIT), released by the destructor. Empty (null
// data) when the system has no such memory left.
class LowAddressBlock {
public:
    LowAddressBlock() = default;
    explicit LowAddressBlock(size_t bytes);
    LowAddressBlock(const LowAddressBlock&) = delete;
    LowAddressBlock& operator=(const LowAddressBlock&) = delete;
    LowAddressBlock(LowAddressBlock&& other) noexcept;
    LowAddressBlock& operator=(LowAddressBlock&& other) noexcept;
    ~LowAddressBlock();

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // The address as a 32-bit address field carries it; 0 for an empty block.
    uint32_t address32() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_data)); }

private:
    void release();
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// A NUL-terminated copy of a wide text in a low block; empty block when there is no memory.
LowAddressBlock LowAddressWideText(const wchar_t* text);

// The pointer a 32-bit address field stands for (the engine's side of the convention).
inline void* PointerFromAddress32(uint32_t address) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}
