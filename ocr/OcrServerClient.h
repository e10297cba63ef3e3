// The process's client of the 32-bit OCR server: the single-client mutex "OCRClient64", the mailbox
// "DrumvaleManager", the server's start, and one exchange (send, then receive with a reply wait). One
// global instance, built at load in the OCR group and ended at unload, when the single client tells the
// server it leaves (message 10).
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

    // Takes "OCRClient64" within 100 ms: 1, or 0 when it is already held here, taken elsewhere or cannot
    // be made (each traced).
    int Lock();
    // Clears a reply signal left by an earlier request, writes the message and signals the server: 1,
    // or 0 when the write or the signal fails.
    int Send(const void* bytes, int length);
    // Waits for the reply (the reply time-out, 10,000 ms) and reads it into buffer: 1 when the read gave
    // at least one byte, 0 on a time-out or an empty or failed read. received, when given, receives the
    // read's count.
    int Receive(void* buffer, int bufferSize, int* received = nullptr);
    // True while another process holds "Drumvale32".
    bool IsServerRunning();
    // The folder of the module holding the library, without a trailing separator; empty when unknown.
    CString GetModuleFolder();
    // Starts file in folder without waiting; a failure is traced as "Launch '<file>' application
    // failed. " with the reason of the system error.
    bool Launch(const CString& file, const CString& parameters, const CString& folder);
    // 1 when the server runs already, 2 when it was launched from the server folder, -1 when the launch
    // failed.
    int StartServer();

    bool HoldsClientMutex() const { return m_pMutex != nullptr; }

    CMutex* m_pMutex = nullptr;
    CMailBox m_mailBox;

private:
    // Collects the servers launched here that have ended.
    void reapLaunched();

    std::vector<pid_t> m_launched;
};

// The process's client, alive from load to unload.
extern COCRClient64 g_ocrClient64;

// The reply wait of Receive, 10,000 ms unless a test shortens it.
constexpr DWORD kOcrServerReplyTimeoutMs = 10000;
void SetOcrServerReplyTimeout(DWORD ms);
DWORD OcrServerReplyTimeout();
// The folder StartServer launches "Drumvale32.exe" from: the library's own folder, unless a test names
// another (null restores the library's).
void SetOcrServerFolder(const wchar_t* folder);

// The reason text of a failed launch's Windows error code; empty for codes without one.
const char* LaunchFailureReason(DWORD error);
