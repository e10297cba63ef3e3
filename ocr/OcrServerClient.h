// The process's client of the 32-bit OCR server: the single-client mutex "OCRClient64", the mailbox
// "DrumvaleManager", the server's start, and one exchange (send, then receive with a reply wait). One
// global instance, built at load in the OCR group and ended at unload, when the single client tells the
// server it leaves (message 10).
//
// Only the single client talks to the server: the mailbox holds one message at a time, and two
// processes taking turns in it would read each other's replies. A process that did not become the
// single client at load waits for it at the engine's load (the server's start), for a bounded time,
// and sends nothing unless it gets it. The reply wait watches the server: a server that ends fails the
// exchange at once.
#pragma once

#include "ocr/OcrServerMailBox.h"

#include "CString.h"
#include "SyncObjects.h"

#include <sys/types.h>
#include <vector>

class COCRClient64 {
public:
    // The mailbox with its mutex kept, then Lock.
    COCRClient64();
    // The single client sends message 10 (length 4, no reply awaited) and releases its mutex.
    virtual ~COCRClient64();
    COCRClient64(const COCRClient64&) = delete;
    COCRClient64& operator=(const COCRClient64&) = delete;

    // Takes "OCRClient64" within timeoutMs (100 at load): 1, or 0 when it is already held here, taken
    // elsewhere or cannot be made (each traced).
    int Lock(DWORD timeoutMs = 100);
    // As the single client only: clears a reply signal left by an earlier request, writes the message
    // and signals the server: 1, or 0 when this process is not the single client (traced), or the write
    // or the signal fails.
    int Send(const void* bytes, int length);
    // Waits for the reply (the reply time-out, 10,000 ms) and reads it into buffer: 1 when the read gave
    // at least one byte, 0 on a time-out, an empty or failed read, or when the server ends without
    // replying (found within kServerCheckMs, traced; ServerEnded then tells). received, when given,
    // receives the read's count.
    int Receive(void* buffer, int bufferSize, int* received = nullptr);
    // True when the last Receive failed because the server had ended.
    bool ServerEnded() const { return m_serverEnded; }
    // True while another process holds "Drumvale32".
    bool IsServerRunning();
    // The folder of the module holding the library, without a trailing separator; empty when unknown.
    CString GetModuleFolder();
    // Starts file in folder without waiting; a failure is traced as "Launch '<file>' application
    // failed. " with the reason of the system error.
    bool Launch(const CString& file, const CString& parameters, const CString& folder);
    // First becomes the single client when it is not yet (waiting at most OcrServerLockWait()), then:
    // 1 when the server runs already, 2 when it was launched from the server folder, -1 when the launch
    // failed, the single-client mutex was not free in time or the mailbox is incomplete (each traced).
    int StartServer();

    bool HoldsClientMutex() const { return m_pMutex != nullptr; }

    CMutex* m_pMutex = nullptr;
    CMailBox m_mailBox;

    // How often the reply wait looks whether the server is still there.
    static constexpr DWORD kServerCheckMs = 50;

private:
    // Collects the servers launched here that have ended.
    void reapLaunched();
    // The server holds "Drumvale32", or one launched here has not ended (it may not hold it yet).
    bool serverAlive();

    std::vector<pid_t> m_launched;
    bool m_serverEnded = false;
};

// The process's client, alive from load to unload.
extern COCRClient64 g_ocrClient64;

// How long a process that is not the single client waits for it at the engine's load: 30,000 ms, a few
// card reads of the process ahead of it (a card of a dozen fields takes about 2 s through the server).
constexpr DWORD kOcrServerLockWaitMs = 30000;
void SetOcrServerLockWait(DWORD ms);
DWORD OcrServerLockWait();
// The folder StartServer launches "Drumvale32.exe" from: the library's own folder, unless a test names
// another (null restores the library's).
void SetOcrServerFolder(const wchar_t* folder);

// The reason text of a failed launch's Windows error code; empty for codes without one.
const char* LaunchFailureReason(DWORD error);
