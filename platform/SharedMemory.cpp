// Named shared memory over shm_open, ftruncate and mmap.
#include "SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quindle::ipc {
namespace {

void truncateToEmpty(int fd) {
    // A failure leaves the old content, which the next request overwrites anyway.
    if (ftruncate(fd, 0) != 0)
        return;
}

} // namespace

std::string SharedMemory::ShmNameOf(const std::string& name) {
    const std::string prefixed = PrefixedObjectName(name);
    return prefixed.empty() ? std::string() : "/" + prefixed;
}

bool SharedMemory::Open(const std::string& name, size_t bytes, bool create) {
    Close();
    const std::string shmName = ShmNameOf(name);
    if (shmName.empty())
        return false;
    const std::string path = std::string(kNamedObjectDir) + shmName.substr(1);
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    // A block that dead users left behind starts empty.
    if (!m_use.Open(
            path, [&] { return shm_open(shmName.c_str(), flags, 0600); },
            [](int fd) { truncateToEmpty(fd); }))
        return false;
    m_shmName = shmName;
    if (!map(bytes)) {
        Close();
        return false;
    }
    return true;
}

bool SharedMemory::map(size_t bytes) {
    const int fd = m_use.Descriptor();
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    size_t size = static_cast<size_t>(st.st_size);
    if (size < bytes) {
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0)
            return false;
        size = bytes;
    }
    if (size == 0)
        return false;
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        return false;
    if (m_data)
        munmap(m_data, m_size);
    m_data = static_cast<uint8_t*>(view);
    m_size = size;
    return true;
}

bool SharedMemory::Reserve(size_t bytes) {
    if (!m_data)
        return false;
    if (bytes <= m_size) {
        // Another user may have grown it already.
        struct stat st {};
        if (fstat(m_use.Descriptor(), &st) != 0 || static_cast<size_t>(st.st_size) <= m_size)
            return true;
    }
    return map(bytes);
}

void SharedMemory::Close() {
    if (m_data) {
        munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }
    // The use lock lies on the block's own file, which the last use removes.
    m_use.Close();
    m_shmName.clear();
}

} // namespace quindle::ipc
