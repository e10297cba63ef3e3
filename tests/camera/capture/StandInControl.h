// The test entry of the USB camera driver stand-in, found in the loaded driver by name: scripted
// failures, the call log and the frame source.
#pragma once

#include "DynamicLibrary.h"

#include <string>

class StandInControl {
public:
    StandInControl() : m_module(LoadLibraryW(L"UsbCam.dll")) {
        m_script = reinterpret_cast<int (*)(const char*, int, int)>(
            GetProcAddress(m_module, "UsbCamStandIn_Script"));
        m_log = reinterpret_cast<const char* (*)()>(GetProcAddress(m_module, "UsbCamStandIn_Log"));
        m_setSource =
            reinterpret_cast<void (*)(const char*)>(GetProcAddress(m_module, "UsbCamStandIn_SetSource"));
        m_reset = reinterpret_cast<void (*)()>(GetProcAddress(m_module, "UsbCamStandIn_Reset"));
        if (ready())
            m_reset();
    }
    ~StandInControl() {
        if (m_module)
            FreeLibrary(m_module);
    }
    StandInControl(const StandInControl&) = delete;
    StandInControl& operator=(const StandInControl&) = delete;

    bool ready() const { return m_script && m_log && m_setSource && m_reset; }
    void script(const char* entry, int failures, int failResult = 0) {
        m_script(entry, failures, failResult);
    }
    void source(const char* s) { m_setSource(s); }
    std::string log() const { return m_log(); }
    // How many log lines are exactly line.
    int count(const std::string& line) const {
        // Built by appending: GCC 12 warns of an overlapping copy in an operator+ chain.
        std::string all(1, '\n');
        all += log();
        std::string wanted(1, '\n');
        wanted += line;
        wanted += '\n';
        int n = 0;
        for (size_t at = all.find(wanted); at != std::string::npos; at = all.find(wanted, at + 1))
            ++n;
        return n;
    }

private:
    HMODULE m_module;
    int (*m_script)(const char*, int, int) = nullptr;
    const char* (*m_log)() = nullptr;
    void (*m_setSource)(const char*) = nullptr;
    void (*m_reset)() = nullptr;
};
