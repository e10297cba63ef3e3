// A resizable block of bytes; the storage under the growable record array of the numeric toolkit.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

class QUINDLE_API CMemoryBlock {
public:
    CMemoryBlock() = default;
    explicit CMemoryBlock(size_t bytes);
    CMemoryBlock(const CMemoryBlock& other);
    CMemoryBlock(CMemoryBlock&& other) noexcept;
    CMemoryBlock& operator=(const CMemoryBlock& other);
    CMemoryBlock& operator=(CMemoryBlock&& other) noexcept;
    virtual ~CMemoryBlock();

    // The block holds exactly bytes bytes afterwards, the leading bytes up to the smaller of the old and
    // new size kept and any new bytes zero; 0 empties it. Throws the framework's memory exception when
    // the storage cannot be had (the block is then unchanged).
    void Reallocate(size_t bytes);
    BYTE* GetPtr() { return m_data; }
    const BYTE* GetPtr() const { return m_data; }
    size_t GetSize() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};
