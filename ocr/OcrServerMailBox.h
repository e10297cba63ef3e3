// The OCR-server mailbox: CFileMap, a named shared block guarded by a named mutex, and CMailBox, which
// adds one named event per direction. The block holds one length-prefixed message (OcrServerMessages.h).
#pragma once

#include "CString.h"
#include "SharedMemory.h"
#include "SyncObjects.h"

#include <memory>

class CFileMap {
public:
    // Creates the named block of size bytes (or opens it) and, when that succeeds, the mutex named after
    // it with "Mutex". A failed block leaves both handles null. With keepMutex set the mutex stays open
    // until the process ends, beyond this object.
    CFileMap(const CString& name, int keepMutex, DWORD size);
    virtual ~CFileMap();
    CFileMap(const CFileMap&) = delete;
    CFileMap& operator=(const CFileMap&) = delete;

    // Stores length and the bytes under the mutex: 1, or 0 without block or mutex, for a length that does
    // not fit the block (above 160,028 bytes in the mailbox) and when the mutex is not free within the
    // reply wait (a peer stopped while holding it; traced).
    int Write(int length, const void* bytes);
    // Copies min(bufferSize, the stored length, what the block holds) bytes of the message into buffer
    // under the mutex and returns that count; -1 without block or mutex, or when the mutex is not free
    // within the reply wait.
    int Read(int bufferSize, void* buffer);

    bool HasMapping() const { return m_hMapping != nullptr; }
    bool HasMutex() const { return m_hMutex != nullptr; }

    CString m_name;
    int m_bKeepMutex = 0;

protected:
    std::unique_ptr<quindle::ipc::SharedMemory> m_hMapping;
    std::unique_ptr<quindle::ipc::NamedMutex> m_hMutex;
    size_t m_size = 0;
};

class CMailBox : public CFileMap {
public:
    // The block and its mutex, then the to-client event (name + "ToClient") and the to-server event
    // (name + "ToServer"), auto-reset and not signalled.
    CMailBox(const CString& name, int keepMutex, DWORD size);
    ~CMailBox() override;

    // Sets the to-server event: 1, or 0 when it does not exist.
    int Signal();
    // 1 signalled (the signal taken), 0 time-out, 3 any other failure (a missing event too).
    int Wait(CEvent* event, DWORD timeoutMs);
    int WaitForReply(DWORD timeoutMs) { return Wait(m_pToClient, timeoutMs); }
    // Drops a reply signal still pending from an earlier request.
    void ClearReply();
    // Drops a request signal no server has taken (one left for a server that has ended).
    void ClearRequest();

    // True when the block, its mutex and both events exist.
    bool IsComplete() const;

    CEvent* m_pToServer = nullptr;
    CEvent* m_pToClient = nullptr;
};

// The mailbox's waits: for a reply, and for the block's mutex. 10,000 ms unless a test shortens it. The
// block's mutex is held only while a message is copied, so a wait that long means its holder stopped.
constexpr DWORD kOcrServerReplyTimeoutMs = 10000;
void SetOcrServerReplyTimeout(DWORD ms);
DWORD OcrServerReplyTimeout();
