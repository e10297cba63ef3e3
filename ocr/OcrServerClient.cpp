// The OCR-server client: single-client mutex, server start by posix_spawn, send and receive.
#include "ocr/OcrServerClient.h"

#include "ocr/OcrServerMessages.h"

#include "DynamicLibrary.h"
#include "InitOrder.h"
#include "NamedObjects.h"
#include "ShellLaunch.h"
#include "TextCodec.h"
#include "Trace.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

// Talks to a separate OCR server process through one shared mailbox. For a request, StartServer
// takes the client mutex if it is not held yet and launches the server when none runs, Send posts
// the block, and Receive waits for the reply in slices while watching that the server lives.
// Holding the mutex, kept in m_pMutex, is what entitles this process to send; the constructor
// tries to take it and the destructor gives it back.
COCRClient64 g_ocrClient64 QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR);

namespace {

DWORD s_lockWaitMs = kOcrServerLockWaitMs;

// A function-local static is built on first use, so the folder can be set even before this file's
// globals are constructed. While it is nullopt, StartServer uses the module's folder.
std::optional<std::wstring>& serverFolder() {
    static std::optional<std::wstring> folder;
    return folder;
}

} // namespace

void SetOcrServerLockWait(DWORD ms) {
    s_lockWaitMs = ms;
}

DWORD OcrServerLockWait() {
    return s_lockWaitMs;
}

void SetOcrServerFolder(const wchar_t* folder) {
    serverFolder() = folder ? std::optional<std::wstring>(folder) : std::nullopt;
}

const char* LaunchFailureReason(DWORD error) {
    switch (error) {
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "Access to the specified file is denied.";
    case 8:
        return "There is not enough memory to perform the specified action. ";
    case 32:
        return "A sharing violation occurred.";
    case 1155:
        return "There is no application associated with the given file name extension.";
    case 1156:
        return "The Dynamic Data Exchange (DDE) transaction failed.";
    case 1157:
        return "One of the library files necessary to run the application can't be found.";
    case 1223:
        return "The function prompted the user for additional information, but the user canceled the "
               "request.";
    default:
        return "";
    }
}

COCRClient64::COCRClient64()
    : m_mailBox(CString(quindle::ocrserver::kMailBoxName), 1, quindle::ocrserver::kBlockBytes) {
    Lock();
}

// Takes leave of the server before giving up the mutex: Send refuses without m_pMutex, and
// unlocking first would let another client use the mailbox at the same time. The mailbox still
// exists here, as members are destroyed after this body.
COCRClient64::~COCRClient64() {
    if (m_pMutex) {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[quindle::ocrserver::kBlockBytes]());
        quindle::ocrserver::Put32(buffer.get(), quindle::ocrserver::kCommandAt,
                                  quindle::ocrserver::kClientLeaving);
        Send(buffer.get(), static_cast<int>(quindle::ocrserver::kLeavingLength));
        m_pMutex->Unlock();
        delete m_pMutex;
        m_pMutex = nullptr;
    }
    reapLaunched();
}

void COCRClient64::reapLaunched() {
    std::erase_if(m_launched, [](pid_t pid) { return ReapLaunched(pid); });
}

// Answers 1 only when this call took the mutex. A mutex already held also gives 0, so StartServer
// tests m_pMutex first. The member is set only after a successful lock and so stands for
// ownership.
int COCRClient64::Lock(DWORD timeoutMs) {
    if (m_pMutex)
        return 0;
    auto* mutex = new CMutex(FALSE, CString(quindle::ocrserver::kClientMutexName).GetString());
    if (!mutex->Handle()) {
        Trace("COCRClient64::FAILED to create mutex.\n");
        delete mutex;
        return 0;
    }
    if (!mutex->Lock(timeoutMs)) {
        Trace("COCRClient64::FAILED to lock  mutex.\n");
        delete mutex;
        return 0;
    }
    Trace("COCRClient64::Lock mutex succseseded.\n");
    m_pMutex = mutex;
    return 1;
}

int COCRClient64::Send(const void* bytes, int length) {
    if (!m_pMutex) {
        Trace("COCRClient64::not the single client of the OCR server: nothing sent.\n");
        return 0;
    }
    // A reply that came after its request timed out must not pass for the answer to this one.
    m_mailBox.ClearReply();
    if (!m_mailBox.Write(length, bytes))
        return 0;
    return m_mailBox.Signal();
}

