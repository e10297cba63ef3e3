// The TOCR driver of the 32-bit OCR server (engine type 1): every TOCR call is one message to the
// server through the proxy CTOCRx64; loading the engine starts the server when it is not running. Its
// text read initialises the engine again after a failed wait.
#pragma once

#include "ocr/OcrServerProxy.h"
#include "ocr/TOCR_Driver.h"

class TOCR_Analyse_64 : public TocrDriver {
public:
    // Through the process's client.
    explicit TOCR_Analyse_64(const CString& folder);
    // Through another channel (tests, fuzzing).
    TOCR_Analyse_64(const CString& folder, OcrServerChannel& channel);

    CTOCRx64& Proxy();
};

extern CString g_tocr64Folder;

// The engine the server hosts, behind the proxy (owned).
class TocrServerEngine : public TocrEngine {
public:
    explicit TocrServerEngine(std::unique_ptr<CTOCRx64> proxy) : m_proxy(std::move(proxy)) {}
    // The path is sent as the file system takes it, so the server loads that very file.
    bool Load(const CString& path) override;
    void Unload() override;
    bool IsLoaded() const override { return m_loaded; }

    int SetErrorMode(int32_t jobNo, int32_t mode) override { return m_proxy->SetErrorMode(jobNo, mode); }
    int Initialise(int32_t* jobNo, const uint8_t* startupData) override {
        return m_proxy->Initialise(jobNo, startupData);
    }
    int Shutdown(int32_t jobNo) override { return m_proxy->Shutdown(jobNo); }
    int DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) override { return m_proxy->DoJob(jobNo, jobInfo); }
    int WaitForJob(int32_t jobNo, int32_t* jobStatus) override {
        return m_proxy->WaitForJob(jobNo, jobStatus);
    }
    int GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int capacity) override {
        return m_proxy->GetJobResults(jobNo, resultsBytes, results, capacity);
    }

    bool Unreachable() const override { return m_proxy->ExchangeFailed(); }

    CTOCRx64& Proxy() { return *m_proxy; }

private:
    std::unique_ptr<CTOCRx64> m_proxy;
    bool m_loaded = false;
};
