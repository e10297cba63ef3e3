// The TOCR engine library "TOCRRdll.dll" loaded into this process, its entry points resolved by name.
#pragma once

#include "ocr/TOCR_Engine.h"

#include "DynamicLibrary.h"

class TocrLibrary : public TocrEngine {
public:
    TocrLibrary() = default;
    ~TocrLibrary() override;

    // A library lacking one of the six entry points the drivers call is released again (traced).
    bool Load(const CString& path) override;
    void Unload() override;
    bool IsLoaded() const override { return m_module != nullptr; }

    int SetErrorMode(int32_t jobNo, int32_t mode) override;
    int Initialise(int32_t* jobNo, const uint8_t* startupData) override;
    int Shutdown(int32_t jobNo) override;
    int DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) override;
    int WaitForJob(int32_t jobNo, int32_t* jobStatus) override;
    // The library writes the size it reports; capacity is the caller's promise that it fits.
    int GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int capacity) override;

private:
    template <typename Fn> Fn entry(TocrEntry e) const { return reinterpret_cast<Fn>(m_entries[e]); }

    HMODULE m_module = nullptr;
    FARPROC m_entries[kTocrEntryCount] = {};
};
