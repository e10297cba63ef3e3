// The mailbox classes over the named shared block, mutex and events.
#include "ocr/OcrServerMailBox.h"

#include "ocr/OcrServerMessages.h"

#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bounds lockBlock's wait and is what OcrServerReplyTimeout hands out. It is read at every lock,
// so a change applies from the next one.
DWORD s_waitMs = kOcrServerReplyTimeoutMs;

// Takes the block's mutex within the mailbox's wait.
bool lockBlock(quindle::ipc::NamedMutex& mutex) {
    if (mutex.Lock(s_waitMs) == quindle::ipc::WaitResult::Signalled)
        return true;
    // On false the caller does not hold the mutex and must neither touch the block nor unlock.
    Trace("CFileMap::the mailbox mutex was not free within %u ms.\n", static_cast<unsigned>(s_waitMs));
    return false;
}

// Mutexes kept open until the process ends. Made when the first keeping block is made (the client, at
// load), so it ends after every object made since.
std::vector<std::unique_ptr<quindle::ipc::NamedMutex>>& keptMutexes() {
    static std::vector<std::unique_ptr<quindle::ipc::NamedMutex>> kept;
    return kept;
}

} // namespace

void SetOcrServerReplyTimeout(DWORD ms) {
    s_waitMs = ms;
}

DWORD OcrServerReplyTimeout() {
    return s_waitMs;
}

CFileMap::CFileMap(const CString& name, int keepMutex, DWORD size) : m_name(name), m_bKeepMutex(keepMutex) {
    // Called only for its side effect: the list is built before this constructor finishes, so for
    // a static object it is destroyed later and the destructor can still push into it.
    if (keepMutex)
        keptMutexes();
    // The size test also keeps m_size - kLengthBytes in Write and Read from wrapping below zero.
    const std::string n = SyncObjectName(name.GetString());
    if (n.empty() || size < quindle::ocrserver::kLengthBytes)
        return;
    auto mapping = std::make_unique<quindle::ipc::SharedMemory>();
    if (!mapping->Open(n, size))
        return;
    m_hMapping = std::move(mapping);
    m_size = size;
    auto mutex = std::make_unique<quindle::ipc::NamedMutex>();
    if (mutex->Open(n + quindle::ocrserver::kMailBoxMutexSuffix))
        m_hMutex = std::move(mutex);
}

CFileMap::~CFileMap() {
    m_hMapping.reset();
    // The move leaves m_hMutex null, so the reset below closes only a mutex that is not kept.
    if (m_hMutex && m_bKeepMutex)
        keptMutexes().push_back(std::move(m_hMutex));
    m_hMutex.reset();
}

int CFileMap::Write(int length, const void* bytes) {
    if (!m_hMapping || !m_hMutex)
        return 0;
    // The sign is tested before the cast, which would turn -1 into a huge size. Length 0 with null
    // bytes is valid and stores an empty message.
    if (length < 0 || static_cast<size_t>(length) > m_size - quindle::ocrserver::kLengthBytes ||
        (length && !bytes))
        return 0;
    if (!lockBlock(*m_hMutex))
        return 0;
    uint8_t* view = m_hMapping->Data();
    // Length and bytes change under one lock, so a reader holding the mutex cannot pair a new
    // length with old bytes.
    quindle::ocrserver::Put32(view, 0, static_cast<uint32_t>(length));
    if (length)
        std::memcpy(view + quindle::ocrserver::kLengthBytes, bytes, static_cast<size_t>(length));
    m_hMutex->Unlock();
    return 1;
}

int CFileMap::Read(int bufferSize, void* buffer) {
    if (!m_hMapping || !m_hMutex)
        return -1;
    if (!lockBlock(*m_hMutex))
        return -1;
    const uint8_t* view = m_hMapping->Data();
    // The stored length is the peer's word: the copy never goes beyond the block or the buffer.
    size_t count = quindle::ocrserver::Get32(view, 0);
    count = std::min(count, m_size - quindle::ocrserver::kLengthBytes);
    // With a 160,032-byte block, a stored length of 200,000 is first cut to 160,028, then to the
    // buffer's size. A null buffer gives 0, which is a successful read, unlike -1.
    count = std::min(count, bufferSize > 0 && buffer ? static_cast<size_t>(bufferSize) : size_t(0));
    if (count)
        std::memcpy(buffer, view + quindle::ocrserver::kLengthBytes, count);
    m_hMutex->Unlock();
    return static_cast<int>(count);
}

CMailBox::CMailBox(const CString& name, int keepMutex, DWORD size) : CFileMap(name, keepMutex, size) {
    CString toClient = name, toServer = name;
    toClient += quindle::ocrserver::kToClientSuffix;
    toServer += quindle::ocrserver::kToServerSuffix;
    // Both events are made even when the block failed, which is why IsComplete checks each part.
    m_pToClient = new CEvent(FALSE, FALSE, toClient.GetString());
    m_pToServer = new CEvent(FALSE, FALSE, toServer.GetString());
}

CMailBox::~CMailBox() {
    for (CEvent** e : {&m_pToClient, &m_pToServer}) {
        (*e)->Unlock();
        delete *e;
        *e = nullptr;
    }
}

bool CMailBox::IsComplete() const {
    return HasMapping() && HasMutex() && m_pToServer && m_pToServer->Handle() && m_pToClient &&
           m_pToClient->Handle();
}

int CMailBox::Signal() {
    return m_pToServer && m_pToServer->SetEvent() ? 1 : 0;
}

int CMailBox::Wait(CEvent* event, DWORD timeoutMs) {
    if (!event)
        return 3;
    // Failure is 3, not 0, so callers must compare with 1 instead of testing for non-zero.
    switch (event->Wait(timeoutMs)) {
    case WAIT_OBJECT_0:
        return 1;
    case WAIT_TIMEOUT:
        return 0;
    default:
        return 3;
    }
}

// A reply that arrives after its time-out leaves this event set. Without the reset, the next wait
// would return at once and could read back the client's own new request.
void CMailBox::ClearReply() {
    if (m_pToClient)
        m_pToClient->ResetEvent();
}

void CMailBox::ClearRequest() {
    if (m_pToServer)
        m_pToServer->ResetEvent();
}
