// The TOCR calls a driver makes, answered either by the engine library loaded into this process
// (TOCR_Library.h) or by the OCR server through the proxy (TOCR_Analyse_64). Each call returns the
// engine's result code, 0 for success; a failed exchange with the server gives -1.
#pragma once

#include "TOCR_Records.h"

#include "CString.h"

#include <cstdint>

class TocrEngine {
public:
    virtual ~TocrEngine() = default;

    // Loads the engine library at path; false when it cannot be loaded or used.
    virtual bool Load(const CString& path) = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;

    virtual int SetErrorMode(int32_t jobNo, int32_t mode) = 0;
    virtual int Initialise(int32_t* jobNo, const uint8_t* startupData) = 0;
    virtual int Shutdown(int32_t jobNo) = 0;
    virtual int DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) = 0;
    virtual int WaitForJob(int32_t jobNo, int32_t* jobStatus) = 0;
    // With results, capacity bytes are there to write into.
    virtual int GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int capacity) = 0;
    // True when the last call failed to reach the engine at all (the server gone or silent), rather
    // than being answered with an error.
    virtual bool Unreachable() const { return false; }
};
