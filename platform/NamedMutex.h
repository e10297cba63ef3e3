// A named mutex between processes: an exclusive flock on the mutex's lock file in the named-object
// folder ("<prefix><name>.lock"). The kernel frees the lock when its holder dies, so a killed owner never
// leaves the mutex taken. Not recursive across objects: two objects of one name in one process exclude
// each other as two processes do; locking an object that already holds the mutex succeeds at once.
#pragma once

#include "NamedObjects.h"

#include <string>

namespace quindle::ipc {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex, or opens it when it exists; not owned. False for an invalid name or when the
    // lock file cannot be made.
    bool Open(const std::string& name);
    // Releases the mutex when held and ends this use (the last use removes the lock file).
    void Close();

    // Takes the mutex: at once (0), within timeoutMs, or without limit (kWaitForever).
    WaitResult Lock(uint32_t timeoutMs);
    // Releases the mutex; false when this object does not hold it.
    bool Unlock();

    bool IsOpen() const { return m_use.IsOpen(); }
    bool IsHeld() const { return m_held; }
    // The lock file of a name, with the current prefix.
    static std::string PathOf(const std::string& name);

private:
    NamedUse m_use;
    bool m_held = false;
};

} // namespace quindle::ipc
