// A named auto-reset event between processes over a POSIX named semaphore: setting posts only while the
// count is 0, so the count stays 0 (not signalled) or 1 (signalled), and a wait that returns signalled
// has taken the signal, clearing the event. The event's use lock lies on a file of its own
// ("<prefix><name>.event"), which also serialises setters.
#pragma once

#include "NamedObjects.h"

#include <semaphore.h>
#include <string>

namespace quindle::ipc {

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent() { Close(); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates the event not signalled, or opens it when it exists. False for an invalid name or when the
    // semaphore cannot be made.
    bool Open(const std::string& name);
    void Close();

    bool Set();
    // Clears a pending signal.
    bool Reset();
    // Signalled (the signal taken), TimedOut, or Failed; 0 polls, kWaitForever waits without limit.
    WaitResult Wait(uint32_t timeoutMs);

    bool IsOpen() const { return m_sem != nullptr; }
    // The semaphore's name for sem_open and its use-lock file, with the current prefix.
    static std::string SemaphoreNameOf(const std::string& name);
    static std::string PathOf(const std::string& name);

private:
    NamedUse m_use;
    sem_t* m_sem = nullptr;
    std::string m_semName;
};

} // namespace quindle::ipc
