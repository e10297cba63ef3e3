// CMutex and CEvent over the named objects.
#include "SyncObjects.h"

namespace {

using quindle::ipc::WaitResult;

DWORD waitCode(WaitResult r) {
    switch (r) {
    case WaitResult::Signalled:
        return WAIT_OBJECT_0;
    case WaitResult::TimedOut:
        return WAIT_TIMEOUT;
    default:
        return WAIT_FAILED;
    }
}

uint32_t timeoutOf(DWORD ms) {
    return ms == INFINITE ? quindle::ipc::kWaitForever : ms;
}

} // namespace

std::string SyncObjectName(const wchar_t* name) {
    std::string out;
    for (const wchar_t* p = name; p && *p; ++p) {
        if (*p <= 0 || *p >= 0x80)
            return std::string();
        out.push_back(static_cast<char>(*p));
    }
    return out;
}

CMutex::CMutex(BOOL initiallyOwn, const wchar_t* name) {
    const std::string n = SyncObjectName(name);
    if (n.empty())
        return;
    auto mutex = std::make_unique<quindle::ipc::NamedMutex>();
    if (!mutex->Open(n))
        return;
    m_mutex = std::move(mutex);
    if (initiallyOwn)
        m_mutex->Lock(quindle::ipc::kWaitForever);
}

BOOL CMutex::Lock(DWORD timeoutMs) {
    return Wait(timeoutMs) == WAIT_OBJECT_0;
}

BOOL CMutex::Unlock() {
    return m_mutex && m_mutex->Unlock();
}

DWORD CMutex::Wait(DWORD timeoutMs) {
    return m_mutex ? waitCode(m_mutex->Lock(timeoutOf(timeoutMs))) : WAIT_FAILED;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, const wchar_t* name) {
    const std::string n = SyncObjectName(name);
    if (n.empty() || manualReset)
        return;
    auto event = std::make_unique<quindle::ipc::NamedEvent>();
    if (!event->Open(n))
        return;
    m_event = std::move(event);
    if (initiallyOwn)
        m_event->Set();
}

BOOL CEvent::SetEvent() {
    return m_event && m_event->Set();
}

BOOL CEvent::ResetEvent() {
    return m_event && m_event->Reset();
}

BOOL CEvent::Lock(DWORD timeoutMs) {
    return Wait(timeoutMs) == WAIT_OBJECT_0;
}

DWORD CEvent::Wait(DWORD timeoutMs) {
    return m_event ? waitCode(m_event->Wait(timeoutOf(timeoutMs))) : WAIT_FAILED;
}
