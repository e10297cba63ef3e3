// Named mutexes over flock on lock files; a timed wait polls, since flock has no time limit of its own.
#include "NamedMutex.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace quindle::ipc {

std::string NamedMutex::PathOf(const std::string& name) {
    return ObjectFilePath(name, ".lock");
}

bool NamedMutex::Open(const std::string& name) {
    Close();
    const std::string path = PathOf(name);
    return !path.empty() && m_use.Open(path, [&] { return OpenObjectFile(path); });
}

void NamedMutex::Close() {
    Unlock();
    m_use.Close();
}

WaitResult NamedMutex::Lock(uint32_t timeoutMs) {
    if (!m_use.IsOpen())
        return WaitResult::Failed;
    const int fd = m_use.Descriptor();
    if (timeoutMs == kWaitForever) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return WaitResult::Failed;
        m_held = true;
        return WaitResult::Signalled;
    }
    // A short poll: a waiter sees a release within about a millisecond.
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(timeoutMs) * 1000000;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return WaitResult::Signalled;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return WaitResult::Failed;
        const int64_t left = deadline - MonotonicNs();
        if (left <= 0)
            return WaitResult::TimedOut;
        const timespec pause{0, static_cast<long>(std::min<int64_t>(left, 1000000))};
        nanosleep(&pause, nullptr);
    }
}

bool NamedMutex::Unlock() {
    if (!m_held)
        return false;
    m_held = false;
    return flock(m_use.Descriptor(), LOCK_UN) == 0;
}

} // namespace quindle::ipc
