// A named block of shared memory over shm_open and mmap ("<prefix><name>" in the named-object folder),
// mapped read/write for the life of the object. The block is never made smaller while in use: a user that
// needs more grows it, so a view that others hold stays valid.
#pragma once

#include "NamedObjects.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quindle::ipc {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { Close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the block with at least bytes (zero-filled), or opens it when it exists, growing it to
    // bytes when smaller. With create false a missing block is not made (false). bytes 0 maps the block
    // at its present size. False for an invalid name, a block that cannot be made, sized or mapped.
    bool Open(const std::string& name, size_t bytes, bool create = true);
    void Close();
    // Grows the block to at least bytes and maps it again; false when it cannot (the old view stays).
    bool Reserve(size_t bytes);

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool IsOpen() const { return m_data != nullptr; }
    // The descriptor of the block (for flock between its users), -1 when closed.
    int Descriptor() const { return m_use.Descriptor(); }
    // True when no other process uses the block.
    bool IsSoleUse() { return m_use.IsSoleUse(); }

    static std::string ShmNameOf(const std::string& name);

private:
    bool map(size_t bytes);

    NamedUse m_use;
    std::string m_shmName;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace quindle::ipc
