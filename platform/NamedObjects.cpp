// Name prefix and object life of the named objects: open-file-description locks on each object's file.
#include "NamedObjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace quindle::ipc {
namespace {

// The prefix is set once at start-up as a rule (before the library's global objects are built, so it
// lives in function statics); the lock keeps a late change from tearing a read.
struct Prefix {
    std::mutex lock;
    std::string text;
};

Prefix& prefix() {
    static Prefix p;
    return p;
}

bool isNameChar(char c, bool dotAllowed) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || (dotAllowed && c == '.');
}

// Open-file-description locks: owned by the descriptor's open file, so two uses in one process
// conflict as two processes do, and a shared lock becomes exclusive without being dropped first.
bool setLock(int fd, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool sameFile(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ownFile(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_uid == geteuid() && S_ISREG(st.st_mode);
}

} // namespace

bool IsValidNamedObjectPrefix(const std::string& prefix) {
    if (prefix.size() > 64)
        return false;
    for (char c : prefix)
        if (!isNameChar(c, false))
            return false;
    return true;
}

bool SetNamedObjectPrefix(const std::string& text) {
    if (!IsValidNamedObjectPrefix(text))
        return false;
    Prefix& p = prefix();
    std::lock_guard<std::mutex> g(p.lock);
    p.text = text;
    return true;
}

std::string NamedObjectPrefix() {
    Prefix& p = prefix();
    std::lock_guard<std::mutex> g(p.lock);
    return p.text;
}

bool IsValidObjectName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (char c : name)
        if (!isNameChar(c, true))
            return false;
    return true;
}

std::string UserObjectTag() {
    return "u" + std::to_string(geteuid()) + "_";
}

std::string PrefixedObjectName(const std::string& name) {
    return IsValidObjectName(name) ? UserObjectTag() + NamedObjectPrefix() + name : std::string();
}

std::string ObjectFilePath(const std::string& name, const char* suffix) {
    const std::string prefixed = PrefixedObjectName(name);
    return prefixed.empty() ? std::string() : kNamedObjectDir + prefixed + suffix;
}

int OpenObjectFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MonotonicMs() {
    return MonotonicNs() / 1000000;
}

NamedUse::~NamedUse() {
    Close();
}

bool NamedUse::Open(const std::string& path, const std::function<int()>& open,
                    const std::function<void(int fd)>& whenFirst) {
    Close();
    // The last user of an object removes its file while holding it exclusively; a process that opened
    // the old file waits for that and then finds another file (or none) at the path, and starts over.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int fd = open();
        if (fd < 0)
            return false;
        if (!ownFile(fd) || !setLock(fd, F_RDLCK, true)) {
            ::close(fd);
            return false;
        }
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = path;
        if (setLock(fd, F_WRLCK, false)) {
            if (whenFirst)
                whenFirst(fd);
            setLock(fd, F_RDLCK, false);
        }
        return true;
    }
    return false;
}

void NamedUse::Close(const std::function<void()>& whenLast) {
    if (m_fd < 0)
        return;
    // The use lock is dropped before the exclusive one is tried: two users closing at once would each
    // find the other's shared lock and both leave the files behind. Dropped first, the later of the two
    // tries finds no other lock and removes them.
    setLock(m_fd, F_UNLCK, false);
    if (setLock(m_fd, F_WRLCK, false)) {
        if (whenLast)
            whenLast();
        if (sameFile(m_fd, m_path))
            unlink(m_path.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool NamedUse::IsSoleUse() {
    if (m_fd < 0 || !setLock(m_fd, F_WRLCK, false))
        return false;
    setLock(m_fd, F_RDLCK, false);
    return true;
}

} // namespace quindle::ipc
