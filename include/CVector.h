// Growable array of plain records on a CMemoryBlock. The storage always holds exactly count elements:
// every Add reallocates, and removal shrinks the block.
#pragma once

#include "CMemoryBlock.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T> class CVector {
    static_assert(std::is_trivially_copyable_v<T>, "CVector holds plain records copied as bytes");

public:
    int count = 0; // number of elements; read directly by holders

    CVector() = default;
    // The block's copy operations copy the bytes, so a copy is independent of its source.
    CVector(const CVector& source) : count(source.count), m_block(source.m_block) {}
    CVector& operator=(const CVector& source) {
        m_block = source.m_block;
        count = source.count;
        return *this;
    }
    ~CVector() = default;

    // Grows the storage by exactly one element. The item is copied out first, so adding an element of
    // this same vector is safe although the reallocation may move the storage.
    void Add(const T& item) {
        const T copy = item;
        m_block.Reallocate(static_cast<size_t>(count + 1) * sizeof(T));
        std::memcpy(m_block.GetPtr() + static_cast<size_t>(count) * sizeof(T), &copy, sizeof(T));
        ++count;
    }

    // Removes up to n elements from index on; the range is clipped to the vector, and an empty range
    // changes nothing.
    void RemoveAt(int index, int n) {
        int64_t first = index, len = n;
        if (first < 0) {
            len += first;
            first = 0;
        }
        if (first + len > count)
            len = count - first;
        if (len <= 0)
            return;
        BYTE* base = m_block.GetPtr();
        const size_t tail = static_cast<size_t>(count - first - len) * sizeof(T);
        if (tail)
            std::memmove(base + first * sizeof(T), base + (first + len) * sizeof(T), tail);
        count -= static_cast<int>(len);
        m_block.Reallocate(static_cast<size_t>(count) * sizeof(T));
    }

    // Sets the element count to n (0 for n < 0) with a single reallocation; elements past the old count
    // are zero. For work vectors that are filled through GetData instead of one Add per element.
    void SetSize(int n) {
        if (n < 0)
            n = 0;
        m_block.Reallocate(static_cast<size_t>(n) * sizeof(T));
        count = n;
    }

    void RemoveAll() {
        m_block.Reallocate(0);
        count = 0;
    }

    int GetSize() const { return count; }
    T* GetData() { return reinterpret_cast<T*>(m_block.GetPtr()); }
    const T* GetData() const { return reinterpret_cast<const T*>(m_block.GetPtr()); }
    T& operator[](int i) { return GetData()[i]; }
    const T& operator[](int i) const { return GetData()[i]; }

private:
    CMemoryBlock m_block;
};
