// Named auto-reset events over sem_open, sem_post and sem_clockwait.
#include "NamedEvent.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quindle::ipc {
namespace {

bool ownedByUs(const std::string& semName) {
    // glibc keeps a named semaphore as "sem.<name>" in the shared-memory folder.
    struct stat st {};
    // substr(1) drops the leading slash, so "/u1000_x" gives "/dev/shm/sem.u1000_x"; semName must
    // not be empty. lstat reports a link as itself, so a link fails the S_ISREG test.
    const std::string file = std::string(kNamedObjectDir) + "sem." + semName.substr(1);
    return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

} // namespace

std::string NamedEvent::SemaphoreNameOf(const std::string& name) {
    const std::string prefixed = PrefixedObjectName(name);
    return prefixed.empty() ? std::string() : "/" + prefixed;
}

std::string NamedEvent::PathOf(const std::string& name) {
    return ObjectFilePath(name, ".event");
}

bool NamedEvent::Open(const std::string& name) {
    Close();
    const std::string path = PathOf(name);
    const std::string semName = SemaphoreNameOf(name);
    // Both names are empty for the same invalid input, so this one test covers semName too.
    if (path.empty())
        return false;
    // A semaphore left by users that died is dropped by the first new user: it may hold a stale signal.
    if (!m_use.Open(
            path, [&] { return OpenObjectFile(path); }, [&](int) { sem_unlink(semName.c_str()); }))
        return false;
    // The use is already held here, so no closing user can count as the last and unlink the name
    // meanwhile. The initial count 0 applies only when this call creates the semaphore.
    sem_t* sem = sem_open(semName.c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED || !ownedByUs(semName)) {
        if (sem != SEM_FAILED)
            sem_close(sem);
        m_use.Close();
        return false;
    }
    m_sem = sem;
    m_semName = semName;
    return true;
}

void NamedEvent::Close() {
    if (m_sem) {
        sem_close(m_sem);
        m_sem = nullptr;
    }
    const std::string semName = m_semName;
    // The unlink runs only for the last use, while it is exclusive, so a process joining now waits
    // and then makes a new semaphore.
    m_use.Close([&] {
        if (!semName.empty())
            sem_unlink(semName.c_str());
    });
    m_semName.clear();
}

bool NamedEvent::Set() {
    if (!m_sem)
        return false;
    // Setters take turns, so two of them never both see 0 and post twice.
    const int fd = m_use.Descriptor();
    // flock locks are separate from the fcntl use locks on this file, so the shared use stays in
    // place.
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    int value = 0;
    bool ok = sem_getvalue(m_sem, &value) == 0;
    // Setting an event that is already signalled succeeds without a post: two calls before a wait
    // release one waiter.
    if (ok && value <= 0)
        ok = sem_post(m_sem) == 0;
    flock(fd, LOCK_UN);
    return ok;
}

bool NamedEvent::Reset() {
    if (!m_sem)
        return false;
    // Takes counts until none is left; errno is read only after a failed try, and EAGAIN means the
    // count reached 0.
    while (sem_trywait(m_sem) == 0 || errno == EINTR) {
    }
    return errno == EAGAIN;
}

WaitResult NamedEvent::Wait(uint32_t timeoutMs) {
    if (!m_sem)
        return WaitResult::Failed;
    if (timeoutMs == kWaitForever) {
        for (;;) {
            if (sem_wait(m_sem) == 0)
                return WaitResult::Signalled;
            if (errno != EINTR)
                return WaitResult::Failed;
        }
    }
    // The deadline is absolute, so a retry after EINTR doesn't lengthen the wait. From 10.5 s,
    // 2700 ms gives 12 s and 1200000000 ns, carried to 13 s and 200000000 ns, since sem_clockwait
    // rejects nanoseconds of 1000000000 or more.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    for (;;) {
        if (sem_clockwait(m_sem, CLOCK_MONOTONIC, &deadline) == 0)
            return WaitResult::Signalled;
        if (errno == ETIMEDOUT)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

} // namespace quindle::ipc
