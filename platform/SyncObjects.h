// The framework's named synchronisation objects as the OCR-server client uses them: CMutex and CEvent
// over the named mutexes and events of NamedMutex.h and NamedEvent.h, with the wait codes of the
// Windows wait functions. Only named objects are made (an unnamed one has no handle), and events are
// auto-reset only. Names are ASCII; the name prefix of NamedObjects.h applies. Not exported.
#pragma once

#include "NamedEvent.h"
#include "NamedMutex.h"
#include "WinTypes.h"

#include <memory>

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

class CMutex {
public:
    // Creates the named mutex or opens it; taken at once when initiallyOwn is set.
    explicit CMutex(BOOL initiallyOwn = FALSE, const wchar_t* name = nullptr);
    ~CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // TRUE when the mutex was taken within timeoutMs.
    BOOL Lock(DWORD timeoutMs = INFINITE);
    BOOL Unlock();
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD Wait(DWORD timeoutMs);
    // Non-null while the object exists.
    HANDLE Handle() const { return m_mutex ? m_mutex.get() : nullptr; }

private:
    std::unique_ptr<quindle::ipc::NamedMutex> m_mutex;
};

class CEvent {
public:
    // Creates the named auto-reset event (not signalled, or signalled when initiallyOwn is set) or opens
    // it. A manual-reset or unnamed event is not made.
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, const wchar_t* name = nullptr);
    ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    BOOL SetEvent();
    BOOL ResetEvent();
    // TRUE when signalled within timeoutMs (the signal is taken).
    BOOL Lock(DWORD timeoutMs = INFINITE);
    // An auto-reset event has nothing to release.
    BOOL Unlock() { return TRUE; }
    DWORD Wait(DWORD timeoutMs);
    HANDLE Handle() const { return m_event ? m_event.get() : nullptr; }

private:
    std::unique_ptr<quindle::ipc::NamedEvent> m_event;
};

// The narrow form of an object name; empty for a null or non-ASCII name.
std::string SyncObjectName(const wchar_t* name);