// Answers 1 when at least one byte of a reply was read, else 0; m_serverEnded then tells an ended
// server from a timeout or an empty read.
int COCRClient64::Receive(void* buffer, int bufferSize, int* received) {
    if (received)
        *received = 0;
    m_serverEnded = false;
    const int64_t deadline = quindle::ipc::MonotonicNs() + int64_t(OcrServerReplyTimeout()) * 1000000;
    for (;;) {
        // Whole milliseconds, rounded up, so that the slices add up to no less than the reply wait.
        const int64_t leftMs = (deadline - quindle::ipc::MonotonicNs() + 999999) / 1000000;
        // With 2,300,000 ns left, leftMs is 3. The lower bound turns a passed deadline into a wait
        // of 0; the upper one limits each wait so that the server is checked in between.
        const DWORD slice = static_cast<DWORD>(std::clamp<int64_t>(leftMs, 0, kServerCheckMs));
        // Signalled, or failed otherwise: the block is read either way.
        if (m_mailBox.WaitForReply(slice) != 0)
            break;
        if (quindle::ipc::MonotonicNs() >= deadline) {
            Trace("COCRClient64::no reply from the OCR server within %u ms.\n",
                  static_cast<unsigned>(OcrServerReplyTimeout()));
            return 0;
        }
        // A server that replied just before it ended still counts.
        if (!serverAlive() && m_mailBox.WaitForReply(0) == 0) {
            Trace("COCRClient64::the OCR server has ended without a reply.\n");
            m_serverEnded = true;
            return 0;
        }
    }
    const int n = m_mailBox.Read(bufferSize, buffer);
    if (received)
        *received = n;
    return n > 0 ? 1 : 0;
}

// A launched server needs a moment before it holds its own mutex. Until then its entry in
// m_launched is the only sign of life, and without it Receive would give up too early.
bool COCRClient64::serverAlive() {
    if (IsServerRunning())
        return true;
    return !m_launched.empty(); // reaped by IsServerRunning: these have not ended
}

// The server counts as running when its named mutex cannot be locked at once. A lock that succeeds
// is released straight away, or this process itself would look like a running server.
bool COCRClient64::IsServerRunning() {
    reapLaunched();
    CMutex server(FALSE, CString(quindle::ocrserver::kServerMutexName).GetString());
    if (!server.Lock(0))
        return true;
    server.Unlock();
    return false;
}

CString COCRClient64::GetModuleFolder() {
    CString folder = ::GetModuleFolder();
    // The length test keeps the root folder: "/opt/ocr//" becomes "/opt/ocr", but "/" stays.
    while (folder.GetLength() > 1 &&
           (folder[folder.GetLength() - 1] == L'/' || folder[folder.GetLength() - 1] == L'\\'))
        folder.Delete(folder.GetLength() - 1);
    return folder;
}

bool COCRClient64::Launch(const CString& file, const CString& parameters, const CString& folder) {
    const LaunchResult r = ShellLaunch(WideToUtf8(file.GetString()), WideToUtf8(parameters.GetString()),
                                       WideToUtf8(folder.GetString()));
    if (!r.started) {
        const std::string message = "Launch '" + WideToUtf8(file.GetString()) + "' application failed. " +
                                    LaunchFailureReason(r.error);
        Trace("%s", message.c_str());
        return false;
    }
    reapLaunched();
    m_launched.push_back(r.pid);
    return true;
}

// Answers 1 for a server already running, 2 for one just launched and -1 when no request can be
// made. A 2 means only that the process was started, not that it has taken its mutex yet.
int COCRClient64::StartServer() {
    if (!m_pMutex) {
        if (!Lock(s_lockWaitMs)) {
            Trace("COCRClient64::the OCR server is used by another process: no request sent.\n");
            return -1;
        }
    }
    if (!m_mailBox.IsComplete()) {
        Trace("COCRClient64::the OCR server's mailbox \"%s\" cannot be opened.\n",
              quindle::ocrserver::kMailBoxName);
        return -1;
    }
    if (IsServerRunning())
        return 1;
    // A request left for a server that has ended must not wake the new one: it is sent again.
    m_mailBox.ClearRequest();
    const std::optional<std::wstring>& testFolder = serverFolder();
    const CString folder = testFolder ? CString(*testFolder) : GetModuleFolder();
    return Launch(CString(quindle::ocrserver::kServerProgram), CString(), folder) ? 2 : -1;
}
